// The search across every card, driven from outside: the global hot key through real input, the
// results of several cards (a hidden one and a shortcut card among them), Enter, Ctrl+Enter, a memo
// edited while the window is open, and a hot key that another program holds.
#include "text_card_e2e.h"

#include <gtest/gtest.h>

using namespace text_e2e;

namespace {
constexpr wchar_t kSearchClass[] = L"SorvinSearchWindow";

std::string TextRecord(const char* id, const char* title, const char* preset, int left,
                       const std::wstring& text) {
    return std::string("    {\"windowId\": \"") + id + "\", \"windowTitle\": \"" + title +
           "\", \"colorPresetId\": \"" + preset + "\", \"left\": " + std::to_string(left) +
           ", \"top\": 60, \"width\": 300, \"height\": 320, \"cardKind\": \"text\", \"textContent\": " +
           JsonString(text) + "}";
}

// Cards in this order: two text cards, one to be hidden, a shortcut card with one tile.
class SearchE2E : public testing::Test {
  protected:
    void SetUp() override {
        tool_ = files_.path() + L"\\Applesauce.exe";
        ASSERT_TRUE(CopyFileW((ExeDirectory() + L"\\launch_recorder.exe").c_str(), tool_.c_str(), FALSE));
        log_ = files_.path() + L"\\launches.txt";
        sorvin_.environment().set.push_back({L"SORVIN_TEST_LAUNCH_LOG", log_});
        const std::string json =
            "{\n  \"autoUpdate\": false,\n  \"windows\": [\n" +
            TextRecord("aaaa0000000000000000000000000001", "Recipes", "sorvin", 20,
                       L"Apple pie\r\nbanana bread\r\nGreen apple") +
            ",\n" +
            TextRecord("aaaa0000000000000000000000000002", "Shopping", "forest", 340, L"apples x3\r\nmilk") +
            ",\n" +
            TextRecord("aaaa0000000000000000000000000003", "Archive", "wine", 660, L"old apple notes") +
            ",\n    {\"windowId\": \"aaaa0000000000000000000000000004\", \"windowTitle\": \"Tools\", "
            "\"colorPresetId\": \"navy\", \"left\": 980, \"top\": 60, \"width\": 300, \"height\": 320, "
            "\"cardKind\": \"shortcut\", \"pinnedPaths\": [" +
            JsonString(tool_) + "]}\n  ]\n}";
        ASSERT_TRUE(WriteFileBytes(data_.path() + L"\\settings.json", json));
    }

    testing::AssertionResult StartAll() {
        testing::AssertionResult started = sorvin_.Start(L"", 4);
        if (!started) {
            return started;
        }
        return testing::AssertionSuccess();
    }

    HWND CardTitled(const wchar_t* title) const {
        for (const HWND card : sorvin_.Cards(false)) {
            if (WindowText(card) == std::wstring(L"Sorvin - ") + title) {
                return card;
            }
        }
        return nullptr;
    }

    // Presses the hot key until the window shows in front (the keys are registered once the cards
    // are up, so the first press may come too early).
    HWND OpenByHotkey() {
        HWND window = nullptr;
        WaitUntil(
            [&] {
                KeyPress(VK_F11, true, true);
                const auto windows = sorvin_.Windows(kSearchClass);
                window = windows.empty() ? nullptr : windows.front();
                return window != nullptr && WaitUntil([&] { return GetForegroundWindow() == window; }, 1s);
            },
            15s, 200ms);
        return window;
    }

    static HWND Child(HWND window, const wchar_t* className) {
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (_wcsicmp(ClassNameOf(child).c_str(), className) == 0) {
                return child;
            }
        }
        return nullptr;
    }

    // Types into the box and waits for the count the list names.
    static bool Search(HWND window, const std::wstring& typed, const std::wstring& count) {
        HWND box = Child(window, L"Edit");
        HWND list = Child(window, L"SorvinLineList");
        if (box == nullptr || list == nullptr || !WaitUntil([&] { return FocusOf(window) == box; }, 5s)) {
            return false;
        }
        KeyPress('A', true);
        TypeText(typed);
        return WaitUntil([&] { return WindowText(box) == typed && WindowText(list) == count; }, 10s);
    }

    TempDir data_;
    TempDir files_;
    std::wstring tool_;
    std::wstring log_;
    Sorvin sorvin_{data_.path()};
};
} // namespace

TEST_F(SearchE2E, HotkeyOpensTheSearchAcrossEveryCardAndEnterCopiesTheSelectedLine) {
    ASSERT_TRUE(StartAll());
    const HWND archive = CardTitled(L"Archive");
    ASSERT_NE(archive, nullptr);
    // Hidden to the tray: still searched.
    ASSERT_TRUE(Send(archive, WM_CLOSE).has_value());
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(archive); }));
    ASSERT_TRUE(SetClipboard(L"before"));

    HWND window = OpenByHotkey();
    ASSERT_NE(window, nullptr) << "the hot key opened no search window";
    // Archive (hidden), Recipes (two lines), Shopping, Tools (the tile's name).
    ASSERT_TRUE(Search(window, L"APPLE", L"5 件（4 枚のカード）"))
        << WindowText(Child(window, L"SorvinLineList"));
    SaveScreenshot(ExeDirectory() + L"\\search_window.bmp");

    // The first line under the first title is selected: the hidden card's.
    KeyPress(VK_RETURN);
    EXPECT_TRUE(WaitUntil([] { return ClipboardText() == std::optional<std::wstring>(L"old apple notes"); }));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); })) << "Enter leaves the window closed";

    // Again, down into the list, past a heading, to the third line: Recipes' second match.
    window = OpenByHotkey();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Search(window, L"apple", L"5 件（4 枚のカード）"));
    KeyPress(VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(window) == Child(window, L"SorvinLineList"); }));
    KeyPress(VK_DOWN);
    KeyPress(VK_DOWN);
    KeyPress(VK_RETURN);
    EXPECT_TRUE(WaitUntil([] { return ClipboardText() == std::optional<std::wstring>(L"Green apple"); }));

    // Esc closes without copying.
    window = OpenByHotkey();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Search(window, L"milk", L"1 件（1 枚のカード）"));
    KeyPress(VK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(window); }));
    EXPECT_EQ(ClipboardText(), std::optional<std::wstring>(L"Green apple"));
}

TEST_F(SearchE2E, EnterOnAShortcutOpensItAndNothingMatchesSaysSo) {
    ASSERT_TRUE(StartAll());
    HWND window = OpenByHotkey();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Search(window, L"zzz-nowhere", L"見つかりません"));
    ASSERT_TRUE(Search(window, L"sauce", L"1 件（1 枚のカード）"));
    KeyPress(VK_RETURN);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto bytes = ReadFileBytes(log_);
            return bytes && bytes->find("Applesauce.exe") != std::string::npos;
        },
        15s))
        << "the tile's program did not start";
}

TEST_F(SearchE2E, CtrlEnterBringsTheCardForwardWithTheLineSelectedInTheMemo) {
    ASSERT_TRUE(StartAll());
    const HWND recipes = CardTitled(L"Recipes");
    ASSERT_NE(recipes, nullptr);
    HWND window = OpenByHotkey();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Search(window, L"green", L"1 件（1 枚のカード）"));
    KeyPress(VK_RETURN, true);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == recipes; }))
        << "the card did not come forward";
    HWND memo = Child(recipes, L"RichEdit50W");
    ASSERT_NE(memo, nullptr);
    // "Apple pie\rbanana bread\r" comes before the line, in the memo's own line ends.
    EXPECT_TRUE(WaitUntil([&] {
        return SelectionOf(memo) == Selection{23, 34};
    })) << SelectionOf(memo).start
        << ".." << SelectionOf(memo).end;
    EXPECT_EQ(FocusOf(recipes), memo);
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(SearchE2E, TheOpenWindowFollowsAMemoEditAndKeepsAHiddenCard) {
    ASSERT_TRUE(StartAll());
    HWND window = OpenByHotkey();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Search(window, L"zebra", L"見つかりません"));

    // The memo is edited while the search stays open behind the card.
    const HWND shopping = CardTitled(L"Shopping");
    ASSERT_NE(shopping, nullptr);
    ASSERT_TRUE(BringToFront(shopping));
    TextCard card;
    card.card = shopping;
    card.memo = Child(shopping, L"RichEdit50W");
    ASSERT_TRUE(FocusMemo(card));
    KeyPress(VK_END, true);
    KeyPress(VK_RETURN);
    TypeText(L"zebra crossing");
    HWND list = Child(window, L"SorvinLineList");
    EXPECT_TRUE(WaitUntil([&] { return WindowText(list) == L"1 件（1 枚のカード）"; }, 10s))
        << WindowText(list);
    EXPECT_TRUE(IsWindowVisible(window));

    // Hidden while the window is open: its lines stay found.
    ASSERT_TRUE(Send(shopping, WM_CLOSE).has_value());
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(shopping); }));
    ASSERT_TRUE(BringToFront(window));
    ASSERT_TRUE(Search(window, L"zebra", L"1 件（1 枚のカード）"));
}

TEST_F(SearchE2E, AHotkeyTakenByAnotherProgramIsReportedOnceByName) {
    // This test process holds the keys first, as another program would.
    ASSERT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_SHIFT, VK_F11));
    struct Release {
        ~Release() { UnregisterHotKey(nullptr, 7); }
    } release;
    ASSERT_TRUE(StartAll());
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto boxes = sorvin_.Windows(L"#32770");
            box = boxes.empty() ? nullptr : boxes.front();
            return box != nullptr;
        },
        15s))
        << "no report of the refused hot key";
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (_wcsicmp(ClassNameOf(child).c_str(), L"Static") == 0) {
            text += WindowText(child);
        }
    }
    EXPECT_NE(text.find(L"Ctrl+Shift+F11"), std::wstring::npos) << WideToUtf8(text);
    ASSERT_TRUE(Send(box, WM_COMMAND, IDOK).has_value());
    EXPECT_TRUE(WaitUntil([&] { return sorvin_.Windows(L"#32770").empty(); }));
    // The program runs on: its cards are there, and the keys still reach this process, not it.
    EXPECT_EQ(sorvin_.Cards().size(), 4u);
    KeyPress(VK_F11, true, true);
    MSG message{};
    EXPECT_TRUE(
        WaitUntil([&] { return PeekMessageW(&message, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE) != FALSE; }));
    EXPECT_TRUE(sorvin_.Windows(kSearchClass).empty());
}
