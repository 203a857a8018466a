// Cold start to all cards shown, and the peak working set, of sorvin.exe against a minimal
// Win32 program that shows one window, measured in the same run. Prints ratios.
#include "e2e.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {
struct Sample {
    double ms = 0;
    double peakKb = 0;
};

double NowMs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

double PeakKb(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) {
        return 0;
    }
    return counters.PeakWorkingSetSize / 1024.0;
}

// Starts the program and waits until `windows` visible windows of the class exist.
bool Measure(const std::wstring& exe, const wchar_t* className, size_t windows, const Environment& env,
             Sample& out, Process& process) {
    const double start = NowMs();
    if (!process.Start(exe, L"", env)) {
        return false;
    }
    if (!WaitUntil([&] { return TopLevelWindows(process.Id(), className, true).size() >= windows; }, 60s,
                   1ms)) {
        return false;
    }
    out.ms = NowMs() - start;
    // Let the first paint settle before reading the working set.
    WaitForInputIdle(process.Handle(), 2000);
    out.peakKb = PeakKb(process.Handle());
    return true;
}

std::string SettingsWithCards(int count) {
    std::string text = "{\n  \"autoUpdate\": false,\n  \"pinnedPaths\": [],\n  \"windows\": [\n";
    for (int i = 0; i < count; ++i) {
        char record[512];
        snprintf(record, sizeof(record),
                 "    {\"windowId\": \"%032d\", \"windowTitle\": \"Card %d\", \"colorPresetId\": \"navy\", "
                 "\"left\": %d, \"top\": %d, \"width\": 320, \"height\": 200, \"cardKind\": \"%s\", "
                 "\"textContent\": \"memo %d\", \"pinnedPaths\": []}%s\n",
                 i, i, 20 + (i % 10) * 100, 20 + (i / 10) * 150, i % 2 == 0 ? "text" : "shortcut", i,
                 i + 1 < count ? "," : "");
        text += record;
    }
    text += "  ]\n}";
    return text;
}

Sample Median(std::vector<Sample> samples) {
    Sample result;
    if (samples.empty()) {
        return result;
    }
    std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    result.ms = samples[samples.size() / 2].ms;
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.peakKb < b.peakKb; });
    result.peakKb = samples[samples.size() / 2].peakKb;
    return result;
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? _wtoi(argv[1]) : 7;
    std::vector<Sample> minimal;
    std::vector<Sample> one;
    std::vector<Sample> fifty;
    for (int i = 0; i < runs; ++i) {
        {
            Sample s;
            Process p;
            if (Measure(ExeDirectory() + L"\\minimal_window.exe", L"SorvinMinimalWindow", 1, {}, s, p)) {
                minimal.push_back(s);
            }
            p.Kill();
        }
        for (int cards : {1, 50}) {
            TempDir temp;
            if (cards > 1) {
                WriteFileBytes(temp.File(L"settings.json"), SettingsWithCards(cards));
            }
            Sorvin sorvin(temp.path());
            Sample s;
            if (Measure(SorvinExePath(), L"SorvinCardWindow", static_cast<size_t>(cards),
                        sorvin.environment(), s, sorvin.process())) {
                (cards == 1 ? one : fifty).push_back(s);
            }
            sorvin.Exit();
        }
    }
    const Sample m = Median(minimal);
    const Sample a = Median(one);
    const Sample b = Median(fifty);
    printf("runs: %d (medians)\n", runs);
    printf("minimal window : %8.1f ms  %8.0f KB peak working set\n", m.ms, m.peakKb);
    printf("sorvin, 1 card : %8.1f ms  %8.0f KB   ratio %.2fx time, %.2fx memory\n", a.ms, a.peakKb,
           m.ms > 0 ? a.ms / m.ms : 0.0, m.peakKb > 0 ? a.peakKb / m.peakKb : 0.0);
    printf("sorvin, 50 cards: %7.1f ms  %8.0f KB   per further card %.2f ms, %.1f KB\n", b.ms, b.peakKb,
           (b.ms - a.ms) / 49.0, (b.peakKb - a.peakKb) / 49.0);
    return 0;
}
