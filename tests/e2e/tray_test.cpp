// The notification-area icon seen from outside: it exists while the program runs, comes back
// when the taskbar is recreated, and its clicks open the window list and the menu.
#include "e2e.h"
#include "tray_e2e.h"

#include "TestServerPaths.h"

#include <gtest/gtest.h>

using namespace e2e;
using namespace tray_e2e;

namespace {
// A build trusts the published test key only when it has no update host of its own.
constexpr bool kBuiltInUpdateSource = !test_server::kBuildTrustsTestKey;
// An update source for a test instance where nothing listens: every check fails at once.
const std::pair<std::wstring, std::wstring> kDeadUpdateSource{L"SORVIN_UPDATE_URL",
                                                              L"http://127.0.0.1:9/version.json"};
const std::wstring kWindowListTitle = L"Sorvin — ウィンドウ";

enum class Band { Enabled, Greyed };

// The state of each text row of a menu as it was drawn, top to bottom.
std::vector<Band> MenuTextBands(HWND menu) {
    std::vector<Band> bands;
    for (const MenuRow& row : MenuRows(menu)) {
        bands.push_back(row.enabled ? Band::Enabled : Band::Greyed);
    }
    return bands;
}
} // namespace

TEST(TrayIcon, ExistsWhileRunningAndReturnsWhenTheTaskbarIsRecreated) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND app = sorvin.AppWindow();
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(TrayIconExists(app, 1));

    // Explorer restarting loses every icon and then broadcasts "TaskbarCreated".
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = app;
    data.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    ASSERT_FALSE(TrayIconExists(app, 1));
    const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    EXPECT_EQ(Send(app, taskbarCreated), 0);
    EXPECT_TRUE(TrayIconExists(app, 1));

    ASSERT_TRUE(sorvin.Exit());
    EXPECT_FALSE(TrayIconExists(app, 1));
}

TEST(TrayIcon, LeftClickShowsTheOneWindowList) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    EXPECT_TRUE(sorvin.Windows(L"#32770").empty());
    ASSERT_EQ(Send(sorvin.AppWindow(), kTrayCallback, 0, WM_LBUTTONUP), 0);
    const HWND list = WaitForWindow(sorvin.Id(), L"#32770", kWindowListTitle);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetForegroundWindow(), list);
    // Other mouse activity on the icon does nothing; a second click reuses the open list.
    EXPECT_EQ(Send(sorvin.AppWindow(), kTrayCallback, 0, WM_MOUSEMOVE), 0);
    EXPECT_EQ(Send(sorvin.AppWindow(), kTrayCallback, 0, WM_LBUTTONUP), 0);
    EXPECT_EQ(sorvin.Windows(L"#32770"), std::vector<HWND>{list});
}

TEST(TrayMenu, OpensAtTheCursorWithItsItemsAndCloses) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    MouseMoveTo(300, 400);
    // The program learns of the move a moment later; until then the menu opens at the old spot.
    HWND menu = nullptr;
    const bool atCursor = WaitUntil(
        [&] {
            if (menu != nullptr) {
                KeyPress(VK_ESCAPE);
                MenuClosed(sorvin);
            }
            menu = OpenTrayMenu(sorvin);
            const RECT rect = WindowRectOf(menu);
            return menu != nullptr && rect.left == 300 && rect.top == 400;
        },
        10s, 100ms);
    ASSERT_TRUE(atCursor);

    if (const auto entries = PopupMenuEntries(menu)) {
        ASSERT_EQ(entries->size(), 5u);
        EXPECT_EQ((*entries)[0].id, 1u);
        EXPECT_EQ((*entries)[0].text, L"ウィンドウ一覧");
        EXPECT_EQ((*entries)[0].state & MF_GRAYED, 0u);
        EXPECT_EQ((*entries)[1].id, 3u);
        EXPECT_EQ((*entries)[1].text, L"更新を確認");
        EXPECT_EQ(((*entries)[1].state & MF_GRAYED) != 0, !kBuiltInUpdateSource);
        EXPECT_EQ((*entries)[2].id, 4u);
        EXPECT_EQ((*entries)[2].text, L"バックアップから復元…");
        EXPECT_NE((*entries)[3].state & MF_SEPARATOR, 0u);
        EXPECT_EQ((*entries)[4].id, 2u);
        EXPECT_EQ((*entries)[4].text, L"終了");
    } else {
        // Wine keeps the menu private to its process; read what it drew instead.
        ASSERT_TRUE(WaitUntil([&] { return MenuTextBands(menu).size() == 4; }, 5s));
        const Band update = kBuiltInUpdateSource ? Band::Enabled : Band::Greyed;
        EXPECT_EQ(MenuTextBands(menu),
                  (std::vector<Band>{Band::Enabled, update, Band::Enabled, Band::Enabled}));
    }

    // A click elsewhere dismisses it, and nothing is chosen.
    MouseClick(100, 950);
    EXPECT_TRUE(MenuClosed(sorvin));
    EXPECT_TRUE(sorvin.process().Running());
    EXPECT_TRUE(sorvin.Windows(L"#32770").empty());

    ASSERT_NE(OpenTrayMenu(sorvin), nullptr);
    KeyPress(VK_ESCAPE);
    EXPECT_TRUE(MenuClosed(sorvin));
    EXPECT_TRUE(sorvin.process().Running());
}

TEST(TrayMenu, WindowListItemOpensTheList) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    ASSERT_NE(OpenTrayMenu(sorvin), nullptr);
    KeyPress(VK_DOWN);
    KeyPress(VK_RETURN);
    EXPECT_NE(WaitForWindow(sorvin.Id(), L"#32770", kWindowListTitle), nullptr);
    EXPECT_TRUE(MenuClosed(sorvin));
}

TEST(TrayMenu, ExitItemEndsTheProgramAndRemovesTheIcon) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND app = sorvin.AppWindow();
    ASSERT_NE(OpenTrayMenu(sorvin), nullptr);
    // Up from no selection wraps to the last item.
    KeyPress(VK_UP);
    KeyPress(VK_RETURN);
    ASSERT_TRUE(sorvin.WaitForExit(15s));
    EXPECT_EQ(sorvin.process().ExitCode(), 0u);
    EXPECT_FALSE(TrayIconExists(app, 1));
}

TEST(TrayMenu, WithAnUpdateSourceTheCheckIsOfferedAndReports) {
    TempDir temp;
    Sorvin sorvin(temp.path(), Environment{{kDeadUpdateSource}});
    ASSERT_TRUE(sorvin.Start());
    const HWND menu = OpenTrayMenu(sorvin);
    ASSERT_NE(menu, nullptr);
    if (const auto entries = PopupMenuEntries(menu)) {
        ASSERT_EQ(entries->size(), 5u);
        EXPECT_EQ((*entries)[1].state & MF_GRAYED, 0u);
    } else {
        ASSERT_TRUE(WaitUntil([&] { return MenuTextBands(menu).size() == 4; }, 5s));
        EXPECT_EQ(MenuTextBands(menu),
                  (std::vector<Band>{Band::Enabled, Band::Enabled, Band::Enabled, Band::Enabled}));
    }
    ChooseCheckForUpdate();
    // A manual check always reports, here that the source could not be reached.
    const HWND box = WaitForMessageBoxStartingWith(sorvin.Id(), L"更新を確認できませんでした。", 30s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), L"Sorvin");
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
}
