// The memo of a real text card with 100 KB, 1 MB and 10 MB of text, measured in this process:
// a keystroke, a Backspace and an arrow key sent as the keyboard sends them, against a bare rich edit
// holding the same text in the same run; the first filter key after an edit against one read plus one
// fold of the same text, and beside it the window steps any such key takes (an edit's text set, a rich
// edit hidden, a list shown); a double click on a line against the two messages any line selection
// takes, with the memo as the record holds it, as the filter read it and right after an edit; and the
// memo read of a save cycle (timer 1).
// Prints min and median of every figure and the ratios against their baselines.
// Usage: memo_bench [runs] [largest size in lines: 2000, 20000 or 200000]
#include "BenchSupport.h"
#include "e2e.h"

#include "app/AppShell.h"
#include "app/CardRegistry.h"
#include "card/CardWindow.h"
#include "draw/FontSet.h"
#include "memo/LineFilter.h"
#include "memo/LineListView.h"
#include "settings/CardRecord.h"
#include "settings/Settings.h"
#include "settings/TextConvert.h"
#include "json/Json.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace e2e;

namespace {
using bench::NowMs;

struct Figure {
    double min = 0;
    double median = 0;
};

Figure FigureOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    return Figure{values.front(), values[values.size() / 2]};
}

std::wstring MakeMemo(int lines) {
    return bench::MakeWordMemo(lines);
}

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Wine's rich edit takes minutes to take 10 MB in one EM_SETTEXTEX (its cost grows faster than the
// text), so the text goes in a block of lines at a time; the control ends in the same state.
void FillInBlocks(HWND edit, const std::wstring& memo) {
    for (size_t start = 0; start < memo.size();) {
        size_t end = memo.find(L'\n', std::min(memo.size(), start + 65536));
        end = end == std::wstring::npos ? memo.size() : end + 1;
        const std::wstring block = memo.substr(start, end - start);
        CHARRANGE atEnd{-1, -1};
        SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&atEnd));
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(block.c_str()));
        start = end;
    }
    SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
}

std::wstring ReadAll(HWND edit, bool crlf) {
    GETTEXTLENGTHEX length{static_cast<DWORD>(GTL_PRECISE | GTL_NUMCHARS | (crlf ? GTL_USECRLF : 0)), 1200};
    const LRESULT n = SendMessageW(edit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::wstring text(static_cast<size_t>(std::max<LRESULT>(n, 0)) + 1, L'\0');
    GETTEXTEX get{};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = crlf ? GT_USECRLF : GT_DEFAULT;
    get.codepage = 1200;
    const LRESULT copied = SendMessageW(edit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, n)));
    return text;
}

LPARAM KeyData(WORD key, bool up) {
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    return static_cast<LPARAM>(1 | (scan << 16) | (up ? 0xC0000000u : 0));
}

// What the message loop hands a focused edit for one key press: the key-down, the character that
// TranslateMessage makes of it (none for an arrow) and the key-up; then the paint it asked for.
void PressKey(HWND edit, HWND paintRoot, WORD key, wchar_t character) {
    SendMessageW(edit, WM_KEYDOWN, key, KeyData(key, false));
    if (character != 0) {
        SendMessageW(edit, WM_CHAR, character, KeyData(key, false));
    }
    SendMessageW(edit, WM_KEYUP, key, KeyData(key, true));
    UpdateWindow(paintRoot);
    UpdateWindow(edit);
}

void Focus(HWND edit) {
    SetForegroundWindow(GetAncestor(edit, GA_ROOT));
    SetFocus(edit);
    UpdateWindow(GetAncestor(edit, GA_ROOT));
    UpdateWindow(edit);
}

void PlaceCaretAtLine(HWND edit, int line, bool lineEnd) {
    const LRESULT start = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    const LRESULT length = SendMessageW(edit, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    const LONG at = static_cast<LONG>(lineEnd ? start + length : start + length / 2);
    CHARRANGE caret{at, at};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    UpdateWindow(edit);
}

void PrintRow(const char* what, Figure card, Figure bare, double goal) {
    bench::Stats shipped;
    shipped.min = card.min;
    shipped.median = card.median;
    bench::Stats base;
    base.min = bare.min;
    base.median = bare.median;
    bench::PrintAgainstGoal(what, shipped, base, goal);
}

struct Memo {
    CardRecord* record = nullptr;
    CardWindow* card = nullptr;
    TextPanel* text = nullptr;
};

// Messages until `done`, waiting for the next one when none is queued (timers come only so).
template <typename Done> bool PumpUntil(Done&& done, double limitMs) {
    const double start = NowMs();
    while (!done()) {
        if (NowMs() - start > limitMs) {
            return false;
        }
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
    return true;
}

// A text card made from a record holding `memo`, as start-up makes it: the card shows, and its memo
// takes the text through the shipped load. `firstPaintMs` is the time to the card's first picture,
// `loadedMs` to the whole text in the control.
Memo MakeCard(const std::wstring& memo, double* firstPaintMs = nullptr, double* loadedMs = nullptr) {
    auto fresh = NewCardRecord();
    fresh->windowId = NewCardId();
    fresh->kind = CardKind::Text;
    fresh->textContent = memo;
    Memo m;
    m.record = AddRecord(std::move(fresh));
    const double start = NowMs();
    m.card = CreateCardWindow(m.record);
    m.text = m.card != nullptr ? std::get_if<TextPanel>(&m.card->panel) : nullptr;
    if (m.text == nullptr || m.text->memoEdit == nullptr) {
        m.text = nullptr;
        return m;
    }
    m.card->ShowNoActivate();
    UpdateWindow(m.card->window);
    UpdateWindow(m.text->memoEdit);
    if (firstPaintMs != nullptr) {
        *firstPaintMs = NowMs() - start;
    }
    if (!PumpUntil([&] { return !m.text->Loading(); }, 30 * 60 * 1000.0)) {
        printf("  the memo did not finish loading\n");
        m.text = nullptr;
        return m;
    }
    if (loadedMs != nullptr) {
        *loadedMs = NowMs() - start;
    }
    Pump();
    CancelScheduledSave();
    return m;
}

// The same control without the card: configured as the memo is, in a plain window of the same size;
// beside it a plain edit and a line list, hidden, for the window steps of a filter key.
struct Bare {
    HWND frame = nullptr;
    HWND edit = nullptr;
    HWND filter = nullptr;
    HWND list = nullptr;
};

Bare MakeBare(const std::wstring& memo, HWND like, double* loadedMs = nullptr) {
    RECT r{};
    GetClientRect(like, &r);
    Bare b;
    const double start = NowMs();
    b.frame = CreateWindowExW(WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 400, 0, r.right + 20,
                              r.bottom + 20, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    b.edit = CreateWindowExW(0, L"RICHEDIT50W", L"",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_MULTILINE | ES_AUTOVSCROLL |
                                 ES_WANTRETURN,
                             10, 10, r.right, r.bottom, b.frame, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(b.edit, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    SendMessageW(b.edit, EM_SETUNDOLIMIT, 200, 0);
    SendMessageW(b.edit, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
    SendMessageW(b.edit, EM_SETTARGETDEVICE, 0, 0);
    SendMessageW(b.edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    SendMessageW(b.edit, WM_SETFONT, reinterpret_cast<WPARAM>(FontSetForDpi(96).memoFont), FALSE);
    UpdateWindow(b.frame);
    FillInBlocks(b.edit, memo);
    UpdateWindow(b.frame);
    UpdateWindow(b.edit);
    if (loadedMs != nullptr) {
        *loadedMs = NowMs() - start;
    }
    SendMessageW(b.edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
    b.filter = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 0, r.right, 10,
                               b.frame, nullptr, GetModuleHandleW(nullptr), nullptr);
    b.list = CreateLineList(b.frame);
    MoveWindow(b.list, 0, 0, r.right + 20, r.bottom + 20, FALSE);
    Pump();
    return b;
}

// The card's scroll state is what the control itself says: the strip shows the memo as it is.
bool ScrollStateMatches(const Memo& m) {
    HWND memo = m.text->memoEdit;
    return m.text->scroll.FirstLine() == static_cast<int>(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0)) &&
           m.text->scroll.LineCount() == static_cast<int>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0));
}

// Typing, Backspace and arrows at one place, card and bare rich edit taking turns sample by sample.
// False when the card's scroll state did not follow the keys.
bool MeasureKeys(const Memo& m, const Bare& b, int line, bool lineEnd, const char* where, int runs) {
    bool ok = true;
    struct Key {
        const char* name;
        WORD key;
        wchar_t character;
        WORD undoKey;
        wchar_t undoCharacter;
    } keys[] = {
        {"keystroke", 'X', L'x', VK_BACK, L'\b'},
        {"Backspace", VK_BACK, L'\b', 'Y', L'y'},
        {"arrow key", VK_DOWN, 0, VK_UP, 0},
    };
    for (const Key& k : keys) {
        PlaceCaretAtLine(m.text->memoEdit, line, lineEnd);
        PlaceCaretAtLine(b.edit, line, lineEnd);
        std::vector<double> cardMs;
        std::vector<double> bareMs;
        for (int i = 0; i < runs; ++i) {
            // Each takes the keys with the focus, as a user types, and the caret that goes with it.
            Focus(m.text->memoEdit);
            KillTimer(m.card->window, kMemoTimerId);
            double start = NowMs();
            PressKey(m.text->memoEdit, m.card->window, k.key, k.character);
            cardMs.push_back(NowMs() - start);
            const bool afterKey = ScrollStateMatches(m);
            PressKey(m.text->memoEdit, m.card->window, k.undoKey, k.undoCharacter);
            if (!afterKey || !ScrollStateMatches(m)) {
                printf("  the card's scroll state differs from the memo's after the %s, %s\n", k.name, where);
                ok = false;
            }
            Focus(b.edit);
            start = NowMs();
            PressKey(b.edit, b.frame, k.key, k.character);
            bareMs.push_back(NowMs() - start);
            PressKey(b.edit, b.frame, k.undoKey, k.undoCharacter);
            // Timer 1 would read the memo in between; it belongs to the save cycle, measured there.
            KillTimer(m.card->window, kMemoTimerId);
        }
        char label[64];
        snprintf(label, sizeof(label), "%s, %s", k.name, where);
        PrintRow(label, FigureOf(cardMs), FigureOf(bareMs), 1.5);
    }
    return ok;
}

// A double click in the middle of the memo's line `line`, `runs` times, against EM_CHARFROMPOS and
// EM_EXSETSEL alone; `before` and `after` run around each click, untimed. False when a click selected
// other than the line under the point.
bool MeasureDoubleClick(const Memo& m, int line, int runs, const char* what,
                        const std::function<void()>& before, const std::function<void()>& after) {
    HWND memo = m.text->memoEdit;
    std::vector<double> clickMs;
    std::vector<double> clickFloorMs;
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
        PlaceCaretAtLine(memo, line, false);
        before();
        PlaceCaretAtLine(memo, line, false);
        POINTL caretAt{};
        CHARRANGE caret{};
        SendMessageW(memo, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&caret));
        SendMessageW(memo, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&caretAt), caret.cpMin);
        const LPARAM point = MAKELPARAM(caretAt.x + 2, caretAt.y + 2);
        // The selection, without the paint of it that any selection costs.
        double start = NowMs();
        SendMessageW(memo, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
        clickMs.push_back(NowMs() - start);
        SendMessageW(memo, WM_LBUTTONUP, 0, point);
        CHARRANGE selected{};
        SendMessageW(memo, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selected));
        if (i == 0) {
            const std::wstring all = ReadAll(memo, false);
            POINTL p{caretAt.x + 2, caretAt.y + 2};
            const LRESULT c = SendMessageW(memo, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p));
            const TextSpan span = LineSpanAt(all, c);
            if (static_cast<size_t>(selected.cpMin) != span.start ||
                static_cast<size_t>(selected.cpMax) != span.end) {
                printf("  the double click %s selected %ld-%ld, the line is %zu-%zu\n", what, selected.cpMin,
                       selected.cpMax, span.start, span.end);
                ok = false;
            }
        }
        UpdateWindow(memo);
        SendMessageW(memo, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
        // The floor of any line selection: the control's character under the point and the selection.
        start = NowMs();
        POINTL p{caretAt.x + 2, caretAt.y + 2};
        (void)SendMessageW(memo, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p));
        SendMessageW(memo, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selected));
        clickFloorMs.push_back(NowMs() - start);
        UpdateWindow(memo);
        SendMessageW(memo, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
        after();
    }
    const Figure click = FigureOf(clickMs);
    const Figure clickFloor = FigureOf(clickFloorMs);
    printf(
        "  %-30s %7.2f / %7.2f ms   EM_CHARFROMPOS + EM_EXSETSEL alone %7.2f / %7.2f ms (%.2fx); goal under "
        "5 ms%s\n",
        what, click.min, click.median, clickFloor.min, clickFloor.median,
        clickFloor.median > 0 ? click.median / clickFloor.median : 0, click.median < 5 ? "" : " (missed)");
    return ok;
}

bool MeasureReads(const Memo& m, const Bare& b, int lineCount, int runs) {
    TextPanel& t = *m.text;
    HWND memo = t.memoEdit;
    bool ok = true;

    // The first filter key after an edit, up to the flush that follows it, against one read and one fold.
    std::vector<double> filterMs;
    std::vector<double> floorMs;
    std::vector<double> stepsMs;
    for (int i = 0; i < runs; ++i) {
        PlaceCaretAtLine(memo, lineCount / 2, false);
        PressKey(memo, m.card->window, 'X', L'x');
        // The key comes from the filter box, which has the focus.
        SetFocus(t.filterEdit);
        double start = NowMs();
        SetWindowTextW(t.filterEdit, L"p");
        t.FlushBeforeSave(FlushRead::Changes); // what timer 1 does after the filter key
        filterMs.push_back(NowMs() - start);
        CancelScheduledSave();
        start = NowMs();
        const std::wstring read = ReadAll(memo, true);
        const std::wstring folded = ToLowerInvariant(read);
        floorMs.push_back(NowMs() - start);
        if (i == 0) {
            std::vector<std::wstring> lines;
            std::vector<std::wstring> foldedLines;
            SplitLines(read, lines);
            FoldLines(lines, foldedLines);
            const SplitText& split = t.memoLines.Split();
            bool same = split.LineCount() == lines.size();
            for (size_t k = 0; same && k < lines.size(); ++k) {
                same = split.Line(k) == lines[k] && split.FoldedLine(k) == foldedLines[k];
            }
            if (!same || read != m.record->textContent) {
                printf("  the filter's lines or the record differ from the memo\n");
                ok = false;
            }
        }
        SetWindowTextW(t.filterEdit, L"");
        Pump();
        SetFocus(memo);
        PressKey(memo, m.card->window, VK_BACK, L'\b');
        t.FlushBeforeSave(FlushRead::Changes);
        CancelScheduledSave();
        // The window steps of any first filter key, on plain windows: what no reading can take away.
        start = NowMs();
        SetWindowTextW(b.filter, L"p");
        ShowWindow(b.edit, SW_HIDE);
        ShowWindow(b.list, SW_SHOW);
        stepsMs.push_back(NowMs() - start);
        SetWindowTextW(b.filter, L"");
        ShowWindow(b.list, SW_HIDE);
        ShowWindow(b.edit, SW_SHOW);
        Pump();
    }
    const Figure filter = FigureOf(filterMs);
    const Figure floor = FigureOf(floorMs);
    const Figure steps = FigureOf(stepsMs);
    const double filterRatio = floor.median > 0 ? filter.median / floor.median : 0;
    printf("  %-30s %7.1f / %7.1f ms   one read + one fold %7.1f / %7.1f ms   %5.2fx   goal <= 1.20x: %s\n",
           "first filter key after an edit", filter.min, filter.median, floor.min, floor.median, filterRatio,
           filterRatio <= 1.2 ? "met" : "MISSED");
    const double withSteps = floor.median + steps.median;
    printf("  %-30s %7.1f / %7.1f ms   (edit text set, rich edit hidden, list shown); read + fold + steps "
           "%.1f ms: %.2fx\n",
           "  window steps on plain windows", steps.min, steps.median, withSteps,
           withSteps > 0 ? filter.median / withSteps : 0);

    // A double click in the middle of a line in the middle of the memo: with the record current (after
    // timer 1) and clicked before; the first click after timer 1 took an edit at the memo's start; with
    // the filter's read current (a filter typed and cleared); and right after a keystroke on the line,
    // before timer 1 took it.
    const auto nothing = [] {};
    const auto typeAt = [&](LONG at, WORD key, wchar_t character) {
        CHARRANGE caret{at, at};
        SendMessageW(memo, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
        PressKey(memo, m.card->window, key, character);
    };
    const auto flushNow = [&] {
        t.FlushBeforeSave(FlushRead::Changes);
        CancelScheduledSave();
    };
    ok = MeasureDoubleClick(m, lineCount / 2, runs, "double click on a line", nothing, nothing) && ok;
    ok = MeasureDoubleClick(
             m, lineCount / 2, runs, "  ... first after timer 1",
             [&] {
                 typeAt(0, 'X', L'x');
                 flushNow();
             },
             [&] {
                 typeAt(1, VK_BACK, L'\b');
                 flushNow();
             }) &&
         ok;
    SetWindowTextW(t.filterEdit, L"p");
    SetWindowTextW(t.filterEdit, L"");
    Pump();
    ok = MeasureDoubleClick(m, lineCount / 2, runs, "  ... after a filter", nothing, nothing) && ok;
    LONG typed = 0;
    ok = MeasureDoubleClick(
             m, lineCount / 2, runs, "  ... right after a keystroke",
             [&] {
                 CHARRANGE caret{};
                 SendMessageW(memo, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&caret));
                 typed = caret.cpMin;
                 typeAt(typed, 'X', L'x');
                 KillTimer(m.card->window, kMemoTimerId);
             },
             [&] {
                 typeAt(typed + 1, VK_BACK, L'\b');
                 flushNow();
             }) &&
         ok;

    // Timer 1 after a keystroke in the middle: the memo read into the record, then the save.
    std::vector<double> flushMs;
    std::vector<double> saveMs;
    for (int i = 0; i < runs; ++i) {
        PlaceCaretAtLine(memo, lineCount / 2, false);
        PressKey(memo, m.card->window, i % 2 == 0 ? 'X' : VK_BACK, i % 2 == 0 ? L'x' : L'\b');
        double start = NowMs();
        t.FlushBeforeSave(FlushRead::Changes);
        flushMs.push_back(NowMs() - start);
        start = NowMs();
        SaveSettingsInBackground(); // what the deferred save's timer does 400 ms later
        saveMs.push_back(NowMs() - start);
        CancelScheduledSave();
        if (i == 0 && m.record->textContent != ReadAll(memo, true)) {
            printf("  the record differs from the memo after the flush\n");
            ok = false;
        }
    }
    const Figure flush = FigureOf(flushMs);
    const Figure save = FigureOf(saveMs);
    const double block = flush.median + save.median;
    printf("  %-30s flush %7.1f / %7.1f ms + deferred save %7.1f / %7.1f ms = %.1f ms on the UI thread; goal "
           "under 50 ms%s\n",
           "save cycle after a keystroke", flush.min, flush.median, save.min, save.median, block,
           block < 50 ? "" : " (missed)");
    return ok;
}
// Steady typing into `edit` for `typingMs`, a key every 70 ms (a character, then a Backspace, so the
// text stays as long), then `quietMs` more of the message loop, as the program's runs: for a card,
// timer 1 takes the typing into the record and the deferred save hands it to the worker meanwhile.
// The longest time any one message held the thread; `writes` counts the settings file's writes seen.
double LongestStall(HWND edit, double typingMs, double quietMs, int* writes) {
    Focus(edit);
    const std::wstring path = SettingsPath();
    const auto stamp = [&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
    };
    ULONGLONG last = stamp();
    double longest = 0;
    const double start = NowMs();
    double nextKey = start;
    bool typeCharacter = true;
    for (;;) {
        const double now = NowMs();
        if (now - start > typingMs + quietMs) {
            break;
        }
        if (now - start <= typingMs && now >= nextKey) {
            const WORD key = typeCharacter ? 'X' : VK_BACK;
            PostMessageW(edit, WM_KEYDOWN, key, KeyData(key, false));
            PostMessageW(edit, WM_CHAR, typeCharacter ? L'x' : L'\b', KeyData(key, false));
            PostMessageW(edit, WM_KEYUP, key, KeyData(key, true));
            typeCharacter = !typeCharacter;
            nextKey += 70;
        }
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            const double before = NowMs();
            TranslateMessage(&message);
            DispatchMessageW(&message);
            longest = std::max(longest, NowMs() - before);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
        }
        if (writes != nullptr) {
            const ULONGLONG seen = stamp();
            if (seen != last) {
                last = seen;
                ++*writes;
            }
        }
    }
    return longest;
}

// The save cycle under steady typing: the longest stall of the card's thread against the bare rich
// edit's own under the same keys, in alternating rounds. Then the file, written once more at once,
// holds what the memo shows.
bool MeasureSaveStalls(const Memo& m, const Bare& b, int lineCount, int rounds) {
    std::vector<double> cardStalls;
    std::vector<double> bareStalls;
    int writes = 0;
    for (int i = 0; i < rounds; ++i) {
        PlaceCaretAtLine(m.text->memoEdit, lineCount / 2, false);
        cardStalls.push_back(LongestStall(m.text->memoEdit, 3000, 1500, &writes));
        PlaceCaretAtLine(b.edit, lineCount / 2, false);
        bareStalls.push_back(LongestStall(b.edit, 3000, 1500, nullptr));
    }
    const bench::Stats card = bench::StatsOf(cardStalls);
    const bench::Stats bare = bench::StatsOf(bareStalls);
    bench::PrintAgainstGoal("longest stall, typing + save cycle", card, bare, 1.5, 16);
    printf("  %-34s %d writes of settings.json seen meanwhile\n", "", writes);
    bool ok = writes >= rounds;
    if (!ok) {
        printf("  the typing was not saved in every round\n");
    }
    m.text->FlushBeforeSave(FlushRead::Changes);
    SaveSettings();
    const auto bytes = ReadFileBytes(SettingsPath());
    JsonValue document;
    const JsonValue* windows = nullptr;
    if (bytes && ParseJsonDocument(*bytes, document)) {
        windows = FindMember(document, "windows");
    }
    bool found = false;
    const std::wstring shown = ReadAll(m.text->memoEdit, true);
    if (windows != nullptr && windows->kind == JsonKind::Array) {
        for (const JsonValue& record : windows->elements) {
            const JsonValue* id = FindMember(record, "windowId");
            const JsonValue* text = FindMember(record, "textContent");
            if (id != nullptr && text != nullptr && Utf8ToWide(id->stringValue) == m.record->windowId) {
                found = Utf8ToWide(text->stringValue) == shown;
            }
        }
    }
    if (!found) {
        printf("  settings.json does not hold the memo as it shows\n");
        ok = false;
    }
    return ok;
}

void DestroyCard(Memo& m) {
    if (m.card != nullptr) {
        m.card->DetachWindow();
        m.card->DestroyCardWindow();
    }
    Pump();
    if (m.record != nullptr) {
        RemoveRecord(m.record);
    }
    m = Memo{};
}

// The card's load as start-up does it, to its first paint and to the whole text in the memo, against
// a bare rich edit taking the same text in blocks at its end, in alternating rounds. The last round's
// card and bare control stay for the figures that follow. False when the loaded memo is not what a
// card opens with: the text read back as written, the caret at the start, the first line in view, no
// undo of the load, the record taken for the memo's text and no change of the user's seen.
bool MeasureLoad(const std::wstring& memo, int rounds, Memo& m, Bare& b) {
    std::vector<double> firstPaintMs;
    std::vector<double> loadedMs;
    std::vector<double> bareMs;
    bool ok = true;
    for (int i = 0; i < rounds; ++i) {
        if (m.card != nullptr) {
            DestroyCard(m);
            DestroyWindow(b.frame);
            Pump();
        }
        double firstPaint = 0;
        double loaded = 0;
        m = MakeCard(memo, &firstPaint, &loaded);
        if (m.text == nullptr) {
            return false;
        }
        firstPaintMs.push_back(firstPaint);
        loadedMs.push_back(loaded);
        double bare = 0;
        b = MakeBare(memo, m.text->memoEdit, &bare);
        bareMs.push_back(bare);
        if (i == 0) {
            HWND edit = m.text->memoEdit;
            CHARRANGE selection{};
            SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
            const bool same = ReadAll(edit, true) == memo;
            const bool atStart = selection.cpMin == 0 && selection.cpMax == 0 &&
                                 SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0) == 0;
            const bool noUndo = SendMessageW(edit, EM_CANUNDO, 0, 0) == 0;
            const bool tracked = m.text->recordCurrent && !m.text->memoDirty &&
                                 m.text->changeTracker.Tracked() && m.record->textContent == memo;
            const bool editable = (GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY) == 0;
            if (!same || !atStart || !noUndo || !tracked || !editable) {
                printf("  the loaded memo differs from a card's opening state:%s%s%s%s%s\n",
                       same ? "" : " text", atStart ? "" : " caret or first line", noUndo ? "" : " undo",
                       tracked ? "" : " record", editable ? "" : " read-only");
                ok = false;
            }
        }
    }
    const bench::Stats paint = bench::StatsOf(firstPaintMs);
    printf("  %-34s %9.2f / %9.2f ms (min / median of %d rounds)\n", "card made, to its first paint",
           paint.min, paint.median, rounds);
    bench::PrintAgainstGoal("load to the whole memo in the card", bench::StatsOf(loadedMs),
                            bench::StatsOf(bareMs), 1.5);
    return ok;
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 9;
    const int largest = argc > 2 ? std::max(1, _wtoi(argv[2])) : 200000;
    setvbuf(stdout, nullptr, _IONBF, 0);

    TempDir temp;
    SetEnvironmentVariableW(L"SORVIN_DATA_DIR", temp.path().c_str());
    ResolveDataDirectory();
    SetAppInstance(GetModuleHandleW(nullptr));
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    LoadLibraryW(L"Msftedit.dll");
    RegisterCardWindowClass();
    RegisterLineListClass();

    printf(
        "min / median of %d alternating rounds (3 for the load of the largest memo); ratios of the medians\n",
        runs);
    bool ok = true;
    for (const int lines : {2000, 20000, 200000}) {
        if (lines > largest) {
            break;
        }
        const std::wstring memo = MakeMemo(lines);
        printf("\nmemo of %d lines, %.1f MB as UTF-16\n", lines, memo.size() * 2 / 1e6);
        Memo m;
        Bare b;
        if (!MeasureLoad(memo, lines >= 200000 ? std::min(runs, 3) : runs, m, b)) {
            ok = false;
        }
        if (m.text == nullptr) {
            printf("no text card window\n");
            return 1;
        }
        if (ReadAll(m.text->memoEdit, true) != memo || ReadAll(b.edit, true) != memo) {
            printf("the memo does not read back as written\n");
            return 1;
        }
        ok = MeasureKeys(m, b, lines / 2, false, "middle", runs) && ok;
        ok = MeasureKeys(m, b, lines - 1, true, "end", runs) && ok;
        ok = MeasureReads(m, b, lines, runs) && ok;
        ok = MeasureSaveStalls(m, b, lines, std::min(runs, 5)) && ok;
        DestroyWindow(b.frame);
        DestroyCard(m);
    }
    printf("\n%s\n", ok ? "results as the shipped code gives them" : "RESULTS DIFFER");
    return ok ? 0 : 1;
}
