#include "memo/MemoChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace {
CHARRANGE At(LONG a, LONG b) {
    return CHARRANGE{a, b};
}
} // namespace

// The edits a caret makes, each as the text before and after, the selection before and the caret after:
// the vouched edit is exactly what changed.
TEST(VouchedCaretEdit, VouchesForEveryEditAtTheCaretAsItIs) {
    using K = CaretEditKind;
    const std::wstring high = L"\xD83D";
    const std::wstring pair = high + L"\xDE00";
    struct Case {
        const char* what;
        CaretEditKind kind;
        std::wstring before, after;
        CHARRANGE selection, caret;
    } cases[] = {
        {"typed", K::TypedCharacter, L"abcdef", L"abcXdef", At(3, 3), At(4, 4)},
        {"typed over a selection", K::TypedCharacter, L"abcdef", L"aXef", At(1, 4), At(2, 2)},
        {"typed in overwrite mode", K::TypedCharacter, L"abcdef", L"abcXef", At(3, 3), At(4, 4)},
        {"typed at the end", K::TypedCharacter, L"ab", L"abc", At(2, 2), At(3, 3)},
        {"typed into an empty memo", K::TypedCharacter, L"", L"a", At(0, 0), At(1, 1)},
        {"Enter", K::TypedCharacter, L"abcdef", L"abc\rdef", At(3, 3), At(4, 4)},
        {"second half of a surrogate pair", K::TypedPairEnd, L"a" + high + L"b", L"a" + pair + L"b", At(2, 2),
         At(3, 3)},
        {"surrogate pair held back and put in whole", K::TypedPairEnd, L"ab", L"a" + pair + L"b", At(1, 1),
         At(3, 3)},
        {"Backspace", K::DeleteBackward, L"abcdef", L"abdef", At(3, 3), At(2, 2)},
        {"Backspace of a surrogate pair", K::DeleteBackward, L"a" + pair + L"b", L"ab", At(3, 3), At(1, 1)},
        {"Ctrl+Backspace", K::DeleteBackward, L"ab cd ef", L"ab ef", At(6, 6), At(3, 3)},
        {"Backspace of a selection", K::DeleteBackward, L"abcdef", L"adef", At(1, 3), At(1, 1)},
        {"Delete", K::DeleteForward, L"abcdef", L"abcef", At(3, 3), At(3, 3)},
        {"Ctrl+Delete", K::DeleteForward, L"ab cd ef", L"ab ef", At(3, 3), At(3, 3)},
        {"Delete of a selection", K::DeleteForward, L"abcdef", L"af", At(1, 5), At(1, 1)},
        {"cut", K::RemoveSelection, L"abcdef", L"adef", At(1, 3), At(1, 1)},
    };
    for (const Case& c : cases) {
        const LONG before = static_cast<LONG>(c.before.size());
        const LONG after = static_cast<LONG>(c.after.size());
        const std::optional<CaretEdit> edit = VouchedCaretEdit(c.kind, c.selection, before, c.caret, after);
        ASSERT_TRUE(edit) << c.what;
        ASSERT_LE(edit->from + edit->removed, before) << c.what;
        EXPECT_EQ(c.before.substr(0, edit->from) + c.after.substr(edit->from, edit->inserted) +
                      c.before.substr(edit->from + edit->removed),
                  c.after)
            << c.what;
    }
}

TEST(VouchedCaretEdit, RefusesCountsThatTheEditDoesNotLeave) {
    using K = CaretEditKind;
    struct Case {
        const char* what;
        CaretEditKind kind;
        CHARRANGE selection;
        LONG before;
        CHARRANGE caret;
        LONG after;
    } cases[] = {
        {"a selection afterwards", K::TypedCharacter, At(3, 3), 6, At(3, 5), 8},
        {"more text than the caret moved", K::TypedCharacter, At(3, 3), 6, At(4, 4), 9},
        {"two characters from one key", K::TypedCharacter, At(3, 3), 6, At(5, 5), 8},
        {"typed over less than the selection", K::TypedCharacter, At(1, 4), 6, At(2, 2), 5},
        {"less of the selection removed than was selected", K::DeleteForward, At(1, 5), 6, At(1, 1), 5},
        {"Backspace whose caret stayed", K::DeleteBackward, At(3, 3), 6, At(3, 3), 5},
        {"Backspace of more than lies before the caret", K::DeleteBackward, At(1, 1), 6, At(0, 0), 4},
        {"Delete whose caret moved back", K::DeleteForward, At(3, 3), 6, At(2, 2), 5},
        {"Delete that added text", K::DeleteForward, At(3, 3), 6, At(3, 3), 7},
        {"cut without a selection", K::RemoveSelection, At(3, 3), 6, At(3, 3), 5},
        {"a selection outside the text", K::TypedCharacter, At(3, 9), 6, At(4, 4), 4},
        {"no selection", K::TypedCharacter, At(-1, -1), 6, At(3, 3), 6},
        {"a caret outside the text", K::DeleteForward, At(3, 3), 6, At(6, 6), 5},
        // Counts that fit a typed character: a paste may still have replaced anything.
        {"paste", K::Unvouched, At(3, 3), 6, At(4, 4), 7},
        {"paste over a selection", K::Unvouched, At(1, 4), 6, At(5, 5), 7},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(VouchedCaretEdit(c.kind, c.selection, c.before, c.caret, c.after)) << c.what;
    }
}

// Wine's plain-text rich edit replaces the whole text on a paste: "XYZabcdef" with the caret at its end
// becomes "PQ" with the caret after it. Counts taken loosely read that as the end deleted, which keeps
// "XY" in the record. Only a word deleted backwards leaves the same counts, so the kind comes from the
// message alone, and no paste is ever taken for a deletion.
TEST(VouchedCaretEdit, WholeTextReplacedIsNoEditOfTheKindsAPasteCouldBeTakenFor) {
    for (const CaretEditKind kind :
         {CaretEditKind::TypedCharacter, CaretEditKind::TypedPairEnd, CaretEditKind::DeleteBackward,
          CaretEditKind::DeleteForward, CaretEditKind::RemoveSelection, CaretEditKind::Unvouched}) {
        EXPECT_EQ(VouchedCaretEdit(kind, At(9, 9), 9, At(2, 2), 2).has_value(),
                  kind == CaretEditKind::DeleteBackward)
            << static_cast<int>(kind);
        EXPECT_FALSE(VouchedCaretEdit(kind, At(4, 4), 9, At(2, 2), 2)) << static_cast<int>(kind);
        EXPECT_FALSE(VouchedCaretEdit(kind, At(3, 5), 9, At(2, 2), 2)) << static_cast<int>(kind);
    }
    for (const ModifierKeys keys :
         {ModifierKeys{}, ModifierKeys{true, false, false}, ModifierKeys{false, false, true}}) {
        for (const auto& [message, wParam] : {std::pair<UINT, WPARAM>{WM_PASTE, 0},
                                              {EM_PASTESPECIAL, CF_UNICODETEXT},
                                              {WM_KEYDOWN, 'V'},
                                              {WM_KEYDOWN, VK_INSERT}}) {
            EXPECT_EQ(CaretEditKindOf(message, wParam, keys), CaretEditKind::Unvouched)
                << message << " " << wParam;
        }
    }
}

// A second edit widens the window of the first; one the counts do not vouch for, or one of a memo that
// changed meanwhile, loses the tracking until the record matches the memo again.
TEST(MemoChangeTracker, WidensByVouchedEditsAndLosesOnAnyOther) {
    MemoChangeTracker tracker;
    EXPECT_FALSE(tracker.WindowFor(0)) << "nothing is tracked before the record matched the memo";
    tracker.Matched(10);
    ASSERT_TRUE(tracker.WindowFor(10));
    EXPECT_EQ(tracker.WindowFor(10)->from, 10) << "nothing to read";
    EXPECT_EQ(tracker.WindowFor(10)->tail, 0);
    tracker.Edited(CaretEdit{6, 0, 1}, 10, 11);
    tracker.Edited(CaretEdit{1, 1, 0}, 11, 10);
    ASSERT_TRUE(tracker.WindowFor(10));
    EXPECT_EQ(tracker.WindowFor(10)->from, 1);
    EXPECT_EQ(tracker.WindowFor(10)->tail, 4);
    EXPECT_FALSE(tracker.WindowFor(11)) << "a memo of another length";

    tracker.Edited(CaretEdit{2, 0, 1}, 12, 13);
    EXPECT_FALSE(tracker.Tracked()) << "the memo changed behind the tracking's back";
    tracker.Matched(10);
    tracker.Edited(CaretEdit{2, 0, 1}, 10, 12);
    EXPECT_FALSE(tracker.Tracked()) << "lengths the edit does not explain";
    tracker.Matched(10);
    tracker.Edited(std::nullopt, 10, 10);
    EXPECT_FALSE(tracker.Tracked()) << "an edit without a voucher";
    tracker.Edited(CaretEdit{0, 0, 1}, 10, 11);
    EXPECT_FALSE(tracker.WindowFor(11)) << "stays lost until the record matches again";
}

// Random caret edits on a memo, with now and then an edit no count vouches for (a paste that replaces
// the whole text, an undo far from the caret) and a flush that splices what the window says into the
// record, or reads the whole memo where there is none. The record equals the memo after every flush.
TEST(MemoChangeTracker, RecordSplicedFromTheWindowEqualsTheMemoAfterEveryFlush) {
    const unsigned seed = static_cast<unsigned>(std::random_device{}());
    std::mt19937 random(seed);
    const auto below = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(random() % n); };
    for (int sequence = 0; sequence < 200; ++sequence) {
        std::wstring memo = L"one\rtwo\rthree";
        std::wstring record = memo;
        MemoChangeTracker tracker;
        tracker.Matched(static_cast<LONG>(memo.size()));
        std::string steps;
        for (int step = 0; step < 60; ++step) {
            size_t a = below(memo.size() + 1);
            size_t b = random() % 3 == 0 ? a + below(memo.size() - a + 1) : a;
            const CHARRANGE selection = At(static_cast<LONG>(a), static_cast<LONG>(b));
            const LONG lengthBefore = static_cast<LONG>(memo.size());
            CaretEditKind kind = CaretEditKind::TypedCharacter;
            LONG caret = 0;
            switch (random() % 7) {
            case 0:
            case 1: // typed, perhaps over the next character
                if (a == b && a < memo.size() && random() % 4 == 0) {
                    ++b;
                }
                memo.replace(a, b - a, 1, static_cast<wchar_t>(L'a' + random() % 26));
                caret = static_cast<LONG>(a + 1);
                steps += "t";
                break;
            case 2: { // Backspace of one to three characters or of the selection
                kind = CaretEditKind::DeleteBackward;
                const size_t n = a == b ? std::min(a, 1 + below(3)) : b - a;
                const size_t from = a == b ? a - n : a;
                memo.erase(from, n);
                caret = static_cast<LONG>(from);
                steps += "b";
                break;
            }
            case 3: { // Delete
                kind = CaretEditKind::DeleteForward;
                const size_t n = a == b ? std::min(memo.size() - a, 1 + below(3)) : b - a;
                memo.erase(a, n);
                caret = static_cast<LONG>(a);
                steps += "d";
                break;
            }
            case 4: // a paste as Wine does it: the whole text replaced
                kind = CaretEditKind::Unvouched;
                memo.assign(1 + below(12), L'p');
                caret = static_cast<LONG>(memo.size());
                steps += "p";
                break;
            case 5: { // an undo somewhere else, the caret left where it was
                kind = CaretEditKind::Unvouched;
                const size_t at = below(memo.size() + 1);
                memo.insert(at, L"u");
                caret = static_cast<LONG>(std::min(a, memo.size()));
                steps += "u";
                break;
            }
            default: { // a flush
                const std::optional<ChangeWindow> window = tracker.WindowFor(static_cast<LONG>(memo.size()));
                if (window) {
                    const size_t from = static_cast<size_t>(window->from);
                    const size_t tail = static_cast<size_t>(window->tail);
                    ASSERT_LE(from + tail, memo.size()) << "seed " << seed << " steps " << steps;
                    ASSERT_LE(from + tail, record.size()) << "seed " << seed << " steps " << steps;
                    record = record.substr(0, from) + memo.substr(from, memo.size() - tail - from) +
                             record.substr(record.size() - tail);
                } else {
                    record = memo;
                }
                ASSERT_EQ(record, memo)
                    << "seed " << seed << ", sequence " << sequence << ", steps " << steps;
                tracker.Matched(static_cast<LONG>(memo.size()));
                steps += "|";
                continue;
            }
            }
            const LONG lengthAfter = static_cast<LONG>(memo.size());
            tracker.Edited(VouchedCaretEdit(kind, selection, lengthBefore, At(caret, caret), lengthAfter),
                           lengthBefore, lengthAfter);
        }
    }
}

// Which memo messages edit at the caret, with the modifier keys of the key message: undo and redo (Ctrl+Z,
// Ctrl+Y, anything with Alt) change text anywhere, and the modifiers of other messages do not count.
TEST(IsCaretEdit, TellsCaretEditsByMessageKeyAndModifiers) {
    const ModifierKeys none{};
    const ModifierKeys ctrl{true, false};
    const ModifierKeys alt{false, true};
    const ModifierKeys both{true, true};
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        ModifierKeys keys;
        bool caretEdit;
    } cases[] = {
        {"typed character", WM_CHAR, L'x', none, true},
        {"character with Ctrl and Alt held", WM_CHAR, L'x', both, true},
        {"Backspace", WM_KEYDOWN, VK_BACK, none, true},
        {"Ctrl+Backspace", WM_KEYDOWN, VK_BACK, ctrl, true},
        {"Z alone", WM_KEYDOWN, 'Z', none, true},
        {"arrow key", WM_KEYDOWN, VK_DOWN, none, true},
        {"Ctrl+Z", WM_KEYDOWN, 'Z', ctrl, false},
        {"Ctrl+Y", WM_KEYDOWN, 'Y', ctrl, false},
        {"Alt+Backspace", WM_KEYDOWN, VK_BACK, alt, false},
        {"Ctrl+Alt+X", WM_KEYDOWN, 'X', both, false},
        {"cut", WM_CUT, 0, ctrl, true},
        {"paste", WM_PASTE, 0, none, true},
        {"clear", WM_CLEAR, 0, none, true},
        {"plain-text paste", EM_PASTESPECIAL, CF_UNICODETEXT, ctrl, true},
        {"key up", WM_KEYUP, 'X', none, false},
        {"undo message", EM_UNDO, 0, none, false},
        {"WM_UNDO", WM_UNDO, 0, none, false},
        {"selection", EM_EXSETSEL, 0, none, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsCaretEdit(c.message, c.wParam, c.keys), c.caretEdit) << c.what;
    }
}

// A paste, in any of its forms, is never taken for a caret edit the counts could vouch for: what it puts
// in differs between the platforms. Keys that edit nothing by themselves vouch for nothing either.
TEST(CaretEditKindOf, TrustsTypingAndDeletingAloneNeverAPaste) {
    using K = CaretEditKind;
    const ModifierKeys none{};
    const ModifierKeys ctrl{true, false, false};
    const ModifierKeys shift{false, false, true};
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        ModifierKeys keys;
        CaretEditKind kind;
    } cases[] = {
        {"typed character", WM_CHAR, L'x', none, K::TypedCharacter},
        {"first half of a surrogate pair", WM_CHAR, 0xD83D, none, K::TypedCharacter},
        {"second half of a surrogate pair", WM_CHAR, 0xDE00, none, K::TypedPairEnd},
        {"Backspace's character", WM_CHAR, VK_BACK, none, K::DeleteBackward},
        {"Ctrl+Backspace's character", WM_CHAR, 0x7F, none, K::Unvouched},
        {"Backspace", WM_KEYDOWN, VK_BACK, ctrl, K::DeleteBackward},
        {"Delete", WM_KEYDOWN, VK_DELETE, none, K::DeleteForward},
        {"Shift+Delete", WM_KEYDOWN, VK_DELETE, shift, K::DeleteForward},
        {"Enter", WM_KEYDOWN, VK_RETURN, none, K::TypedCharacter},
        {"Ctrl+X", WM_KEYDOWN, 'X', ctrl, K::RemoveSelection},
        {"cut", WM_CUT, 0, none, K::RemoveSelection},
        {"clear", WM_CLEAR, 0, none, K::RemoveSelection},
        {"Ctrl+V", WM_KEYDOWN, 'V', ctrl, K::Unvouched},
        {"Shift+Insert", WM_KEYDOWN, VK_INSERT, shift, K::Unvouched},
        {"paste", WM_PASTE, 0, none, K::Unvouched},
        {"plain-text paste", EM_PASTESPECIAL, CF_UNICODETEXT, none, K::Unvouched},
        {"a letter's key", WM_KEYDOWN, 'X', none, K::Unvouched},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaretEditKindOf(c.message, c.wParam, c.keys), c.kind) << c.what;
    }
}
