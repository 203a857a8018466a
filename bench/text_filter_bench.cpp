// A text card with a memo of 200,000 lines (about 10 MB as UTF-8), measured in this process on a
// real card window: one filter keystroke against the floor of one scan over the folded memo in a
// single buffer, the split and fold after a memo change, and the road from timer 1 to settings.json.
// Prints medians and ratios.
#include "BenchSupport.h"
#include "e2e.h"

#include "app/AppShell.h"
#include "app/CardRegistry.h"
#include "card/CardWindow.h"
#include "memo/LineFilter.h"
#include "memo/LineListView.h"
#include "settings/CardRecord.h"
#include "settings/Settings.h"
#include "settings/TextConvert.h"

#include <commctrl.h>
#include <emmintrin.h>
#include <richedit.h>

#include <algorithm>
#include <cwchar>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace e2e;

namespace {
using bench::NowMs;

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MedianOf(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const double start = NowMs();
        work();
        samples.push_back(NowMs() - start);
    }
    return Median(samples);
}

std::wstring MakeMemo(int lines) {
    return bench::MakeWordMemo(lines);
}

// The floor of a filter keystroke: one scan over the whole folded memo held in one buffer (the folded
// lines joined by line feeds), counting the lines that hold the key, with no work per line but a jump
// to the next line after a match. Eight positions at a time are tested for the key's first and last
// unit (SSE2); only where both agree are the units between compared. Empty lines never match, and a
// key holds no line feed, so a match never spans two lines.
size_t NextLine(const wchar_t* text, size_t at, size_t size) {
    const __m128i lf = _mm_set1_epi16(static_cast<short>(L'\n'));
    for (; at + 8 <= size; at += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(block, lf)));
        if (mask != 0) {
            return at + static_cast<size_t>(__builtin_ctz(mask)) / 2 + 1;
        }
    }
    for (; at < size; ++at) {
        if (text[at] == L'\n') {
            return at + 1;
        }
    }
    return size;
}

size_t FloorScan(std::wstring_view folded, std::wstring_view key) {
    if (key.empty() || folded.size() < key.size()) {
        return 0;
    }
    const wchar_t* text = folded.data();
    const size_t positions = folded.size() - key.size() + 1;
    const size_t middle = key.size() > 2 ? key.size() - 2 : 0;
    const __m128i first = _mm_set1_epi16(static_cast<short>(key.front()));
    const __m128i last = _mm_set1_epi16(static_cast<short>(key.back()));
    const auto matchesAt = [&](size_t at) {
        return text[at] == key.front() && text[at + key.size() - 1] == key.back() &&
               std::wmemcmp(text + at + 1, key.data() + 1, middle) == 0;
    };
    size_t count = 0;
    size_t at = 0;
    while (at < positions) {
        size_t found = positions;
        if (at + 8 <= positions) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + key.size() - 1));
            unsigned mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, last))));
            while (mask != 0) {
                const size_t candidate = at + static_cast<size_t>(__builtin_ctz(mask)) / 2;
                if (std::wmemcmp(text + candidate + 1, key.data() + 1, middle) == 0) {
                    found = candidate;
                    break;
                }
                mask &= mask - 1;
                mask &= mask - 1; // two bits a position
            }
            if (found == positions) {
                at += 8;
                continue;
            }
        } else if (matchesAt(at)) {
            found = at;
        } else {
            ++at;
            continue;
        }
        ++count;
        at = NextLine(text, found, folded.size());
    }
    return count;
}

std::wstring JoinLines(const SplitText& split) {
    std::wstring joined;
    joined.reserve(split.folded.size() + 1);
    for (size_t i = 0; i < split.LineCount(); ++i) {
        joined += split.FoldedLine(i);
        joined += L'\n';
    }
    return joined;
}

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 9;
    const int lineCount = argc > 2 ? std::max(1, _wtoi(argv[2])) : 200000;
    setvbuf(stdout, nullptr, _IONBF, 0);

    TempDir temp;
    SetEnvironmentVariableW(L"SORVIN_DATA_DIR", temp.path().c_str());
    ResolveDataDirectory();
    SetAppInstance(GetModuleHandleW(nullptr));
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterCardWindowClass();
    RegisterLineListClass();

    const std::wstring memo = MakeMemo(lineCount);
    auto fresh = NewCardRecord();
    fresh->windowId = NewCardId();
    fresh->kind = CardKind::Text;
    // The memo goes in through the card's own load, a block at a time after the card is shown.
    fresh->textContent = memo;
    CardRecord* record = AddRecord(std::move(fresh));
    CancelScheduledSave();

    const double createStart = NowMs();
    CardWindow* card = CreateCardWindow(record);
    TextPanel* text = card != nullptr ? std::get_if<TextPanel>(&card->panel) : nullptr;
    if (text == nullptr || text->memoEdit == nullptr) {
        printf("no text card window\n");
        return 1;
    }
    card->ShowNoActivate();
    while (text->Loading()) {
        Pump();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    Pump();
    const double createMs = NowMs() - createStart;
    const std::wstring crlf = text->GetMemoText(true);
    printf(
        "memo: %d lines, %zu characters, %.1f MB as UTF-8; card created, filled and shown in %.0f ms (%s)\n",
        lineCount, crlf.size(), WideToUtf8(crlf).size() / 1e6, createMs, "the card's own load");
    if (crlf != memo) {
        printf("the memo does not read back as written\n");
        return 1;
    }

    // Split and fold after a memo change: the first filter keystroke after an edit pays for it.
    SplitText split;
    const double splitFoldPure = MedianOf(
        runs, [] {},
        [&] {
            text->ReadMemoText(false, split.text);
            SplitAndFoldLines(split);
        });
    const double readMs = MedianOf(
        runs, [] {}, [&] { (void)text->GetMemoText(false); });
    const double staleKeystroke = MedianOf(
        runs,
        [&] {
            SetWindowTextW(text->filterEdit, L"");
            text->memoLines.MarkStale();
        },
        [&] { SetWindowTextW(text->filterEdit, L"p"); });
    printf("\nafter a memo change (first filter keystroke, lines stale): %.1f ms\n", staleKeystroke);
    printf("  of which reading the memo text %.1f ms, split and fold %.1f ms (reading included)\n", readMs,
           splitFoldPure);

    // One filter keystroke with fresh lines, against one scan over the folded memo in a single buffer.
    const std::wstring foldedBuffer = JoinLines(split);
    struct Step {
        const wchar_t* before;
        const wchar_t* typed;
    } steps[] = {
        {L"", L"a"},          {L"a", L"ap"},
        {L"pin", L"pine"},    {L"pineappl", L"pineapple"},
        {L"買い", L"買い物"}, {L"2024-05-0", L"2024-05-01 "},
        {L"qqq", L"qqqq"},
    };
    // The three measurements of a step take turns, so a busy machine disturbs them alike.
    printf("\none filter keystroke (lines not stale), min / median of %d alternating rounds; the key's ratio "
           "to the floor (of the medians, and of the minima) beside its goal:\n",
           runs);
    printf("  %-14s %8s %17s %17s %17s %19s\n", "filter", "matches", "floor ms", "FilterLines ms", "key ms",
           "key / floor");
    std::vector<std::wstring_view> scratch;
    bool keyOk = true;
    for (const Step& step : steps) {
        const std::wstring key = ToLowerInvariant(step.typed);
        size_t floorMatches = 0;
        std::vector<double> floors;
        std::vector<double> filters;
        std::vector<double> keys;
        for (int i = 0; i < runs; ++i) {
            double start = NowMs();
            floorMatches = FloorScan(foldedBuffer, key);
            floors.push_back(NowMs() - start);

            start = NowMs();
            FilterLines(split, ToLowerInvariant(step.typed), scratch);
            filters.push_back(NowMs() - start);

            SetWindowTextW(text->filterEdit, step.before);
            Pump();
            start = NowMs();
            SetWindowTextW(text->filterEdit, step.typed); // the filter box reports the change at once
            keys.push_back(NowMs() - start);
            Pump();
        }
        const bench::Stats floor = bench::StatsOf(floors);
        const bench::Stats filter = bench::StatsOf(filters);
        const bench::Stats keyTimes = bench::StatsOf(keys);
        const double ratio = floor.median > 0 ? keyTimes.median / floor.median : 0;
        const double minRatio = floor.min > 0 ? keyTimes.min / floor.min : 0;
        const bool met = ratio <= 1.5 && keyTimes.median < 30;
        keyOk = keyOk && met;
        char label[64];
        WideCharToMultiByte(CP_UTF8, 0, step.typed, -1, label, sizeof(label), nullptr, nullptr);
        printf("  %-14s %8zu %7.2f / %7.2f %7.2f / %7.2f %7.2f / %7.2f %5.2fx (min %5.2fx)   goal <= 1.50x "
               "and < "
               "30 ms: %s%s\n",
               label, text->memoLines.Matches().size(), floor.min, floor.median, filter.min, filter.median,
               keyTimes.min, keyTimes.median, ratio, minRatio, met ? "met" : "MISSED",
               floorMatches == text->memoLines.Matches().size() ? "" : "  (the floor counts other lines)");
    }
    printf("  (the first filter also hides the memo and shows the list)\n");
    // What that first filter pays beyond the others: the window work alone, as RebuildLineList does it.
    const double showListMs = MedianOf(
        runs,
        [&] {
            SetWindowTextW(text->filterEdit, L"");
            Pump();
        },
        [&] {
            ShowWindow(text->memoEdit, SW_HIDE);
            ShowWindow(text->lineList, SW_SHOW);
            InvalidateRect(card->window, nullptr, FALSE);
        });
    printf("  of which hiding the memo and showing the list alone: %.2f ms\n", showListMs);
    SetWindowTextW(text->filterEdit, L"");
    Pump();

    // Timer 1 to settings.json: the memo copied into the record, then the whole file written.
    const std::wstring path = SettingsPath();
    const auto touch = [&] {
        CHARRANGE end{-1, -1};
        SendMessageW(text->memoEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
        SendMessageW(text->memoEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"x"));
    };
    double flushMs = 0;
    double saveMs = 0;
    double copyMs = 0;
    {
        std::vector<double> flushes;
        std::vector<double> saves;
        std::vector<double> copies;
        std::wstring ready(crlf.size() + static_cast<size_t>(runs) + 16, L'\0');
        for (int i = 0; i < runs; ++i) {
            touch();
            const double start = NowMs();
            card->FlushBeforeSave(FlushRead::Changes); // what timer 1 does
            const double flushed = NowMs();
            SaveSettings(); // what the deferred save does 400 ms later
            const double saved = NowMs();
            flushes.push_back(flushed - start);
            saves.push_back(saved - flushed);
            // The floor of any read: the rich edit's own copy of its text into a buffer that is ready.
            GETTEXTEX get{};
            get.cb = static_cast<DWORD>(ready.size() * sizeof(wchar_t));
            get.flags = GT_USECRLF;
            get.codepage = 1200;
            const double copyStart = NowMs();
            SendMessageW(text->memoEdit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                         reinterpret_cast<LPARAM>(ready.data()));
            copies.push_back(NowMs() - copyStart);
        }
        flushMs = Median(flushes);
        saveMs = Median(saves);
        copyMs = Median(copies);
    }
    const auto bytes = ReadFileBytes(path);
    printf("\ntimer 1 to settings.json written (%.1f MB file), medians of %d:\n",
           bytes ? bytes->size() / 1e6 : 0.0, runs);
    printf("  FlushBeforeSave (memo text into the record) %.1f ms + SaveSettings %.1f ms = %.1f ms of work\n",
           flushMs, saveMs, flushMs + saveMs);
    printf("  floor: the rich edit's own EM_GETTEXTEX into a ready buffer %.1f ms\n", copyMs);

    // The same road through the real timers: 500 ms, then 400 ms, then the work.
    std::vector<double> roads;
    for (int i = 0; i < std::min(runs, 3); ++i) {
        const FileStamp before = StampOf(path);
        touch();
        const double start = NowMs();
        while (StampOf(path) == before && NowMs() - start < 10000) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            Pump();
        }
        roads.push_back(NowMs() - start);
    }
    printf("  through the real timers, change to file: %.0f ms (900 ms of it are the two delays)\n",
           Median(roads));
    const bool flushOk = flushMs + saveMs < 150;
    printf("\ngoals: keystroke <= 1.5x floor and < 30 ms: %s; timer 1 to file < 150 ms of work: %s\n",
           keyOk ? "met" : "MISSED", flushOk ? "met" : "MISSED");

    card->DetachWindow();
    card->DestroyCardWindow();
    return 0;
}
