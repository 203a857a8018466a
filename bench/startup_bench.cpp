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
bool Measure(const std::wstring& exe, const std::wstring& arguments, const wchar_t* className, size_t windows,
             const Environment& env, Sample& out, Process& process) {
    const double start = NowMs();
    if (!process.Start(exe, arguments, env)) {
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

std::string SettingsWithCards(int count, const char* kind) {
    std::string text = "{\n  \"autoUpdate\": false,\n  \"pinnedPaths\": [],\n  \"windows\": [\n";
    for (int i = 0; i < count; ++i) {
        char record[512];
        snprintf(record, sizeof(record),
                 "    {\"windowId\": \"%032d\", \"windowTitle\": \"Card %d\", \"colorPresetId\": \"navy\", "
                 "\"left\": %d, \"top\": %d, \"width\": 320, \"height\": 200, \"cardKind\": \"%s\", "
                 "\"textContent\": \"memo %d\", \"pinnedPaths\": []}%s\n",
                 i, i, 20 + (i % 10) * 100, 20 + (i / 10) * 150, kind, i, i + 1 < count ? "," : "");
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

Sample MinimalRun(int windows, const wchar_t* program = L"minimal_window.exe") {
    Sample s;
    Process p;
    if (!Measure(ExeDirectory() + L"\\" + program, std::to_wstring(windows), L"SorvinMinimalWindow",
                 static_cast<size_t>(windows), {}, s, p)) {
        s = Sample{};
    }
    p.Kill();
    return s;
}

Sample SorvinRun(int cards, const char* kind) {
    TempDir temp;
    WriteFileBytes(temp.File(L"settings.json"), SettingsWithCards(cards, kind));
    Sorvin sorvin(temp.path());
    Sample s;
    if (!Measure(SorvinExePath(), L"", L"SorvinCardWindow", static_cast<size_t>(cards), sorvin.environment(),
                 s, sorvin.process())) {
        s = Sample{};
    }
    sorvin.Exit();
    return s;
}

void Report(const char* name, const Sample& s, const Sample& base) {
    printf("%-34s %8.1f ms %9.0f KB   %.2fx time, %.2fx memory\n", name, s.ms, s.peakKb,
           base.ms > 0 ? s.ms / base.ms : 0.0, base.peakKb > 0 ? s.peakKb / base.peakKb : 0.0);
}

void PerWindow(const char* name, const Sample& one, const Sample& fifty) {
    printf("%-34s %8.2f ms %9.1f KB per further window\n", name, (fifty.ms - one.ms) / 49.0,
           (fifty.peakKb - one.peakKb) / 49.0);
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? _wtoi(argv[1]) : 7;
    std::vector<Sample> min1, themed1, min50, sc1, sc50, tx1, tx50;
    for (int i = 0; i < runs; ++i) {
        min1.push_back(MinimalRun(1));
        min50.push_back(MinimalRun(50));
        themed1.push_back(MinimalRun(1, L"minimal_themed_window.exe"));
        sc1.push_back(SorvinRun(1, "shortcut"));
        sc50.push_back(SorvinRun(50, "shortcut"));
        tx1.push_back(SorvinRun(1, "text"));
        tx50.push_back(SorvinRun(50, "text"));
    }
    const Sample m1 = Median(min1), m50 = Median(min50), s1 = Median(sc1), s50 = Median(sc50),
                 t1 = Median(tx1), t50 = Median(tx50);
    printf("cold start to all windows shown, medians of %d runs\n", runs);
    Report("minimal program, 1 window", m1, m1);
    Report("same with Sorvin's manifest", Median(themed1), m1);
    Report("sorvin, 1 shortcut card", s1, m1);
    Report("sorvin, 1 text card", t1, m1);
    Report("minimal program, 50 windows", m50, m1);
    Report("sorvin, 50 shortcut cards", s50, m1);
    Report("sorvin, 50 text cards", t50, m1);
    PerWindow("minimal program", m1, m50);
    PerWindow("sorvin shortcut cards", s1, s50);
    PerWindow("sorvin text cards", t1, t50);
    return 0;
}
