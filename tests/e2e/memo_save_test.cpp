// What settings.json holds of a memo is what the memo shows, whatever edited it: the user's keys, a
// paste (which Wine's plain-text rich edit turns into a replacement of the whole text), undo and redo,
// text dragged inside the memo, an input method's characters and other programs' messages.
#include "text_card_e2e.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

using namespace text_e2e;

namespace {
bool IsHigh(wchar_t ch) {
    return ch >= 0xD800 && ch <= 0xDBFF;
}
bool IsLow(wchar_t ch) {
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

// The memo's text as the record keeps it: every CR of the control followed by an LF. A Backspace may
// leave half of a surrogate pair behind, which the UTF-8 of the file holds as U+FFFD.
std::wstring AsSaved(const std::wstring& memo) {
    std::wstring out;
    for (size_t i = 0; i < memo.size(); ++i) {
        const wchar_t ch = memo[i];
        const bool paired = (IsHigh(ch) && i + 1 < memo.size() && IsLow(memo[i + 1])) ||
                            (IsLow(ch) && i > 0 && IsHigh(memo[i - 1]));
        out += (IsHigh(ch) || IsLow(ch)) && !paired ? L'\xFFFD' : ch;
        if (ch == L'\r') {
            out += L'\n';
        }
    }
    return out;
}

struct MemoState {
    std::wstring text;
    Selection selection;
    bool operator==(const MemoState& other) const {
        return text == other.text && selection == other.selection;
    }
};

MemoState StateOf(HWND memo) {
    return MemoState{MemoText(memo), SelectionOf(memo)};
}

// Input goes through the card's queue, and a message sent from here may overtake keys still in it;
// the next step waits until the memo has stood still a while so that steps happen in their order.
// The verdict does not depend on it: the file is compared with whatever the memo then shows.
void WaitUntilSettled(HWND memo) {
    MemoState last = StateOf(memo);
    int still = 0;
    WaitUntil(
        [&] {
            const MemoState now = StateOf(memo);
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 4;
        },
        5s, 25ms);
}

// A sequence's random choices, and the log of what it did for the failure message.
class Steps {
  public:
    explicit Steps(unsigned seed) : random_(seed) {}
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(random_() % n); }
    bool OneIn(size_t n) { return Below(n) == 0; }
    void Note(const std::string& step) { log_ += step + " "; }
    const std::string& Log() const { return log_; }

    // A short text of letters, Japanese, a surrogate pair and line breaks (CR LF, or LF alone).
    std::wstring Text(size_t most) {
        static const wchar_t* const pieces[] = {
            L"a", L"Z", L"7", L" ", L"\x3042", L"\x6F22", L"\xD83D\xDE00", L"\r\n", L"\n", L"word"};
        std::wstring text;
        const size_t n = 1 + Below(most);
        for (size_t i = 0; i < n; ++i) {
            text += pieces[Below(std::size(pieces))];
        }
        return text;
    }

  private:
    std::mt19937 random_;
    std::string log_;
};

unsigned FirstSeed() {
    // A failing run names its seed; SORVIN_PROPERTY_SEED runs that one again.
    if (const char* given = std::getenv("SORVIN_PROPERTY_SEED")) {
        return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    }
    return static_cast<unsigned>(std::random_device{}());
}

// Wine's rich edit asserts that a paragraph is wrapped wherever it places the caret, and now and then
// one is not after a run of edits (seen after a selection dragged with the mouse, then a key): the
// assertion aborts the whole program. That is Wine's fault, told apart from one of the program's by
// the assertion's own words in the program's error output.
bool WineRichEditAborted(Process& process, const std::wstring& errorOutput) {
    if (!process.WaitForExit(0ms)) {
        return false;
    }
    const std::string text = ReadFileBytes(errorOutput).value_or("");
    return text.find("MEPF_REWRAP") != std::string::npos && text.find("riched20") != std::string::npos;
}

void SelectRange(HWND memo, size_t from, size_t to) {
    Send(memo, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
}
} // namespace

// Random sequences of real input and of messages from this process on a memo that is never empty; after
// every few steps the file must come to hold exactly what a full read of the memo gives.
TEST(MemoSave, RandomEditsReachTheFileExactlyAsTheMemoShowsThem) {
    constexpr int kSequences = 3;
    constexpr int kSteps = 28;
    const wchar_t* const start = L"alpha beta\r\ngamma delta\r\nepsilon zeta eta";
    const unsigned firstSeed = FirstSeed();
    TempDir errors;
    const std::wstring errorOutput = errors.path() + L"\\sorvin-stderr.txt";
    TextCardSession s;
    s.sorvin.process().SendErrorOutputTo(errorOutput);
    ASSERT_TRUE(s.Start(start));
    const TextCard& c = s.card;
    const std::wstring path = s.sorvin.SettingsPath();
    for (int sequence = 0; sequence < kSequences; ++sequence) {
        const unsigned seed = firstSeed + static_cast<unsigned>(sequence);
        SCOPED_TRACE("seed " + std::to_string(seed) + " (SORVIN_PROPERTY_SEED=" + std::to_string(seed) +
                     " runs it again)");
        if (sequence > 0) {
            Send(c.memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(start));
            ASSERT_TRUE(
                WaitUntil([&] { return SavedText(path) == std::optional<std::wstring>(start); }, 15s));
        }
        ASSERT_TRUE(FocusMemo(c));
        Steps steps(seed);
        int saves = 0;

        for (int step = 0; step < kSteps; ++step) {
            const size_t length = MemoText(c.memo).size();
            const size_t at = steps.Below(length + 1);
            const size_t end = at + steps.Below(length - at + 1);
            switch (steps.Below(12)) {
            case 0: {
                const std::wstring text = steps.Text(4);
                steps.Note("type" + std::to_string(text.size()));
                TypeText(text);
                break;
            }
            case 1:
                steps.Note("enter");
                KeyPress(VK_RETURN);
                break;
            case 2:
            case 3: {
                // Backspace or Delete, with Ctrl now and then (a word), over a selection or at the caret.
                const bool back = steps.OneIn(2);
                const bool ctrl = steps.OneIn(3);
                const bool selection = steps.OneIn(2);
                steps.Note(std::string(ctrl ? "ctrl-" : "") + (back ? "backspace" : "delete") +
                           (selection ? "-sel" : ""));
                if (selection) {
                    SelectRange(c.memo, at, end);
                }
                KeyPress(back ? VK_BACK : VK_DELETE, ctrl);
                break;
            }
            case 4:
            case 5: {
                // At the start, in the middle, at the end or over a selection of a memo with text in it.
                const size_t where = steps.Below(4);
                const size_t from = where == 0 ? 0 : where == 2 ? length : at;
                const size_t to = where == 3 ? end : from;
                const std::wstring text = steps.Text(where == 1 ? 12 : 5);
                steps.Note("paste" + std::to_string(text.size()) + "@" + std::to_string(from) + "-" +
                           std::to_string(to));
                ASSERT_TRUE(SetClipboard(text));
                SelectRange(c.memo, from, to);
                KeyPress('V', true);
                break;
            }
            case 6: {
                const bool redo = steps.OneIn(3);
                steps.Note(redo ? "redo" : "undo");
                KeyPress(redo ? 'Y' : 'Z', true);
                break;
            }
            case 7: {
                // A selection dragged with the mouse to another place of the memo.
                if (end <= at || length < 2) {
                    steps.Note("drag-none");
                    break;
                }
                const size_t target = steps.Below(length + 1);
                const auto grab = MemoCharPoint(c.memo, static_cast<int>((at + end) / 2));
                const auto drop = MemoCharPoint(c.memo, static_cast<int>(target));
                const RECT r = WindowRectOf(c.memo);
                const auto shown = [&](const std::optional<POINT>& p) {
                    return p && p->y >= r.top && p->y + 8 < r.bottom && p->x >= r.left && p->x + 2 < r.right;
                };
                if (!shown(grab) || !shown(drop)) {
                    steps.Note("drag-unseen");
                    break;
                }
                steps.Note("drag" + std::to_string(at) + "-" + std::to_string(end) + ">" +
                           std::to_string(target));
                SelectRange(c.memo, at, end);
                MouseMoveTo(grab->x + 1, grab->y + 4);
                MouseDown(grab->x + 1, grab->y + 4);
                MouseMoveTo((grab->x + drop->x) / 2, (grab->y + drop->y) / 2 + 4);
                MouseMoveTo(drop->x + 1, drop->y + 4);
                MouseUp(drop->x + 1, drop->y + 4);
                break;
            }
            case 8: {
                const std::wstring text = steps.Text(6);
                steps.Note("replacesel" + std::to_string(text.size()) + "@" + std::to_string(at) + "-" +
                           std::to_string(end));
                SelectRange(c.memo, at, end);
                Send(c.memo, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
                break;
            }
            case 9: {
                const std::wstring text = steps.Text(8);
                steps.Note("settext" + std::to_string(text.size()));
                Send(c.memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
                break;
            }
            case 10: {
                steps.Note("imechar@" + std::to_string(at));
                SelectRange(c.memo, at, at);
                Send(c.memo, WM_IME_CHAR, steps.OneIn(2) ? L'\x6F22' : L'\x3042', 1);
                break;
            }
            default: {
                // The caret somewhere else, then typing there.
                steps.Note("type@" + std::to_string(at));
                SelectRange(c.memo, at, at);
                TypeText(steps.Text(2));
                break;
            }
            }
            WaitUntilSettled(c.memo);
            if (steps.OneIn(3) || step == kSteps - 1) {
                ++saves;
                std::wstring memo;
                const bool saved = WaitUntil(
                    [&] {
                        memo = MemoText(c.memo);
                        return SavedText(path) == std::optional<std::wstring>(AsSaved(memo));
                    },
                    15s, 20ms);
                if (!saved && WineRichEditAborted(s.sorvin.process(), errorOutput)) {
                    GTEST_SKIP()
                        << "Wine's rich edit aborted the program on its own assertion (caret.c: a "
                           "caret placed in a paragraph still marked for rewrapping; Wine bugs 39342 "
                           "and 40690), which Windows' rich edit does not have; seed "
                        << seed << ", after " << steps.Log();
                }
                ASSERT_TRUE(saved) << "after " << steps.Log() << "\nthe memo shows   "
                                   << ::testing::PrintToString(AsSaved(memo)) << "\nsettings.json has "
                                   << ::testing::PrintToString(SavedText(path).value_or(L"(none)"));
            }
        }
        RecordProperty("sequence" + std::to_string(sequence), std::to_string(seed) + ": " + steps.Log());
        printf("seed %u, %d saves compared: %s\n", seed, saves, steps.Log().c_str());
    }
}

// Keys that keep coming, each sooner than the half-second memo timer, still reach the file while the
// typing goes on: the record is brought up to date and saved every 2 s at the latest.
TEST(MemoSave, SteadyTypingIsSavedWhileItGoesOn) {
    TextCardSession s;
    ASSERT_TRUE(s.Start(L"notes\r\n"));
    const TextCard& c = s.card;
    ASSERT_TRUE(FocusMemo(c));
    const std::wstring path = s.sorvin.SettingsPath();
    KeyPress(VK_END, true);
    const auto started = std::chrono::steady_clock::now();
    std::wstring typed;
    bool saved = false;
    // Each key as soon as the memo shows the one before; a machine far too busy for that gets 20 s.
    while (!saved && std::chrono::steady_clock::now() - started < 20s) {
        const wchar_t key = static_cast<wchar_t>(L'a' + typed.size() % 26);
        TypeText(std::wstring(1, key));
        typed += key;
        ASSERT_TRUE(WaitUntil([&] { return MemoText(c.memo) == L"notes\r" + typed; }, 5s, 5ms));
        const auto text = SavedText(path);
        saved = text && text->size() > 7;
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_TRUE(saved) << typed.size() << " keys in " << took.count() << " ms and none of them in the file";
    printf("the file had the first of the keys after %lld ms, %zu keys typed\n",
           static_cast<long long>(took.count()), typed.size());
    EXPECT_TRUE(
        WaitUntil([&] { return SavedText(path) == std::optional<std::wstring>(L"notes\r\n" + typed); }, 10s));
}
