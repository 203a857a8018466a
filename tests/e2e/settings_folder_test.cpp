// The data folder through the real program: made with every missing level, made again when it is
// deleted while the program runs, a folder that cannot be made or a folder in the settings file's
// place said once, and what earlier runs cut short cleared away at start.
#include "dialogs_e2e.h"
#include "e2e.h"
#include "settings_e2e.h"

#include <gtest/gtest.h>

using namespace e2e;
using dialogs_e2e::ClickButton;

namespace {
const std::string kOneCard = "{\"windows\": [{\"windowId\": \"kept\", \"windowTitle\": \"Kept\", "
                             "\"left\": 100, \"top\": 100, \"width\": 400, \"height\": 300}]}";

const wchar_t kFolderInThePlaceText[] =
    L"設定ファイル（settings.json）の場所にフォルダーがあるため、設定を読み込めませんでした。"
    L"このフォルダーを移動するか名前を変えるまで、設定は保存されません。";

std::string ReadText(const std::wstring& path) {
    return ReadFileBytes(path).value_or("<missing>");
}

bool Holds(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

void MoveCard(HWND card, int x, int y) {
    SetWindowPos(card, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
} // namespace

TEST(SettingsFolder, DataFolderSeveralLevelsBelowAnythingThatExistsIsMade) {
    TempDir temp;
    const std::wstring dataDir = temp.File(L"one\\two\\data");
    Sorvin sorvin(dataDir);
    ASSERT_TRUE(sorvin.Start());
    // The default card is saved at once, into the folder made for it.
    EXPECT_TRUE(WaitUntil([&] { return FileExists(sorvin.SettingsPath()); }, 10s));
    EXPECT_TRUE(DialogsOf(sorvin.Id()).empty());
    ASSERT_TRUE(sorvin.Exit());
    EXPECT_TRUE(settings_e2e::IsGeneratedId(settings_e2e::FirstWindowId(ReadText(sorvin.SettingsPath()))));
}

TEST(SettingsFolder, DataFolderDeletedWhileRunningIsMadeAgainAndKeepsTheCards) {
    TempDir temp;
    const std::wstring dataDir = temp.File(L"outer\\data");
    ASSERT_TRUE(CreateDirectoryW(temp.File(L"outer").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(dataDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(dataDir + L"\\settings.json", kOneCard));
    Sorvin sorvin(dataDir);
    ASSERT_TRUE(sorvin.Start());
    // Both levels go, as a user cleaning up by hand or a sync tool would take them.
    RemoveTree(temp.File(L"outer"));
    ASSERT_FALSE(FileExists(dataDir));
    MoveCard(sorvin.Cards().front(), 240, 130);
    EXPECT_TRUE(WaitUntil([&] { return Holds(ReadText(sorvin.SettingsPath()), "\"left\": 240,"); }, 20s))
        << "the change never reached a file";
    RemoveTree(temp.File(L"outer"));
    ASSERT_TRUE(sorvin.Exit());
    // The exit save too finds no folder and makes it.
    const std::string saved = ReadText(sorvin.SettingsPath());
    EXPECT_TRUE(Holds(saved, "\"windowId\": \"kept\"")) << saved;
    EXPECT_TRUE(Holds(saved, "\"left\": 240,")) << saved;
}

TEST(SettingsFolder, DataFolderThatCannotBeMadeIsSaidOnce) {
    TempDir temp;
    // A file stands where a level of the folder must go.
    ASSERT_TRUE(WriteFileBytes(temp.File(L"file"), "not a folder"));
    const std::wstring dataDir = temp.File(L"file\\data");
    Sorvin sorvin(dataDir);
    ASSERT_TRUE(sorvin.Start(L"", 0));
    const std::wstring text = L"設定を保存するフォルダー（" + dataDir +
                              L"）を作成できませんでした。作成できるようになるまで、変更は保存されません。";
    const HWND box = WaitForMessageBox(sorvin.Id(), text, 20s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), L"Sorvin");
    ClickButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 1; }, 20s));
    MoveCard(sorvin.Cards().front(), 50, 60);
    PumpMessagesFor(1500ms);
    EXPECT_TRUE(DialogsOf(sorvin.Id()).empty()) << "said more than once";
    ASSERT_TRUE(sorvin.Exit());
    EXPECT_EQ(ReadText(temp.File(L"file")), "not a folder");
}

TEST(SettingsFolder, FolderInTheSettingsFilesPlaceIsReportedAsSuchAtOnce) {
    TempDir temp;
    const std::wstring folder = temp.File(L"settings.json");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\inside.txt", "the user's"));
    Sorvin sorvin(temp.path());
    const DWORD began = GetTickCount();
    ASSERT_TRUE(sorvin.Start(L"", 0));
    const HWND box = WaitForMessageBox(sorvin.Id(), kFolderInThePlaceText, 20s);
    ASSERT_NE(box, nullptr);
    // Told as it is, without the five seconds of waiting for another program to let go.
    EXPECT_LT(GetTickCount() - began, 5000u);
    ClickButton(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 1; }, 20s));
    ASSERT_TRUE(sorvin.Exit());
    EXPECT_EQ(ReadText(folder + L"\\inside.txt"), "the user's");
}

TEST(SettingsFolder, LeftoversOfWritesCutShortAreClearedAtStart) {
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), kOneCard));
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.wpf-backup.json"), kOneCard));
    // A partial backup copy and partial saves, as kills leave them.
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.wpf-backup.json.tmp"), std::string(3 << 20, 'p')));
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json.tmp"), "{\"windows\": [{\"windowId\""));
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json.4.tmp"), "{\"win"));
    // Not ours: another program's file, and a folder of one of our names with the user's file in it.
    ASSERT_TRUE(WriteFileBytes(temp.File(L"notes.json.tmp"), "someone else's"));
    ASSERT_TRUE(CreateDirectoryW(temp.File(L"settings.json.1.tmp").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json.1.tmp\\mine.txt"), "mine"));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    EXPECT_EQ(FileNames(temp.path()),
              (std::vector<std::wstring>{L"notes.json.tmp", L"settings.json", L"settings.json.1.tmp",
                                         L"settings.wpf-backup.json"}));
    ASSERT_TRUE(sorvin.Exit());
    EXPECT_EQ(ReadText(temp.File(L"notes.json.tmp")), "someone else's");
    EXPECT_EQ(ReadText(temp.File(L"settings.json.1.tmp\\mine.txt")), "mine");
}

TEST(SettingsFolder, SavesThatKeepFailingAreToldOnceWithoutTakingTheFocusAndSoIsTheirEnd) {
    const std::wstring failingText =
        L"設定ファイル（settings.json）の場所にフォルダーがあるため、設定を保存できません。変更は失われ"
        L"ないよう保持し、このフォルダーを移動するか名前を変えると保存します。";
    const std::wstring workingText =
        L"設定を保存できるようになりました。保存できなかった間の変更も保存しました。";
    TempDir temp;
    const std::wstring path = temp.File(L"settings.json");
    ASSERT_TRUE(WriteFileBytes(path, kOneCard));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    // settings.json replaced by a folder of the user's while the program runs: no save can land.
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(path + L"\\inside.txt", "the user's"));
    const HWND card = sorvin.Cards().front();
    ASSERT_TRUE(BringToFront(card));
    MoveCard(card, 210, 120);
    const HWND box = WaitForMessageBox(sorvin.Id(), failingText, 20s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), L"Sorvin");
    // The box leaves the keyboard where it was.
    EXPECT_NE(GetForegroundWindow(), box);
    // Further changes and tries are not told again.
    MoveCard(card, 220, 120);
    PumpMessagesFor(3s);
    EXPECT_EQ(DialogsOf(sorvin.Id()).size(), 1u);
    // The folder goes: the latest state lands without another change, and the box says so.
    RemoveTree(path);
    EXPECT_TRUE(WaitUntil([&] { return Holds(ReadText(path), "\"left\": 220,"); }, 20s)) << ReadText(path);
    EXPECT_NE(WaitForMessageBox(sorvin.Id(), workingText, 20s), nullptr);
    EXPECT_EQ(DialogsOf(sorvin.Id()).size(), 1u);
    ASSERT_TRUE(sorvin.Exit());
}
