// The settings reader on one shortcut card with 20,000 and with 1,000,000 pinned paths, against the
// same read without the duplicate-path check, measured in this process on the same document: the
// parse and the conversion of every path are the floor, the check is what the reader adds to it.
// Prints min and median of both, and their ratio beside its goal (at most 1.2).
//
// Then start-up's settings steps on a settings file of about 10 MB (one text card, a long memo) whose
// backup is already in place: LoadSettings (read, parse, records, keeping the backup) against one read
// and parse of the same file in the same run, and the backup check alone.
#include "BenchSupport.h"
#include "text/Whitespace.h"
#include "e2e.h"
#include "json/Json.h"
#include "settings/CardRecord.h"
#include "settings/PinnedPaths.h"
#include "settings/Settings.h"
#include "settings/SettingsBackup.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsFile.h"
#include "settings/TextConvert.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {
using bench::NowMs;

double MedianOf(int runs, const std::function<void()>& work) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const double start = NowMs();
        work();
        samples.push_back(NowMs() - start);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Paths as the shell drops them: a few folders, long file names, some Japanese, every one distinct
// (the check's worst case: each path stays in the set), and every hundredth repeated in other case.
std::string MakeDocument(int paths) {
    static const char* const folders[] = {
        "C:\\\\Users\\\\Me\\\\Documents\\\\", "D:\\\\Projects\\\\Sorvin\\\\src\\\\",
        "C:\\\\Users\\\\Me\\\\\xE3\x83\xA1\xE3\x83\xA2\\\\", "\\\\\\\\Server\\\\Share\\\\Reports\\\\"};
    std::string text = "{\"autoUpdate\": true, \"pinnedPaths\": [], \"windows\": [{\"windowId\": \"bench\", "
                       "\"cardKind\": \"shortcut\", \"pinnedPaths\": [\n";
    for (int i = 0; i < paths; ++i) {
        const int n = i % 100 == 99 ? i - 1 : i;
        std::string path = folders[n % 4];
        path += "Report " + std::to_string(n) + " Final.docx";
        if (i % 100 == 99) {
            for (char& c : path) {
                c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
            }
        }
        text += "        \"" + path + "\"" + (i + 1 < paths ? ",\n" : "\n");
    }
    return text + "      ]}]}";
}

// The reader's path rule without the duplicate check.
size_t ReadWithoutCheck(const std::string& text) {
    JsonValue document;
    if (!ParseJsonDocument(text, document)) {
        return 0;
    }
    const JsonValue* windows = FindMember(document, "windows");
    const JsonValue* paths = FindMember(windows->elements[0], "pinnedPaths");
    std::vector<std::wstring> kept;
    kept.reserve(paths->elements.size());
    for (const JsonValue& element : paths->elements) {
        if (element.kind == JsonKind::String) {
            std::wstring path = TrimWhitespace(Utf8ToWide(element.stringValue));
            if (!path.empty()) {
                kept.push_back(std::move(path));
            }
        }
    }
    return kept.size();
}

// Start-up's settings steps with a large memo, against the one read and parse they cannot do without.
bool BenchStartupSteps(int runs) {
    e2e::TempDir data;
    AppSettings seed;
    auto record = NewCardRecord();
    record->windowId = L"bench";
    record->kind = CardKind::Text;
    record->textContent = bench::MakeWordMemo(170000);
    seed.records.push_back(std::move(record));
    const std::string text = BuildSettingsText(seed);
    const std::wstring settingsPath = data.File(L"settings.json");
    const std::wstring backupPath = data.File(L"settings.wpf-backup.json");
    if (!e2e::WriteFileBytes(settingsPath, text)) {
        printf("  the settings file cannot be written\n");
        return false;
    }
    SetEnvironmentVariableW(L"SORVIN_DATA_DIR", data.path().c_str());
    ResolveDataDirectory();
    const auto load = [] {
        Settings().records.clear();
        Settings().autoUpdate = true;
        LoadSettings();
    };
    // The first load makes the backup; the runs then time the starts that follow.
    load();
    if (Settings().records.size() != 1 || e2e::ReadFileBytes(backupPath) != text) {
        printf("  the first load gave %zu cards and no backup of the file\n", Settings().records.size());
        return false;
    }
    const auto readAndParse = [&] {
        const FileContent content = ReadWholeFile(settingsPath);
        JsonValue document;
        return ParseJsonDocument(content.bytes, document);
    };
    std::vector<double> baseline;
    std::vector<double> loads;
    std::vector<double> checks;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        // Alternating, so a busy moment of the machine weighs on all sides alike.
        const double base = MedianOf(1, [&] { readAndParse(); });
        const double loaded = MedianOf(1, load);
        baseline.push_back(base);
        loads.push_back(loaded);
        ratios.push_back(loaded / base);
        checks.push_back(MedianOf(1, [&] { KeepSettingsBackup(backupPath, text); }));
    }
    const bool untouched = e2e::ReadFileBytes(backupPath) == text;
    const bench::Stats b = bench::StatsOf(baseline);
    const bench::Stats l = bench::StatsOf(loads);
    const bench::Stats c = bench::StatsOf(checks);
    const bench::Stats r = bench::StatsOf(ratios);
    printf("\nstart-up's settings steps, %.1f MB settings file with its backup in place, %d runs\n",
           text.size() / 1e6, runs);
    printf("  %-40s %9s %9s %7s\n", "", "min ms", "med ms", "ratio");
    printf("  %-40s %9.1f %9.1f %7s\n", "read + parse of settings.json (baseline)", b.min, b.median, "1.00");
    printf("  %-40s %9.1f %9.1f %7.2f\n", "LoadSettings, backup kept", l.min, l.median, r.median);
    printf("  %-40s %9.2f %9.2f %7.3f\n", "  of it: the backup check", c.min, c.median, c.median / b.median);
    if (!untouched) {
        printf("  the backup was changed\n");
    }
    return untouched;
}

size_t ReadWithCheck(const std::string& text) {
    JsonValue document;
    if (!ParseJsonDocument(text, document)) {
        return 0;
    }
    bool autoUpdate = true;
    const auto records = RecordsFromDocument(document, autoUpdate);
    return records.empty() ? 0 : records[0]->pinnedPaths.size();
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
    printf(
        "settings reader, one card, min / median of %d alternating rounds: the reader against the same read "
        "without the duplicate check\n",
        runs);
    bool ok = true;
    for (const int count : {20000, 1000000}) {
        const std::string text = MakeDocument(count);
        const size_t floorKept = ReadWithoutCheck(text);
        const size_t kept = ReadWithCheck(text);
        // Every hundredth path repeats its neighbour in capitals.
        if (floorKept != static_cast<size_t>(count) || kept != static_cast<size_t>(count - count / 100)) {
            printf("  %d paths: read %zu without and %zu with the check\n", count, floorKept, kept);
            ok = false;
            continue;
        }
        // Alternating, so a busy moment of the machine weighs on both sides alike.
        std::vector<double> floors;
        std::vector<double> readers;
        for (int i = 0; i < runs; ++i) {
            floors.push_back(MedianOf(1, [&] { ReadWithoutCheck(text); }));
            readers.push_back(MedianOf(1, [&] { ReadWithCheck(text); }));
        }
        char label[80];
        snprintf(label, sizeof(label), "%d paths (%zu kept, %.1f MB)", count, kept, text.size() / 1e6);
        bench::PrintAgainstGoal(label, bench::StatsOf(readers), bench::StatsOf(floors), 1.2);
    }
    ok = BenchStartupSteps(runs) && ok;
    return ok ? 0 : 1;
}
