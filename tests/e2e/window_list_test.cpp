// The window list seen from outside: how it is opened, what it lists, and how it shows and
// deletes cards.
#include "dialogs_e2e.h"

#include <gtest/gtest.h>

using namespace e2e;
using namespace dialogs_e2e;

namespace {
// Three cards whose titles sort differently from their order in the file.
std::vector<SeedCard> ThreeCards() {
    // The list sorts these as Alpha, beta, gamma, so in the tests below beta is entry 1 and gamma
    // entry 2, although beta is first in the file.
    return {{.title = "beta", .left = 40}, {.title = "Alpha", .left = 460}, {.title = "gamma", .left = 880}};
}
} // namespace

TEST(WindowList, FirstStartWithShowWindowsOpensItCentredAfterTheCards) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start(L"--show-windows"));
    const HWND dialog = WaitForWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    // Had a card been activated after the list was opened, the foreground would belong to that
    // card instead.
    EXPECT_EQ(GetForegroundWindow(), dialog);
    EXPECT_EQ(ListBoxTexts(ListOf(dialog)), std::vector<std::wstring>{L"New card"});
    // -1 is LB_ERR, the list box's answer when nothing is selected.
    EXPECT_EQ(ListBoxSelection(ListOf(dialog)), -1);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_WINDOWLIST_LABEL)),
              L"一覧からウィンドウを選択します。ダブルクリックで表示、削除は選択後にボタン。");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_WINDOWLIST_SHOW)), L"表示");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_WINDOWLIST_DELETE)), L"ウィンドウを削除");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDCANCEL)), L"閉じる");

    // 360 × 320 at 96 DPI, in the middle of the work area under the pointer.
    RECT work{};
    // SPI_GETWORKAREA reports the primary monitor, so the position checks below expect the pointer
    // to be there. With a work area from 0,0 to 1920,1040 the dialog belongs at 780,360.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT r = WindowRectOf(dialog);
    EXPECT_EQ(r.right - r.left, 360);
    EXPECT_EQ(r.bottom - r.top, 320);
    EXPECT_EQ(r.left, (work.left + work.right - 360) / 2);
    EXPECT_EQ(r.top, (work.top + work.bottom - 320) / 2);
    // WS_EX_APPWINDOW gives the dialog a taskbar button of its own.
    EXPECT_NE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
}

TEST(WindowList, SecondStartWithShowWindowsOpensIt) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    // The blanks and the capitals are deliberate: the switch has to be recognised in spite of
    // both. The list is then looked for in the first process, which has to act on the second one's
    // command line.
    EXPECT_EQ(sorvin.RunSecond(L" --SHOW-WINDOWS "), 0);
    EXPECT_NE(WaitForWindowList(sorvin), nullptr);
}

TEST(WindowList, ActivationWithEveryCardHiddenOpensIt) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    // WM_CLOSE hides a card and keeps its record, which is why the list still has an entry for it
    // below. The hiding must be finished before the second start, or that start would still find a
    // visible card.
    PostMessageW(card, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(card); }));
    EXPECT_EQ(sorvin.RunSecond(L""), 0);
    const HWND dialog = WaitForWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ListBoxTexts(ListOf(dialog)), std::vector<std::wstring>{L"New card（非表示）"});
    // Opening the list must not bring the hidden card back by itself.
    EXPECT_FALSE(IsWindowVisible(card));
}

TEST(WindowList, EscapeAndTheCloseButtonCloseIt) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    HWND dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    // KeyPress names no window, so the key goes to whichever one has the keyboard. Without this
    // wait Escape could reach a card instead.
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }));
    // The message loop lends the dialog its keyboard handling.
    KeyPress(VK_ESCAPE);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));

    // The first dialog has been destroyed, not just hidden, so this has to make a new one; its
    // handle replaces the old one.
    dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    ClickButton(dialog, IDCANCEL);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(sorvin.process().Running());
}

TEST(WindowList, ListsCardsByTitleAndShowsTheSelectedOne) {
    SeededSession session;
    ASSERT_TRUE(session.Start(ThreeCards()));
    Sorvin& sorvin = session.sorvin;
    const HWND beta = CardTitled(sorvin, L"beta");
    ASSERT_NE(beta, nullptr);
    PostMessageW(beta, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(beta); }));

    const HWND dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    const HWND list = ListOf(dialog);
    // The hidden mark does not change the sort order: beta stays between Alpha and gamma. The
    // extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(ListBoxTexts(list), (std::vector<std::wstring>{L"Alpha", L"beta（非表示）", L"gamma"}));

    // "表示" with nothing selected does nothing; with the hidden card selected it comes back in front.
    ClickButton(dialog, IDC_WINDOWLIST_SHOW);
    // LB_SETCURSEL sends the dialog no LBN_SELCHANGE, so the button has to work from the selection
    // as it stands at the moment of the click.
    ASSERT_EQ(Send(list, LB_SETCURSEL, 1), 1);
    ClickButton(dialog, IDC_WINDOWLIST_SHOW);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(beta) && GetForegroundWindow() == beta; }));
    // The entry's text is updated separately from the card's appearance, so it gets a wait of its
    // own. The selection must outlast that update.
    EXPECT_TRUE(WaitUntil([&] { return ListBoxTexts(list)[1] == L"beta"; }));
    EXPECT_EQ(ListBoxSelection(list), 1);

    // A double click on an entry shows it too.
    ASSERT_EQ(Send(list, LB_SETCURSEL, 2), 2);
    // This is the message a list box sends its parent on a double click. It carries no entry
    // index, so the selection has to be set first.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_WINDOWLIST_LIST, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(list));
    const HWND gamma = CardTitled(sorvin, L"gamma");
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == gamma; }));
}

TEST(WindowList, HidingACardWhileOpenMarksItAtOnceAndKeepsTheSelection) {
    SeededSession session;
    ASSERT_TRUE(session.Start(ThreeCards()));
    Sorvin& sorvin = session.sorvin;
    const HWND dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    const HWND list = ListOf(dialog);
    ASSERT_EQ(Send(list, LB_SETCURSEL, 2), 2); // gamma
    PostMessageW(CardTitled(sorvin, L"beta"), WM_CLOSE, 0, 0);
    // Hiding beta changes the entry above the selected one; gamma must still be selected after the
    // list has been updated.
    EXPECT_TRUE(WaitUntil([&] {
        return ListBoxTexts(list) == std::vector<std::wstring>{L"Alpha", L"beta（非表示）", L"gamma"};
    }));
    EXPECT_EQ(ListBoxSelection(list), 2);
    // The selected card itself hidden: still selected, now marked.
    PostMessageW(CardTitled(sorvin, L"gamma"), WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return ListBoxTexts(list)[2] == L"gamma（非表示）"; }));
    EXPECT_EQ(ListBoxSelection(list), 2);
}

TEST(WindowList, RenamingACardMovesItsEntryAndKeepsItSelected) {
    SeededSession session;
    ASSERT_TRUE(session.Start(ThreeCards()));
    Sorvin& sorvin = session.sorvin;
    const HWND dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    const HWND list = ListOf(dialog);
    ASSERT_EQ(Send(list, LB_SETCURSEL, 1), 1); // beta
    const HWND beta = CardTitled(sorvin, L"beta");
    // The rename starts with a real double click on a free spot of the card's title, so the card
    // has to be reachable by the mouse there.
    const POINT gap = CardTitleGap(beta);
    MouseDoubleClick(gap.x, gap.y);
    // The typed keys go to the foreground window, so the edit box must be visible and its card in
    // front before the first one is sent.
    ASSERT_TRUE(WaitUntil([&] {
        const HWND box = FindWindowExW(beta, nullptr, L"Edit", nullptr);
        return box != nullptr && IsWindowVisible(box) && GetForegroundWindow() == beta;
    }));
    TypeText(L"zeta");
    KeyPress(VK_RETURN);
    EXPECT_TRUE(WaitUntil([&] {
        return ListBoxTexts(list) == std::vector<std::wstring>{L"Alpha", L"gamma", L"zeta"};
    }));
    // The selection follows the card, not the row. Beta was entry 1 and is entry 2 as zeta; a
    // selection kept by row would now be on gamma, and Delete would then ask about the wrong card.
    EXPECT_EQ(ListBoxSelection(list), 2);
}

TEST(WindowList, DeletingAsksFirstAndDeclineChangesNothing) {
    SeededSession session;
    ASSERT_TRUE(session.Start(ThreeCards()));
    Sorvin& sorvin = session.sorvin;
    const HWND dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    const HWND list = ListOf(dialog);

    // Nothing selected: a notice, and nothing else.
    ClickButton(dialog, IDC_WINDOWLIST_DELETE);
    HWND notice = WaitForMessageBox(sorvin.Id(), L"ウィンドウを選択してください。");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(WindowText(notice), L"Sorvin");
    EXPECT_EQ(GetWindow(notice, GW_OWNER), dialog);
    ClickButton(notice, IDOK);
    // The notice must be gone before the next click, since the dialog that owns it is to be used
    // again.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(notice); }));

    // The stamp is taken once the file has stopped changing and before the question is asked, so a
    // later difference can be put down to the declined delete.
    const auto before = SettledStamp(sorvin.SettingsPath());
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(Send(list, LB_SETCURSEL, 1), 1); // beta
    ClickButton(dialog, IDC_WINDOWLIST_DELETE);
    const HWND question =
        WaitForMessageBox(sorvin.Id(), L"「beta」を削除しますか？（設定からも削除されます）");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(WindowText(question), L"Sorvin");
    EXPECT_EQ(GetWindow(question, GW_OWNER), dialog);
    ClickButton(question, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question); }));

    EXPECT_EQ(ListBoxTexts(list), (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));
    EXPECT_EQ(ListBoxSelection(list), 1);
    EXPECT_EQ(sorvin.Cards().size(), 3u);
    // Well past the save delay, the file is as it was.
    PumpMessagesFor(800ms);
    EXPECT_EQ(StampOf(sorvin.SettingsPath()), *before);
}

TEST(WindowList, AcceptedDeleteRemovesCardAndRecordAndSavesAfterTheDelay) {
    SeededSession session;
    ASSERT_TRUE(session.Start(ThreeCards()));
    Sorvin& sorvin = session.sorvin;
    // The stamp has to be taken before the delete, because WaitForSave needs it to tell the new
    // save from the file already there.
    const auto before = SettledStamp(sorvin.SettingsPath());
    ASSERT_TRUE(before.has_value());
    const HWND dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    const HWND list = ListOf(dialog);
    // The handle is fetched while the card still exists; after the delete there is no title left
    // to find it by.
    const HWND beta = CardTitled(sorvin, L"beta");
    ASSERT_EQ(Send(list, LB_SETCURSEL, 1), 1);
    ClickButton(dialog, IDC_WINDOWLIST_DELETE);
    const HWND question =
        WaitForMessageBox(sorvin.Id(), L"「beta」を削除しますか？（設定からも削除されます）");
    ASSERT_NE(question, nullptr);
    ClickButton(question, IDYES);

    // IsWindow, not IsWindowVisible: a deleted card must be destroyed, whereas a closed one is
    // merely hidden.
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(beta); }));
    EXPECT_TRUE(WaitUntil([&] {
        return ListBoxTexts(list) == std::vector<std::wstring>{L"Alpha", L"gamma"};
    }));
    // Gamma moves up into row 1, where beta was. The selection must not pass to it, or a second
    // click on Delete would ask about a card the user did not pick.
    EXPECT_EQ(ListBoxSelection(list), -1);
    EXPECT_EQ(sorvin.Windows(L"SorvinCardWindow", false).size(), 2u);
    const auto saved = WaitForSave(sorvin.SettingsPath(), *before,
                                   [](const std::string& text) { return !Contains(text, "\"beta\""); });
    ASSERT_TRUE(saved.has_value());
    // The other two records must survive; a save that lost all the cards would also be free of
    // beta.
    EXPECT_TRUE(Contains(saved, "\"Alpha\""));
    EXPECT_TRUE(Contains(saved, "\"gamma\""));
}

TEST(WindowList, AMinimisedListIsRestoredWithoutRefilling) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    const HWND list = ListOf(dialog);
    // A refill would replace this entry's data with its card again.
    constexpr LPARAM kMarker = 0x5A5A;
    ASSERT_TRUE(Send(list, LB_SETITEMDATA, 0, kMarker).has_value());
    ShowWindowAsync(dialog, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(dialog) != FALSE; }));

    // The same handle means the existing dialog was brought back, not closed and opened anew.
    EXPECT_EQ(OpenWindowList(sorvin), dialog);
    // A minimised window still counts as visible, so IsIconic has to be checked as well.
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(dialog) && IsWindowVisible(dialog); }));
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }));
    EXPECT_EQ(Send(list, LB_GETITEMDATA, 0), kMarker);
    // #32770 is the window class of dialogs; a count of one shows that no second list was opened
    // beside the first.
    EXPECT_EQ(sorvin.Windows(L"#32770").size(), 1u);
}

TEST(WindowList, CannotShrinkBelowItsMinimumAndKeepsItsLayout) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND dialog = OpenWindowList(sorvin);
    ASSERT_NE(dialog, nullptr);
    // 100 × 80 is below the minimum in both directions, so the window has to end up at 300 × 240.
    // SWP_NOMOVE makes the two zeros for the position irrelevant.
    SetWindowPos(dialog, nullptr, 0, 0, 100, 80, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    const bool clamped = WaitUntil([&] {
        const RECT r = WindowRectOf(dialog);
        return r.right - r.left == 300 && r.bottom - r.top == 240;
    });
    EXPECT_TRUE(clamped);

    SetWindowPos(dialog, nullptr, 0, 0, 500, 450, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    // The controls follow the client area: close button 12 pixels from the bottom right corner,
    // the list below the label and above the buttons.
    const auto clientRectOf = [&](int id) {
        // Window rectangles are in screen coordinates. Mapping from a null window converts them to
        // the dialog's client area, with the RECT treated as its two corner points.
        RECT r = WindowRectOf(GetDlgItem(dialog, id));
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // The resize may still be under way, so the close button's final place is awaited before the
    // other controls are measured. In a client area of 480 × 410 its bottom right corner belongs
    // at 468,398.
    EXPECT_TRUE(WaitUntil([&] {
        RECT client{};
        GetClientRect(dialog, &client);
        const RECT close = clientRectOf(IDCANCEL);
        return close.right == client.right - 12 && close.bottom == client.bottom - 12;
    }));
    const RECT label = clientRectOf(IDC_WINDOWLIST_LABEL);
    const RECT list = clientRectOf(IDC_WINDOWLIST_LIST);
    const RECT show = clientRectOf(IDC_WINDOWLIST_SHOW);
    const RECT remove = clientRectOf(IDC_WINDOWLIST_DELETE);
    const RECT close = clientRectOf(IDCANCEL);
    // From the bottom up: the close button, a gap of 12, the row with show and delete, a gap of 8,
    // then the list, which takes the height left over below the label.
    EXPECT_EQ(list.top, label.bottom + 4);
    EXPECT_EQ(list.bottom, show.top - 8);
    EXPECT_EQ(remove.right, close.right);
    EXPECT_EQ(remove.bottom, close.top - 12);
    EXPECT_EQ(show.right, remove.left - 8);
}
