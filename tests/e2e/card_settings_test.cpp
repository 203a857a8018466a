// The card settings dialog through the real settings button: what it shows, what OK stores
// and applies, and that Cancel leaves everything as it was.
#include "dialogs_e2e.h"

#include "TestServerPaths.h"

#include <gtest/gtest.h>

using namespace e2e;
using namespace dialogs_e2e;

namespace {
// What the update controls should look like when no SORVIN_UPDATE_URL is given: usable in a build
// that does not trust the test key, greyed in one that does.
constexpr bool kBuiltInUpdateSource = !test_server::kBuildTrustsTestKey;

// The file order differs from the window list's order, which is Alpha, beta, gamma. That is why
// the tests select beta as row 1 although it is the first record.
std::vector<SeedCard> ThreeCards() {
    return {{.title = "beta", .preset = "navy", .left = 40, .height = 500},
            {.title = "Alpha", .left = 460, .height = 500},
            {.title = "gamma", .left = 880, .height = 500}};
}

bool IsLayered(HWND window) {
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

// Zero-based row of the selected preset, or CB_ERR (-1) when none is selected.
LRESULT PresetRow(HWND dialog) {
    return SendDlgItemMessageW(dialog, IDC_SETTINGS_PRESET, CB_GETCURSEL, 0, 0);
}

bool Checked(HWND dialog, int id) {
    return SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetTitle(HWND dialog, const std::wstring& title) {
    // The dialog belongs to another process. The system copies the text of WM_SETTEXT across, so a
    // pointer into this process works.
    Send(GetDlgItem(dialog, IDC_SETTINGS_TITLE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
}

void SetCheck(HWND dialog, int id, bool checked) {
    // BM_SETCHECK changes the box without a click notification, so what the tests set this way
    // counts only if the dialog reads the box itself, as on OK.
    Send(GetDlgItem(dialog, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool Closed(HWND dialog) {
    return WaitUntil([&] { return !IsWindow(dialog); });
}
} // namespace

TEST(CardSettings, ShowsTheCardAndTheProgramSettings) {
    SeededSession session;
    ASSERT_TRUE(session.Start(ThreeCards()));
    Sorvin& sorvin = session.sorvin;
    // Taken once the start-up writes have settled, so that the save after OK can be told from
    // them.
    const auto before = SettledStamp(sorvin.SettingsPath());
    ASSERT_TRUE(before.has_value());
    const HWND card = CardTitled(sorvin, L"beta");
    const HWND dialog = OpenSettings(sorvin, card);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), card);
    EXPECT_FALSE(IsWindowEnabled(card)) << "modal to its card";
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_SETTINGS_TITLE)), L"beta");
    // Navy is the second row, matching labels[1] below.
    EXPECT_EQ(PresetRow(dialog), 1);
    const HWND presets = GetDlgItem(dialog, IDC_SETTINGS_PRESET);
    // An assertion that stops the test, because the loop below reads exactly five labels.
    ASSERT_EQ(Send(presets, CB_GETCOUNT), 5);
    const wchar_t* const labels[] = {L"紺（Sorvin ロゴ）", L"青（ネイビー）", L"黒（ブラック）",
                                     L"赤（ワイン）", L"緑（フォレスト）"};
    for (int i = 0; i < 5; ++i) {
        wchar_t label[64] = {};
        Send(presets, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(label));
        EXPECT_STREQ(label, labels[i]);
    }
    EXPECT_FALSE(Checked(dialog, IDC_SETTINGS_TRANSLUCENT));
    // Without an update source the update controls are there but cannot be used.
    EXPECT_TRUE(Checked(dialog, IDC_SETTINGS_AUTOUPDATE));
    // IsWindowEnabled returns a BOOL in which any nonzero value means true; the comparison with
    // FALSE makes it a bool that can be compared with the constant.
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDC_SETTINGS_AUTOUPDATE)) != FALSE, kBuiltInUpdateSource);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, IDC_SETTINGS_CHECK_NOW)) != FALSE, kBuiltInUpdateSource);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_SETTINGS_VERSION)), L"現在のバージョン：1.0.0");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDOK)), L"OK");
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDCANCEL)), L"キャンセル");

    // Centred on the card.
    const RECT c = WindowRectOf(card);
    const RECT d = WindowRectOf(dialog);
    // For example, a card from 40 to 440 and a dialog 300 wide give (40 + 440 - 300) / 2 = 90,
    // which leaves 50 px on either side.
    EXPECT_EQ(d.left, (c.left + c.right - (d.right - d.left)) / 2);
    EXPECT_EQ(d.top, (c.top + c.bottom - (d.bottom - d.top)) / 2);

    // Without an update source OK leaves the automatic check as it was, even when the box changed.
    SetCheck(dialog, IDC_SETTINGS_AUTOUPDATE, false);
    ClickButton(dialog, IDOK);
    ASSERT_TRUE(Closed(dialog));
    EXPECT_TRUE(IsWindowEnabled(card));
    // Any new write will do: title and preset were left alone, and OK is still expected to save.
    const auto saved = WaitForSave(sorvin.SettingsPath(), *before, [](const std::string&) { return true; });
    ASSERT_TRUE(saved.has_value()) << "OK schedules a save";
    // With a built-in source the cleared box counts and the file no longer says true. Without one
    // the box is ignored and true stays.
    EXPECT_EQ(Contains(saved, "\"autoUpdate\": true"), !kBuiltInUpdateSource);
}

TEST(CardSettings, OkAppliesTitlePresetAndTranslucencyAndMovesTheListEntry) {
    SeededSession session;
    ASSERT_TRUE(session.Start(ThreeCards()));
    Sorvin& sorvin = session.sorvin;
    // The list is opened before the change, so that the test sees an open list being updated and
    // not one filled afterwards.
    const HWND list = ListOf(OpenWindowList(sorvin));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(Send(list, LB_SETCURSEL, 1), 1); // beta
    const HWND card = CardTitled(sorvin, L"beta");
    EXPECT_FALSE(IsLayered(card));
    const HWND dialog = OpenSettings(sorvin, card);
    ASSERT_NE(dialog, nullptr);

    // Blanks and the tab at both ends are to be trimmed, leaving "zeta".
    SetTitle(dialog, L" \t zeta  ");
    // Row 3 is wine, the preset id looked for in the saved record below.
    Send(GetDlgItem(dialog, IDC_SETTINGS_PRESET), CB_SETCURSEL, 3);
    SetCheck(dialog, IDC_SETTINGS_TRANSLUCENT, true);
    // Stamped before OK is pressed; taken later, it could already include the save and the wait
    // would never see a change.
    const FileStamp before = StampOf(sorvin.SettingsPath());
    ClickButton(dialog, IDOK);
    ASSERT_TRUE(Closed(dialog));

    EXPECT_EQ(WindowText(card), L"Sorvin - zeta");
    EXPECT_TRUE(IsLayered(card));
    EXPECT_TRUE(WaitUntil([&] {
        return ListBoxTexts(list) == std::vector<std::wstring>{L"Alpha", L"gamma", L"zeta"};
    }));
    // The selection follows the card and not the row: beta was row 1, and as zeta it sorts last,
    // at row 2.
    EXPECT_EQ(ListBoxSelection(list), 2);
    // The condition passes over writes that do not hold the new title yet; the outer call then
    // picks that card's record out of the accepted text.
    const auto saved = RecordTitled(
        WaitForSave(sorvin.SettingsPath(), before,
                    [](const std::string& text) { return RecordTitled(text, "zeta").has_value(); }),
        "zeta");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(MemberString(*saved, "colorPresetId"), "wine");
    EXPECT_TRUE(MemberBool(*saved, "semiTransparent"));
}

TEST(CardSettings, BlankTitleBecomesNewCardAndNoPresetSelectionKeepsThePreset) {
    TempDir temp;
    ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"),
                                  {{.title = "beta", .preset = "wine", .semiTransparent = true}}));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = CardTitled(sorvin, L"beta");
    EXPECT_TRUE(IsLayered(card));
    const HWND dialog = OpenSettings(sorvin, card);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(PresetRow(dialog), 3);
    EXPECT_TRUE(Checked(dialog, IDC_SETTINGS_TRANSLUCENT));

    SetTitle(dialog, L" \t  ");
    // An index of -1 clears the combo box's selection. OK then has no row to take a preset from
    // and must keep wine.
    Send(GetDlgItem(dialog, IDC_SETTINGS_PRESET), CB_SETCURSEL, static_cast<WPARAM>(-1));
    // The opposite direction to the test above: a layered card has to lose the style again.
    SetCheck(dialog, IDC_SETTINGS_TRANSLUCENT, false);
    const FileStamp before = StampOf(sorvin.SettingsPath());
    ClickButton(dialog, IDOK);
    ASSERT_TRUE(Closed(dialog));

    EXPECT_EQ(WindowText(card), L"Sorvin - New card");
    EXPECT_FALSE(IsLayered(card));
    const auto saved = RecordTitled(
        WaitForSave(sorvin.SettingsPath(), before,
                    [](const std::string& text) { return RecordTitled(text, "New card").has_value(); }),
        "New card");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(MemberString(*saved, "colorPresetId"), "wine");
    EXPECT_FALSE(MemberBool(*saved, "semiTransparent"));
}

TEST(CardSettings, CancelChangesAndSavesNothing) {
    TempDir temp;
    ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"), {{.title = "beta", .preset = "navy"}}));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const auto before = SettledStamp(sorvin.SettingsPath());
    ASSERT_TRUE(before.has_value());
    const HWND card = CardTitled(sorvin, L"beta");

    // Both ways of dismissing the dialog are tried on the same card, so a leftover of the first
    // round would show in the second.
    for (const bool byEscape : {false, true}) {
        const HWND dialog = OpenSettings(sorvin, card);
        ASSERT_NE(dialog, nullptr);
        SetTitle(dialog, L"changed");
        Send(GetDlgItem(dialog, IDC_SETTINGS_PRESET), CB_SETCURSEL, 4);
        SetCheck(dialog, IDC_SETTINGS_TRANSLUCENT, true);
        if (byEscape) {
            // The Escape key is real input and goes to whichever window has the focus, so the
            // dialog must be in front first. The button is pressed through its handle and needs no
            // such wait.
            ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == dialog; }));
            KeyPress(VK_ESCAPE);
        } else {
            ClickButton(dialog, IDCANCEL);
        }
        ASSERT_TRUE(Closed(dialog));
        EXPECT_EQ(WindowText(card), L"Sorvin - beta");
        EXPECT_FALSE(IsLayered(card));
    }
    // Reopened, it shows the record as it was.
    const HWND dialog = OpenSettings(sorvin, card);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_SETTINGS_TITLE)), L"beta");
    EXPECT_EQ(PresetRow(dialog), 1);
    EXPECT_FALSE(Checked(dialog, IDC_SETTINGS_TRANSLUCENT));
    ClickButton(dialog, IDCANCEL);
    ASSERT_TRUE(Closed(dialog));
    // Saves are deferred, and a write that should not happen cannot be waited for. The pause gives
    // a wrongly scheduled one time to reach the file.
    PumpMessagesFor(800ms);
    // Compared with the stamp from before the first dialog, so one check covers all three
    // cancelled dialogs.
    EXPECT_EQ(StampOf(sorvin.SettingsPath()), *before);
}

TEST(CardSettings, OpensInsideTheWorkAreaForACardOverTheEdge) {
    TempDir temp;
    // Reachable, so placed as stored, but hanging over the left and bottom edges.
    ASSERT_TRUE(
        WriteSeedSettings(temp.File(L"settings.json"),
                          {{.title = "edge", .left = -200, .top = 800, .width = 400, .height = 300}}));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = CardTitled(sorvin, L"edge");
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // These two are preconditions: the card reaches from -200 to 200 across and from 800 to 1100
    // down. On a screen with a work area tall enough to hold it, the test stops here, since it
    // would prove nothing.
    ASSERT_LT(WindowRectOf(card).left, work.left);
    ASSERT_GT(WindowRectOf(card).bottom, work.bottom);
    const HWND dialog = OpenSettings(sorvin, card);
    ASSERT_NE(dialog, nullptr);
    const RECT d = WindowRectOf(dialog);
    // Centred on the card, the dialog would have its middle at x = 0 and y = 950. It is moved
    // until its left and bottom edges lie on those of the work area.
    EXPECT_EQ(d.left, work.left);
    EXPECT_EQ(d.bottom, work.bottom);
    ClickButton(dialog, IDCANCEL);
    EXPECT_TRUE(Closed(dialog));
}

TEST(CardSettings, AnOpenDialogGoesWithItsDeletedCard) {
    SeededSession session;
    ASSERT_TRUE(session.Start(ThreeCards()));
    Sorvin& sorvin = session.sorvin;
    const HWND windowList = OpenWindowList(sorvin);
    ASSERT_NE(windowList, nullptr);
    const HWND card = CardTitled(sorvin, L"beta");
    const HWND dialog = OpenSettings(sorvin, card);
    ASSERT_NE(dialog, nullptr);
    // Typed but never confirmed. The text must not find its way into the file when the dialog is
    // closed along with its card.
    SetTitle(dialog, L"never stored");

    // The window list stays usable while the card's dialog is open.
    ASSERT_EQ(Send(ListOf(windowList), LB_SETCURSEL, 1), 1);
    const FileStamp before = StampOf(sorvin.SettingsPath());
    // Deletes the selected row, beta. Unlike the card's own close menu, the window list asks
    // first.
    ClickButton(windowList, IDC_WINDOWLIST_DELETE);
    const HWND question =
        WaitForMessageBox(sorvin.Id(), L"「beta」を削除しますか？（設定からも削除されます）");
    ASSERT_NE(question, nullptr);
    ClickButton(question, IDYES);
    EXPECT_TRUE(Closed(dialog));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(card); }));
    EXPECT_TRUE(WaitUntil([&] {
        return ListBoxTexts(ListOf(windowList)) == std::vector<std::wstring>{L"Alpha", L"gamma"};
    }));
    // The quotes are part of the search, so that only a whole JSON string "beta" counts as the
    // record still being there.
    const auto saved = WaitForSave(sorvin.SettingsPath(), before,
                                   [](const std::string& text) { return !Contains(text, "\"beta\""); });
    ASSERT_TRUE(saved.has_value());
    // An empty file would also lack beta, so another card's record has to be present.
    EXPECT_TRUE(Contains(saved, "\"gamma\""));
    EXPECT_FALSE(Contains(saved, "never stored"));
    // Still alive and serving requests.
    EXPECT_EQ(sorvin.RunSecond(L"--exit-app"), 0);
    ASSERT_TRUE(sorvin.WaitForExit(15s));
    EXPECT_EQ(sorvin.process().ExitCode(), 0u);
}

TEST(CardSettings, ExitFromTheTrayWhileTheDialogIsOpenEndsCleanly) {
    TempDir temp;
    ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"), {{.title = "beta"}}));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND dialog = OpenSettings(sorvin, CardTitled(sorvin, L"beta"));
    ASSERT_NE(dialog, nullptr);
    // Hands the program its tray icon's right-click message directly, so the test need not find
    // the icon. It is posted because a sent message could hold this process until the menu closes.
    PostMessageW(sorvin.AppWindow(), WM_APP + 1, 0, WM_RBUTTONUP);
    // "#32768" is the window class of popup menus in Windows. The keys below must wait for it, or
    // they would go to the dialog.
    ASSERT_TRUE(WaitUntil([&] { return !sorvin.Windows(L"#32768").empty(); }));
    KeyPress(VK_UP); // the last item, "終了"
    KeyPress(VK_RETURN);
    ASSERT_TRUE(sorvin.WaitForExit(15s));
    EXPECT_EQ(sorvin.process().ExitCode(), 0u);
    // The card's record must still be in the file after an exit that cut its dialog short.
    EXPECT_TRUE(RecordTitled(ReadFileBytes(sorvin.SettingsPath()), "beta").has_value());
}

TEST(CardSettings, WithAnUpdateSourceOkStoresTheAutomaticCheckAndCheckNowReports) {
    TempDir temp;
    ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"), {{.title = "beta"}}));
    // An update source on this machine that is expected not to answer, so the check fails without
    // needing a network.
    Sorvin sorvin(temp.path(), Environment{{{L"SORVIN_UPDATE_URL", L"http://127.0.0.1:9/version.json"}}});
    ASSERT_TRUE(sorvin.Start());
    const HWND dialog = OpenSettings(sorvin, CardTitled(sorvin, L"beta"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SETTINGS_AUTOUPDATE)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_SETTINGS_CHECK_NOW)));
    EXPECT_TRUE(Checked(dialog, IDC_SETTINGS_AUTOUPDATE));

    // "今すぐ確認" reports in a box of its own; the dialog stays open.
    ClickButton(dialog, IDC_SETTINGS_CHECK_NOW);
    // Only the start of the message is compared, and the long limit leaves the connection attempt
    // time to fail.
    const HWND box = WaitForMessageBoxStartingWith(sorvin.Id(), L"更新を確認できませんでした。", 30s);
    ASSERT_NE(box, nullptr);
    ClickButton(box, IDOK);
    // The box has to be gone before the dialog is used again for the OK below.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    EXPECT_TRUE(IsWindow(dialog));

    // The counterpart to the first test: with a source given, clearing the box must reach the file
    // in every build.
    SetCheck(dialog, IDC_SETTINGS_AUTOUPDATE, false);
    const FileStamp before = StampOf(sorvin.SettingsPath());
    ClickButton(dialog, IDOK);
    ASSERT_TRUE(Closed(dialog));
    EXPECT_TRUE(WaitForSave(sorvin.SettingsPath(), before, [](const std::string& text) {
                    return Contains(text, "\"autoUpdate\": false");
                }).has_value());
}
