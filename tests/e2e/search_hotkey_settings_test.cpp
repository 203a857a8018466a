// The hot keys in the settings dialog: the control shows the key in use, OK stores the chosen one
// as text in settings.json and registers it at once, the old one is given back, "なしにする" turns a
// key off, and the key to bring every card forward works once it is set.
#include "dialogs_e2e.h"

#include <commctrl.h>
#include <gtest/gtest.h>

using namespace e2e;
using namespace dialogs_e2e;

namespace {
constexpr wchar_t kSearchClass[] = L"SorvinSearchWindow";

bool SearchShowsAfter(Sorvin& sorvin, WORD key, bool ctrl, bool shift, bool alt) {
    return WaitUntil(
        [&] {
            KeyPress(key, ctrl, shift, alt);
            return WaitUntil([&] { return !sorvin.Windows(kSearchClass).empty(); }, 500ms);
        },
        10s, 100ms);
}

std::optional<std::string> SavedAfter(Sorvin& sorvin, FileStamp before, const std::string& part) {
    return WaitForSave(sorvin.SettingsPath(), before,
                       [&](const std::string& text) { return text.find(part) != std::string::npos; });
}
} // namespace

TEST(SearchHotkeySettings, OkStoresTheChosenKeyAsTextAndRegistersItInPlaceOfTheOldOne) {
    SeededSession session;
    ASSERT_TRUE(session.Start({{.title = "alpha", .left = 40}, {.title = "beta", .left = 500}}));
    Sorvin& sorvin = session.sorvin;
    // The default works before anything is chosen.
    ASSERT_TRUE(SearchShowsAfter(sorvin, VK_F11, true, true, false));
    Send(sorvin.Windows(kSearchClass).front(), WM_CLOSE);
    ASSERT_TRUE(WaitUntil([&] { return sorvin.Windows(kSearchClass).empty(); }));

    const HWND dialog = OpenSettings(sorvin, CardTitled(sorvin, L"alpha"));
    ASSERT_NE(dialog, nullptr);
    const HWND search = GetDlgItem(dialog, IDC_SETTINGS_SEARCH_HOTKEY);
    const HWND raise = GetDlgItem(dialog, IDC_SETTINGS_RAISE_HOTKEY);
    EXPECT_EQ(Send(search, HKM_GETHOTKEY),
              std::optional<LRESULT>((HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8 | VK_F11));
    EXPECT_EQ(Send(raise, HKM_GETHOTKEY), std::optional<LRESULT>(0));
    Send(search, HKM_SETHOTKEY, (HOTKEYF_ALT | HOTKEYF_SHIFT) << 8 | 'K');
    Send(raise, HKM_SETHOTKEY, (HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8 | VK_F9);
    const FileStamp before = StampOf(sorvin.SettingsPath());
    ClickButton(dialog, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));

    const auto saved = SavedAfter(sorvin, before, "\"searchHotkey\": \"Alt+Shift+K\"");
    ASSERT_TRUE(saved.has_value()) << "the chosen key was not saved";
    EXPECT_NE(saved->find("\"raiseCardsHotkey\": \"Ctrl+Shift+F9\""), std::string::npos) << *saved;

    // The old key is free again: this process can take it.
    EXPECT_TRUE(WaitUntil([] {
        if (!RegisterHotKey(nullptr, 9, MOD_CONTROL | MOD_SHIFT, VK_F11)) {
            return false;
        }
        UnregisterHotKey(nullptr, 9);
        return true;
    }));
    EXPECT_TRUE(SearchShowsAfter(sorvin, 'K', false, true, true)) << "the new key opens nothing";
    EXPECT_TRUE(sorvin.Windows(L"#32770").empty()) << "a refusal was reported";

    // Every visible card comes in front of the search window, and goes back behind it on the next press.
    const HWND window = sorvin.Windows(kSearchClass).front();
    ASSERT_TRUE(BringToFront(window));
    const HWND alpha = CardTitled(sorvin, L"alpha");
    const HWND beta = CardTitled(sorvin, L"beta");
    KeyPress(VK_F9, true, true);
    EXPECT_TRUE(WaitUntil([&] {
        const HWND front = GetForegroundWindow();
        return IsAboveInZOrder(alpha, window) && IsAboveInZOrder(beta, window) &&
               (front == alpha || front == beta);
    })) << "the cards did not come forward";
    KeyPress(VK_F9, true, true);
    EXPECT_TRUE(WaitUntil([&] {
        return IsAboveInZOrder(window, alpha) && IsAboveInZOrder(window, beta) &&
               GetForegroundWindow() == window;
    })) << "the cards did not go back";
}

TEST(SearchHotkeySettings, TurningTheKeyOffStoresAnEmptyTextAndFreesIt) {
    SeededSession session;
    ASSERT_TRUE(session.Start({{.title = "alpha", .left = 40}}));
    Sorvin& sorvin = session.sorvin;
    const HWND dialog = OpenSettings(sorvin, CardTitled(sorvin, L"alpha"));
    ASSERT_NE(dialog, nullptr);
    ClickButton(dialog, IDC_SETTINGS_SEARCH_HOTKEY_CLEAR);
    EXPECT_TRUE(WaitUntil([&] {
        return Send(GetDlgItem(dialog, IDC_SETTINGS_SEARCH_HOTKEY), HKM_GETHOTKEY) ==
               std::optional<LRESULT>(0);
    }));
    const FileStamp before = StampOf(sorvin.SettingsPath());
    ClickButton(dialog, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(SavedAfter(sorvin, before, "\"searchHotkey\": \"\"").has_value());
    EXPECT_TRUE(WaitUntil([] {
        if (!RegisterHotKey(nullptr, 9, MOD_CONTROL | MOD_SHIFT, VK_F11)) {
            return false;
        }
        UnregisterHotKey(nullptr, 9);
        return true;
    })) << "the key is still held";
}
