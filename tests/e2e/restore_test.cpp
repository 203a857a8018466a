// The restore dialog end to end: the backups listed newest first (a damaged one marked and refused), a
// backup's cards, one card brought back beside today's, and a whole backup in place of today's cards.
#include "backup_e2e.h"
#include "dialogs_e2e.h"
#include "settings/CardRecord.h"
#include "settings/SettingsDocument.h"
#include "tray_e2e.h"

#include <gtest/gtest.h>

#include <cwchar>

using namespace backup_e2e;

namespace {
// The class #32770 is shared by every standard dialog, the window list among them, so this title
// is what picks out the restore dialog.
const std::wstring kRestoreTitle = L"Sorvin — バックアップから復元";

// Year and month are fixed and minutes and seconds stay zero, so day and hour alone decide which
// of two backups is newer.
SYSTEMTIME Utc(WORD day, WORD hour) {
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 12;
    time.wDay = day;
    time.wHour = hour;
    return time;
}

// All records get the same place and size; tests tell them apart by id, title, memo and kind.
std::unique_ptr<CardRecord> Record(const wchar_t* id, const wchar_t* title, const wchar_t* memo,
                                   CardKind kind = CardKind::Text) {
    auto record = NewCardRecord();
    record->windowId = id;
    record->windowTitle = title;
    record->textContent = memo;
    record->kind = kind;
    record->hasPosition = true;
    record->left = 200;
    record->top = 150;
    record->width = 360;
    record->height = 260;
    return record;
}

// Writes a backup of these records under the name the program gives one taken at utc.
std::wstring PutBackup(const std::wstring& dataDir, const SYSTEMTIME& utc,
                       std::vector<std::unique_ptr<CardRecord>> records, size_t cutTo = 0) {
    // The records are moved in here, so the count for the file name further down has to come from
    // settings.records; the parameter is empty by then.
    AppSettings settings;
    settings.records = std::move(records);
    std::string text = BuildSettingsText(settings);
    if (cutTo != 0) {
        // A nonzero cutTo damages the file by dropping its end. It must be smaller than the text,
        // since resize would otherwise pad with NUL bytes and remove nothing.
        text.resize(cutTo);
    }
    // The result is ignored because a second backup in the same test finds the folder already
    // there; a real failure shows up in the write below.
    CreateDirectoryW(BackupFolder(dataDir).c_str(), nullptr);
    // The name carries the full card count even when the text was cut, which is why the damaged
    // row can still be expected to show 1 枚.
    const std::wstring name = BackupFileName(utc, settings.records.size(), BackupReason::Periodic, 1);
    EXPECT_TRUE(WriteFileBytes(BackupFolder(dataDir) + L"\\" + name, text));
    return name;
}

// The null zone means the machine's current one, so the expected rows fit wherever the test runs:
// 09:00 UTC on 21 December reads 2026/12/21 18:00:00 at UTC+9.
std::wstring LocalWhen(const SYSTEMTIME& utc) {
    SYSTEMTIME local{};
    EXPECT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
    wchar_t text[40] = {};
    swprintf(text, 40, L"%04u/%02u/%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
             local.wMinute, local.wSecond);
    return text;
}

// compare clamps the range to the text, so a text shorter than start is simply unequal and nothing
// throws.
bool StartsWith(const std::wstring& text, const std::wstring& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool HasText(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// The item is reached by its position, so a new item above the restore in the tray menu needs
// another Down here. Returns null when the menu does not open.
HWND OpenRestoreFromTray(Sorvin& sorvin) {
    if (tray_e2e::OpenTrayMenu(sorvin) == nullptr) {
        return nullptr;
    }
    // Down from no selection reaches the first item; the third is the restore.
    KeyPress(VK_DOWN);
    KeyPress(VK_DOWN);
    KeyPress(VK_DOWN);
    KeyPress(VK_RETURN);
    return WaitForWindow(sorvin.Id(), L"#32770", kRestoreTitle);
}

// Takes the dialog, unlike backup_e2e::Backups, which takes the data folder; the tests qualify
// that one by its namespace.
HWND Backups(HWND dialog) {
    return GetDlgItem(dialog, IDC_RESTORE_BACKUPS);
}
HWND CardsOf(HWND dialog) {
    return GetDlgItem(dialog, IDC_RESTORE_CARDS);
}

// A real key on the backups list, which has the focus when the dialog opens.
void PressInBackups(HWND dialog, WORD key) {
    // Keys go to the foreground window, hence the order. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    ASSERT_TRUE(BringToFront(dialog));
    KeyPress(key);
}
} // namespace

// The older backup holds one id that is still in use today and one that is not, so a single
// restore covers both outcomes: alpha-id must come back under a new id, gone-id under its own.
TEST(RestoreDialog, ListsBackupsNewestFirstRefusesADamagedOneAndBringsChosenCardsBackBesideTodays) {
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(
        temp.File(L"settings.json"),
        SettingsWith({{"alpha-id", "Alpha", "today's memo"}, {"beta-id", "Beta", "", false, 600}})));
    std::vector<std::unique_ptr<CardRecord>> older;
    // The blank first line, the indent and the third line are there for the preview, which must
    // show only "old first line ／ old second", while the restored memo must keep all of them.
    older.push_back(Record(L"alpha-id", L"Alpha last week", L"\n  old first line\nold second\nthird"));
    older.push_back(Record(L"gone-id", L"Gone", L"the deleted card's memo"));
    PutBackup(temp.path(), Utc(20, 10), std::move(older));
    std::vector<std::unique_ptr<CardRecord>> cut;
    cut.push_back(Record(L"x", L"Cut", std::wstring(5000, L'x').c_str()));
    // The memo alone is 5000 characters, so cutting at 3000 bytes is sure to lose the end of the
    // JSON.
    const std::wstring cutName = PutBackup(temp.path(), Utc(21, 9), std::move(cut), 3000);

    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start(L"", 2));
    const HWND dialog = OpenRestoreFromTray(sorvin);
    ASSERT_NE(dialog, nullptr);

    // The damaged one is marked a moment after the list shows.
    std::vector<std::wstring> rows;
    // rows keeps the last reading, so the checks below judge the same list that ended the wait, or
    // the last one seen on a timeout.
    EXPECT_TRUE(WaitUntil([&] {
        rows = ListBoxTexts(Backups(dialog));
        return rows.size() == 2 && HasText(rows[0], L"破損");
    }));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(StartsWith(rows[0], LocalWhen(Utc(21, 9)) + L"\t1 枚\t"));
    EXPECT_TRUE(HasText(rows[0], L"破損"));
    EXPECT_TRUE(StartsWith(rows[1], LocalWhen(Utc(20, 10)) + L"\t2 枚\t"));
    EXPECT_TRUE(HasText(rows[1], L"KB\t自動"));
    EXPECT_FALSE(HasText(rows[1], L"破損"));

    // The damaged backup cannot be chosen for a restore: its cards never show and both buttons are off.
    PressInBackups(dialog, VK_HOME);
    // The status text is waited for first because an empty card list and disabled buttons could
    // also be seen before the key was handled.
    ASSERT_TRUE(WaitUntil(
        [&] { return HasText(WindowText(GetDlgItem(dialog, IDC_RESTORE_STATUS)), L"壊れている"); }));
    EXPECT_TRUE(ListBoxTexts(CardsOf(dialog)).empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_RESTORE_CHOSEN)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_RESTORE_ALL)));

    PressInBackups(dialog, VK_DOWN);
    ASSERT_TRUE(WaitUntil([&] { return ListBoxTexts(CardsOf(dialog)).size() == 2; }));
    EXPECT_EQ(ListBoxSelection(Backups(dialog)), 1);
    EXPECT_EQ(ListBoxTexts(CardsOf(dialog)),
              (std::vector<std::wstring>{L"Alpha last week\tテキスト\told first line ／ old second",
                                         L"Gone\tテキスト\tthe deleted card's memo"}));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_RESTORE_CHOSEN)));
    SaveScreenshot(ScreenshotPath(L"restore-dialog.bmp"));

    // Taken before the click, so that WaitForSave has the file's earlier state to compare with.
    const auto before = dialogs_e2e::SettledStamp(sorvin.SettingsPath());
    ASSERT_TRUE(before.has_value());
    // LB_SETSEL works on multiple-selection lists and leaves other items as they are, so both
    // cards end up chosen.
    ASSERT_NE(Send(CardsOf(dialog), LB_SETSEL, TRUE, 0), LB_ERR);
    ASSERT_NE(Send(CardsOf(dialog), LB_SETSEL, TRUE, 1), LB_ERR);
    dialogs_e2e::ClickButton(dialog, IDC_RESTORE_CHOSEN);
    // Today's two cards stay and two come back, which makes four.
    ASSERT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 4; }));
    EXPECT_TRUE(HasText(WindowText(GetDlgItem(dialog, IDC_RESTORE_STATUS)), L"2 枚のカードを復元しました"));
    const auto saved = dialogs_e2e::WaitForSave(sorvin.SettingsPath(), *before, [](const std::string& text) {
        return text.find("gone-id") != std::string::npos;
    });
    ASSERT_TRUE(saved.has_value());
    // Today's Alpha is untouched; last week's comes back as a card of its own beside it.
    const auto today = dialogs_e2e::RecordTitled(saved, "Alpha");
    ASSERT_TRUE(today.has_value());
    EXPECT_EQ(MemberString(*today, "windowId"), "alpha-id");
    EXPECT_EQ(MemberString(*today, "textContent"), "today's memo");
    const auto back = dialogs_e2e::RecordTitled(saved, "Alpha last week");
    ASSERT_TRUE(back.has_value());
    EXPECT_NE(MemberString(*back, "windowId"), "alpha-id");
    EXPECT_EQ(MemberString(*back, "textContent"), "\n  old first line\nold second\nthird");
    const JsonValue* backLeft = FindMember(*back, "left");
    const JsonValue* todayLeft = FindMember(*today, "left");
    ASSERT_TRUE(backLeft != nullptr && todayLeft != nullptr);
    // The card is placed relative to today's Alpha, 28 to the right, so the two do not lie exactly
    // on top of each other.
    EXPECT_EQ(backLeft->numberValue, todayLeft->numberValue + 28);
    const auto gone = dialogs_e2e::RecordTitled(saved, "Gone");
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(MemberString(*gone, "windowId"), "gone-id");
    // The backups themselves are never changed by a restore.
    EXPECT_TRUE(FileExists(BackupFolder(temp.path()) + L"\\" + cutName));

    // Restoring chosen cards leaves the dialog open, so it is closed here; a whole restore closes
    // it by itself, as the next test checks.
    dialogs_e2e::ClickButton(dialog, IDCANCEL);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
}

TEST(RestoreDialog, WholeBackupTakesThePlaceOfTodaysCardsAfterAQuestionAndTodaysAreKeptFirst) {
    TempDir temp;
    ASSERT_TRUE(
        WriteFileBytes(temp.File(L"settings.json"), SettingsWith({{"today-id", "Today", "written today"}})));
    std::vector<std::unique_ptr<CardRecord>> older;
    older.push_back(Record(L"old-1", L"Old one", L"one"));
    older.push_back(Record(L"old-2", L"Old two", L"", CardKind::Shortcut));
    PutBackup(temp.path(), Utc(19, 8), std::move(older));

    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    // From the window list this time.
    const HWND list = dialogs_e2e::OpenWindowList(sorvin);
    ASSERT_NE(list, nullptr);
    dialogs_e2e::ClickButton(list, IDC_WINDOWLIST_RESTORE);
    const HWND dialog = WaitForWindow(sorvin.Id(), L"#32770", kRestoreTitle);
    ASSERT_NE(dialog, nullptr);
    // The dialog must be owned by the window it was opened from, here the window list.
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), list);
    PressInBackups(dialog, VK_HOME);
    ASSERT_TRUE(WaitUntil([&] { return ListBoxTexts(CardsOf(dialog)).size() == 2; }));

    // "No" leaves everything as it was.
    dialogs_e2e::ClickButton(dialog, IDC_RESTORE_ALL);
    HWND question = WaitForMessageBoxStartingWith(sorvin.Id(), L"今のカードをすべて閉じて");
    ASSERT_NE(question, nullptr);
    dialogs_e2e::ClickButton(question, IDNO);
    // The first box has to be gone before the button is clicked again, or the next wait could find
    // the old question instead of the new one.
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question); }));
    EXPECT_NE(dialogs_e2e::CardTitled(sorvin, L"Today"), nullptr);
    EXPECT_EQ(sorvin.Cards().size(), 1u);

    dialogs_e2e::ClickButton(dialog, IDC_RESTORE_ALL);
    question = WaitForMessageBoxStartingWith(sorvin.Id(), L"今のカードをすべて閉じて");
    ASSERT_NE(question, nullptr);
    dialogs_e2e::ClickButton(question, IDYES);
    // All three conditions must hold in one poll, as old and new cards may be on screen together
    // while the restore runs.
    ASSERT_TRUE(WaitUntil([&] {
        return dialogs_e2e::CardTitled(sorvin, L"Old one") != nullptr &&
               dialogs_e2e::CardTitled(sorvin, L"Old two") != nullptr &&
               dialogs_e2e::CardTitled(sorvin, L"Today") == nullptr;
    }));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    // The file is polled separately because the cards on screen do not prove that the save has
    // happened yet.
    EXPECT_TRUE(WaitUntil([&] {
        const auto text = ReadFileBytes(sorvin.SettingsPath());
        return dialogs_e2e::Contains(text, "\"old-1\"") && dialogs_e2e::Contains(text, "\"old-2\"") &&
               !dialogs_e2e::Contains(text, "today-id");
    }));
    // Today's cards are in the snapshot before the restore, so the restore can be taken back.
    std::vector<ListedBackup> backups;
    ASSERT_TRUE(WaitUntil([&] {
        backups = backup_e2e::Backups(temp.path());
        return std::any_of(backups.begin(), backups.end(), [](const ListedBackup& b) {
            return b.parts.reason == BackupReason::BeforeRestore;
        });
    }));
    // The result is used without a check against end() because the wait above succeeded on this
    // same vector.
    const auto snapshot = std::find_if(backups.begin(), backups.end(), [](const ListedBackup& b) {
        return b.parts.reason == BackupReason::BeforeRestore;
    });
    const auto cards = BackupCards(temp.path(), snapshot->name);
    ASSERT_TRUE(cards.has_value());
    ASSERT_EQ(cards->size(), 1u);
    EXPECT_EQ(MemberString(cards->front(), "windowId"), "today-id");
    EXPECT_EQ(MemberString(cards->front(), "textContent"), "written today");
}
