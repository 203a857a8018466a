// settings.json through the real program: what a start reads, repairs and keeps, and
// the exact text an exit writes back.
#include "e2e.h"
#include "json/Json.h"
#include "settings_e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace e2e;
using namespace settings_e2e;

namespace {
// Two usable records with a fault for each repair to correct: a byte order mark, CRLF, a member
// name in other capitals, padded and blank texts, sizes that are too small and a bare 5 among the
// records. Tests compare files with it byte for byte, so any change here also changes what
// TwoCardsAfterExit must return. The hex escape ends only because "{" is not a hex digit.
const std::string kTwoCards =
    "\xEF\xBB\xBF{\r\n"
    "  \"AutoUpdate\": false,\r\n"
    "  \"pinnedPaths\": [\"C:\\\\ignored\"],\r\n"
    "  \"windows\": [\r\n"
    "    {\"windowId\": \" one \", \"windowTitle\": \"  Memo\\t\", \"colorPresetId\": "
    "\"Forest\", \"left\": 120, \"top\": 140, \"width\": 100, \"height\": 150, "
    "\"cardKind\": \"TEXT\", \"contentPanelExpanded\": false},\r\n"
    "    5,\r\n"
    "    {\"windowId\": \"two\", \"windowTitle\": \"   \", \"titleBarColor\": \"#CC402030\", "
    "\"semiTransparent\": true, \"chromePinned\": true, \"left\": 700, \"top\": 50.5, "
    "\"width\": 400, \"height\": 300, \"textContent\": \"  keep\\n all \\n\", "
    "\"pinnedPaths\": [\"C:\\\\windows\", \" c:\\\\WINDOWS \", \"\", 7, \"C:\\\\users\"]}\r\n"
    "  ]\r\n"
    "}\r\n";

// Gives the records expected once kTwoCards has been loaded and written again. Members not set
// here keep the defaults of Card, and those are expectations too: the blank title of "two" must
// become "New card", and the panel saved as collapsed in "one" must come back expanded.
std::vector<Card> TwoCardsAfterExit() {
    Card one;
    one.id = "one";
    one.title = "\"Memo\"";
    one.preset = "forest";
    // The input names only the preset "Forest"; the colour has to be filled in from it.
    one.colour = "#CC203028";
    one.left = "120";
    one.top = "140";
    // The stored size 100 x 150 is raised to the smallest card, 320 x 200.
    one.width = "320";
    one.height = "200";
    one.kind = "text";
    Card two;
    two.id = "two";
    // The reverse of the first card: the input gives only the colour #CC402030, and the preset is
    // found from it.
    two.preset = "wine";
    two.colour = "#CC402030";
    two.semiTransparent = true;
    two.chromePinned = true;
    two.left = "700";
    // The input 50.5 loses its fraction.
    two.top = "50";
    two.width = "400";
    two.height = "300";
    two.text = "\"  keep\\n all \\n\"";
    // Five entries shrink to two. " c:\\WINDOWS " equals the first path once trimmed and compared
    // without case, and the empty text and the number 7 are dropped. The first spelling and the
    // order stay.
    two.paths = {"\"C:\\\\windows\"", "\"C:\\\\users\""};
    return {one, two};
}

// The default card as the load writes it at once: no position yet.
std::string DefaultCardAtLoad(const std::string& id, bool autoUpdate = true) {
    // Left and top stay at Card's "null", which is how this text differs from the one after an
    // exit. The identifier is generated by the program, so callers read it from the file first.
    Card card;
    card.id = id;
    return Document(autoUpdate, {card});
}

// The default card after an exit captured its centred place.
std::string DefaultCardAfterExit(const std::string& id, bool autoUpdate = true) {
    // The size must match Card's default width and height, or the expected centre is off. On a
    // work area of 1920 x 1040 it gives x = (1920 - 520) / 2 = 700 and y = (1040 - 600) / 2 = 220.
    const POINT at = CentredPosition(520, 600);
    Card card;
    card.id = id;
    card.left = std::to_string(at.x);
    card.top = std::to_string(at.y);
    return Document(autoUpdate, {card});
}

// A file that cannot be read turns into a text no test expects, so the comparison fails with a
// visible reason instead of reading an empty optional.
std::string ReadText(const std::wstring& path) {
    return ReadFileBytes(path).value_or("<missing>");
}

std::vector<std::wstring> UnreadableNames(const std::wstring& folder) {
    std::vector<std::wstring> found;
    for (const std::wstring& name : FileNames(folder)) {
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test.
        if (name.rfind(L"settings.unreadable-", 0) == 0) {
            found.push_back(name);
        }
    }
    return found;
}

// A folder of the prefix moved out of the way for one test and put back afterwards,
// so the tests can own it without losing what was there.
class BorrowedFolder {
  public:
    // The member order matters: path_ is declared first, so it already holds the moved-in text
    // when keptAt_ is built from it. The process id keeps the names of two test processes running
    // at once apart.
    explicit BorrowedFolder(std::wstring path)
        : path_(std::move(path)), keptAt_(path_ + L".e2e-kept-" + std::to_wstring(GetCurrentProcessId())) {
        kept_ = FileExists(path_) && MoveFileW(path_.c_str(), keptAt_.c_str());
        // True when the path is vacant, either because nothing was there or because the move
        // worked. Tests assert ok() before they create anything at the path.
        ok_ = !FileExists(path_);
    }
    ~BorrowedFolder() {
        RemoveTree(path_);
        if (kept_) {
            MoveFileW(keptAt_.c_str(), path_.c_str());
        }
    }
    // A copy would run the removal and the move back a second time, so copying is ruled out.
    BorrowedFolder(const BorrowedFolder&) = delete;
    BorrowedFolder& operator=(const BorrowedFolder&) = delete;
    bool ok() const { return ok_; }
    const std::wstring& path() const { return path_; }

  private:
    std::wstring path_;
    std::wstring keptAt_;
    bool kept_ = false;
    bool ok_ = false;
};
} // namespace

TEST(SettingsFile, CraftedFileIsRepairedAndWrittenBackExactly) {
    // Declared before the Sorvin object, so it is destroyed after it and the folder outlives the
    // object that uses it. The other tests keep the same order.
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), kTwoCards));
    Sorvin sorvin(temp.path());
    // Two is the number of usable records in kTwoCards; the bare 5 gives no card.
    ASSERT_TRUE(sorvin.Start(L"", 2));
    // A file that gave records is not written at load.
    EXPECT_EQ(ReadText(temp.File(L"settings.json")), kTwoCards);
    // The backup is there while the program still runs, and it holds the bytes as read, with the
    // byte order mark and CRLF, not the repaired text.
    EXPECT_EQ(ReadText(temp.File(L"settings.wpf-backup.json")), kTwoCards);
    ASSERT_TRUE(sorvin.Exit());
    // Repaired values, canonical spelling, no byte order mark, LF only.
    EXPECT_EQ(ReadText(temp.File(L"settings.json")), Document(false, TwoCardsAfterExit()));
    // Comparing the whole listing also shows that no temporary file and no set-aside copy is left
    // behind.
    EXPECT_EQ(FileNames(temp.path()),
              (std::vector<std::wstring>{L"settings.json", L"settings.wpf-backup.json"}));
}

TEST(SettingsFile, MissingFileCreatesTheFolderAndSavesTheDefaultCardAtOnce) {
    TempDir temp;
    // Only the parent exists at this point; the program has to create "data" itself.
    const std::wstring dataDir = temp.File(L"data");
    Sorvin sorvin(dataDir);
    ASSERT_TRUE(sorvin.Start());
    const std::string atLoad = ReadText(sorvin.SettingsPath());
    const std::string id = FirstWindowId(atLoad);
    EXPECT_TRUE(IsGeneratedId(id)) << id;
    EXPECT_EQ(atLoad, DefaultCardAtLoad(id));
    ASSERT_TRUE(sorvin.Exit());
    // Built with the identifier read at load, so this also checks that the exit keeps it instead
    // of generating another.
    EXPECT_EQ(ReadText(sorvin.SettingsPath()), DefaultCardAfterExit(id));
    // Nothing was read, so there is nothing to back up.
    EXPECT_EQ(FileNames(dataDir), std::vector<std::wstring>{L"settings.json"});
}

TEST(SettingsFile, EmptyWindowsArraySavesTheDefaultCardAtOnce) {
    TempDir temp;
    // An empty array still counts as a settings file, unlike a missing "windows" member: its
    // "autoUpdate" is kept, the file is backed up and nothing is set aside.
    const std::string original = "{\"autoUpdate\": false, \"windows\": []}";
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), original));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const std::string atLoad = ReadText(temp.File(L"settings.json"));
    const std::string id = FirstWindowId(atLoad);
    EXPECT_TRUE(IsGeneratedId(id)) << id;
    EXPECT_EQ(atLoad, DefaultCardAtLoad(id, false));
    EXPECT_EQ(ReadText(temp.File(L"settings.wpf-backup.json")), original);
    ASSERT_TRUE(sorvin.Exit());
    EXPECT_EQ(ReadText(temp.File(L"settings.json")), DefaultCardAfterExit(id, false));
}

TEST(SettingsFile, BackupIsTheFirstFileReadAndIsNeverReplaced) {
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), kTwoCards));
    {
        Sorvin first(temp.path());
        ASSERT_TRUE(first.Start(L"", 2));
        ASSERT_TRUE(first.Exit());
    }
    // Has no "autoUpdate" and no size, so the text expected at the end uses true and the default
    // 520 x 600.
    const std::string later = "{\"windows\": [{\"windowId\": \"later\", \"left\": 10, \"top\": 20}]}";
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), later));
    Sorvin second(temp.path());
    ASSERT_TRUE(second.Start());
    ASSERT_TRUE(second.Exit());
    EXPECT_EQ(ReadText(temp.File(L"settings.wpf-backup.json")), kTwoCards);
    Card card;
    card.id = "later";
    card.left = "10";
    card.top = "20";
    EXPECT_EQ(ReadText(temp.File(L"settings.json")), Document(true, {card}));
}

TEST(SettingsFile, KillDuringTheBackupCopyNeverLeavesAPartialBackup) {
    TempDir temp;
    // About 64 MB, nearly all of it a member the reader ignores, so the copy takes a while.
    const std::string large = "{\"padding\": \"" + std::string(64 << 20, 'p') +
                              "\", \"windows\": [{\"windowId\": \"large\", \"left\": 10, \"top\": 20}]}";
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), large));
    const std::wstring backup = temp.File(L"settings.wpf-backup.json");
    // Counts the kills that left the temporary file behind, which shows that the copy had not been
    // completed.
    int killedDuringTheCopy = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        Sorvin sorvin(temp.path());
        // Zero cards are asked for, because the kill has to come during loading and waiting for a
        // card would be too late.
        ASSERT_TRUE(sorvin.Start(L"", 0));
        // Killed the moment the copy shows, under its temporary name or the backup's own.
        ASSERT_TRUE(WaitUntil([&] { return FileExists(backup + L".tmp") || FileExists(backup); }, 30s, 1ms));
        TerminateProcess(sorvin.process().Handle(), 1);
        ASSERT_TRUE(sorvin.WaitForExit(10s));
        killedDuringTheCopy += FileExists(backup + L".tmp") ? 1 : 0;
        // Either no backup yet, or the whole file: never a partial one.
        if (FileExists(backup)) {
            // The size is enough inside the loop; the content is compared once after it.
            EXPECT_EQ(StampOf(backup).size, large.size());
        }
        // A leftover would satisfy the next attempt's wait at once, before that run had begun its
        // own copy.
        DeleteFileW((backup + L".tmp").c_str());
    }
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    // Compared inside EXPECT_TRUE so that a failure does not print 64 MB of text. A missing backup
    // gives an empty optional, which is unequal as well.
    EXPECT_TRUE(ReadFileBytes(backup) == large);
    ASSERT_TRUE(sorvin.Exit());
    EXPECT_TRUE(ReadFileBytes(backup) == large);
    // If every kill came too late, the checks above would pass without having tested an
    // interrupted copy.
    EXPECT_GT(killedDuringTheCopy, 0);
}

TEST(SettingsFile, UnparsableFileIsKeptUnderANewNameAndTheDefaultCardSaved) {
    TempDir temp;
    // The comma after the only record makes the whole text invalid JSON, although the record
    // itself is well formed.
    const std::string broken =
        "{\"windows\": [{\"windowId\": \"precious\", \"textContent\": \"years of notes\"},]}";
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), broken));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const std::vector<std::wstring> kept = UnreadableNames(temp.path());
    ASSERT_EQ(kept.size(), 1u);
    // "settings.unreadable-yyyymmdd-hhmmss.json"
    EXPECT_EQ(kept[0].size(), std::wstring(L"settings.unreadable-20250101-000000.json").size()) << kept[0];
    EXPECT_EQ(ReadText(temp.File(kept[0])), broken);
    // A file that could not be parsed must not take the place of the backup, which is made once
    // and then kept.
    EXPECT_FALSE(FileExists(temp.File(L"settings.wpf-backup.json")));
    const std::string atLoad = ReadText(temp.File(L"settings.json"));
    EXPECT_EQ(atLoad, DefaultCardAtLoad(FirstWindowId(atLoad)));
    ASSERT_TRUE(sorvin.Exit());
    EXPECT_EQ(ReadText(temp.File(kept[0])), broken);
    EXPECT_EQ(ReadText(temp.File(L"settings.json")), DefaultCardAfterExit(FirstWindowId(atLoad)));
}

TEST(SettingsFile, FileThatParsesButHoldsNoCardIsKeptAsideBeforeTheDefaultCardIsSaved) {
    // Each parses as JSON, but none is a settings file: saving the default card over it would lose it.
    const std::string hostile[] = {
        "[{\"windows\": [{\"windowId\": \"inside an array\"}]}]",
        "\"{\\\"windows\\\": []}\"",
        "null",
        "{\"autoUpdate\": false, \"windows\": {\"card\": {\"windowId\": \"object\"}}}",
        "{\"windows\": [1, \"two\", null]}",
        "{\"autoUpdate\": false}",
    };
    // Each text gets its own folder and its own program run, so exactly one set-aside file can be
    // expected every time.
    for (const std::string& original : hostile) {
        SCOPED_TRACE(original);
        TempDir temp;
        ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), original));
        Sorvin sorvin(temp.path());
        ASSERT_TRUE(sorvin.Start());
        const std::vector<std::wstring> kept = UnreadableNames(temp.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadText(temp.File(kept[0])), original);
        // Nothing of such a file counts, not even its "autoUpdate", and it is no backup.
        const std::string atLoad = ReadText(temp.File(L"settings.json"));
        EXPECT_EQ(atLoad, DefaultCardAtLoad(FirstWindowId(atLoad)));
        EXPECT_FALSE(FileExists(temp.File(L"settings.wpf-backup.json")));
        ASSERT_TRUE(sorvin.Exit());
        EXPECT_EQ(ReadText(temp.File(kept[0])), original);
    }
}

TEST(SettingsFile, AbsurdGeometryOpensAUsableCardAndIsSavedSane) {
    TempDir temp;
    // The values lie far outside what an int holds (1e10 against 2147483647), and converting such
    // a double directly is undefined in C++. The height of "far" is 2 to the power of 70, beyond
    // 64 bits too. "huge" has no position, so its place depends on the repaired size.
    const std::string absurd =
        "{\"windows\": ["
        "{\"windowId\": \"far\", \"left\": 1e10, \"top\": -1e300, \"width\": 1e300, "
        "\"height\": 1180591620717411303424},"
        "{\"windowId\": \"huge\", \"width\": 1e10, \"height\": 1e300, \"cardKind\": \"text\"}]}";
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), absurd));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start(L"", 2));
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    for (HWND card : sorvin.Cards()) {
        const RECT rect = WindowRectOf(card);
        SCOPED_TRACE(testing::Message() << rect.left << "," << rect.top << " " << rect.right - rect.left
                                        << " x " << rect.bottom - rect.top);
        // At least the smallest card and no larger than the largest stored one, with its title bar on screen.
        EXPECT_GE(rect.right - rect.left, 320);
        EXPECT_GE(rect.bottom - rect.top, 200);
        EXPECT_LE(rect.right - rect.left, 16384);
        EXPECT_LE(rect.bottom - rect.top, 16384);
        EXPECT_GE(rect.top, work.top);
        EXPECT_LT(rect.top, work.bottom - 40);
        EXPECT_LT(rect.left, work.right - 40);
        // Together with the line before, this keeps a strip more than 40 pixels wide within reach.
        // On a work area from 0 to 1920, a card 320 wide must have its left edge between -279 and
        // 1879.
        EXPECT_GT(rect.right, work.left + 40);
    }
    ASSERT_TRUE(sorvin.Exit());
    JsonValue saved;
    ASSERT_TRUE(ParseJsonDocument(ReadText(temp.File(L"settings.json")), saved));
    const JsonValue* windows = FindMember(saved, "windows");
    ASSERT_TRUE(windows != nullptr && windows->elements.size() == 2);
    for (const JsonValue& card : windows->elements) {
        SCOPED_TRACE(MemberString(card, "windowId"));
        for (const char* key : {"left", "top", "width", "height"}) {
            const JsonValue* value = FindMember(card, key);
            // Requiring a number also rejects null, so the card stored without a position must
            // have one after the exit.
            ASSERT_TRUE(value != nullptr && value->kind == JsonKind::Number) << key;
            // A loose bound, since real positions depend on the screens; it only has to catch
            // absurd values that were written back.
            EXPECT_LE(std::fabs(value->numberValue), 100000) << key;
        }
        EXPECT_LE(FindMember(card, "width")->numberValue, 16384);
        EXPECT_LE(FindMember(card, "height")->numberValue, 16384);
        EXPECT_GE(FindMember(card, "width")->numberValue, 320);
        EXPECT_GE(FindMember(card, "height")->numberValue, 200);
    }
}

TEST(SettingsFile, EveryUnreadableFileIsKeptBesideTheEarlierOnes) {
    TempDir temp;
    for (int run = 0; run < 2; ++run) {
        // Replaces the default card saved by the run before, so each run meets a broken file of
        // its own.
        ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), "broken " + std::to_string(run)));
        Sorvin sorvin(temp.path());
        ASSERT_TRUE(sorvin.Start());
        ASSERT_TRUE(sorvin.Exit());
    }
    const std::vector<std::wstring> kept = UnreadableNames(temp.path());
    // The names carry a time in whole seconds and the runs follow each other closely, so the
    // second file must not replace the first even when the times are equal.
    ASSERT_EQ(kept.size(), 2u);
    std::vector<std::string> contents{ReadText(temp.File(kept[0])), ReadText(temp.File(kept[1]))};
    // The order of the names need not be the order of the runs, so the contents are sorted before
    // comparing.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"broken 0", "broken 1"}));
}

TEST(SettingsFile, OversizedFileIsKeptAsideUnread) {
    TempDir temp;
    const std::wstring path = temp.File(L"settings.json");
    // One byte more than 256 MB, that is 268435457.
    const LONGLONG size = 256LL * 1024 * 1024 + 1;
    {
        // A sparse file of the size: nothing of it needs to be written.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end{};
        end.QuadPart = size;
        // SetEndOfFile cuts or extends at the current file pointer, so the pointer has to be moved
        // first.
        const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
        // Closed before the assertion, which would leave the test on failure. The handle also
        // shares nothing, so the program could not open the file while it is held.
        CloseHandle(file);
        ASSERT_TRUE(sized);
    }
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const std::vector<std::wstring> kept = UnreadableNames(temp.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(StampOf(temp.File(kept[0])).size, static_cast<ULONGLONG>(size));
    EXPECT_FALSE(FileExists(temp.File(L"settings.wpf-backup.json")));
    const std::string atLoad = ReadText(path);
    EXPECT_EQ(atLoad, DefaultCardAtLoad(FirstWindowId(atLoad)));
}

TEST(SettingsFile, TemporaryPathThatIsAFolderStillLetsChangesLand) {
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), kTwoCards));
    // A folder with something in it: it is not the program's to remove.
    const std::wstring folder = temp.File(L"settings.json.tmp");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\keep.txt", "kept"));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start(L"", 2));
    // Moves one card without resizing or activating it, which gives the exit a change that must
    // reach the file.
    SetWindowPos(sorvin.Cards().front(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(sorvin.Exit());
    const std::string saved = ReadText(temp.File(L"settings.json"));
    // The comma in the pattern ends the number, so a value such as 300 does not pass for 30.
    EXPECT_NE(saved.find("\"left\": 30,"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"top\": 40,"), std::string::npos) << saved;
    EXPECT_EQ(ReadText(folder + L"\\keep.txt"), "kept");
    // The rolling backups' folder is there only when a background save landed before the exit.
    std::vector<std::wstring> names = FileNames(temp.path());
    names.erase(std::remove(names.begin(), names.end(), L"backups"), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"settings.json", L"settings.json.tmp",
                                                L"settings.wpf-backup.json"}));
}

TEST(SettingsFile, TestInstanceNeverImportsFromTheOlderLocation) {
    const std::wstring localData = LocalAppDataFolder();
    ASSERT_FALSE(localData.empty());
    BorrowedFolder older(localData + L"\\cards");
    ASSERT_TRUE(older.ok());
    ASSERT_TRUE(CreateDirectoryW(older.path().c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(older.path() + L"\\settings.json", kTwoCards));

    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    // The older file would have given two cards; a single one shows that it was not read.
    EXPECT_EQ(sorvin.Cards().size(), 1u);
    const std::string atLoad = ReadText(sorvin.SettingsPath());
    EXPECT_EQ(atLoad, DefaultCardAtLoad(FirstWindowId(atLoad)));
    ASSERT_TRUE(sorvin.Exit());
    EXPECT_EQ(ReadText(older.path() + L"\\settings.json"), kTwoCards);
}

TEST(SettingsImport, NormalInstanceImportsTheOlderFileOnce) {
    const std::wstring localData = LocalAppDataFolder();
    ASSERT_FALSE(localData.empty());
    // A normal instance works in the real profile, so both the data folder and the older one are
    // moved aside for this test.
    BorrowedFolder data(localData + L"\\Sorvin");
    BorrowedFolder older(localData + L"\\cards");
    ASSERT_TRUE(data.ok());
    ASSERT_TRUE(older.ok());
    ASSERT_TRUE(CreateDirectoryW(older.path().c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(older.path() + L"\\settings.json", kTwoCards));

    Environment normal;
    normal.set.emplace_back(L"SORVIN_DATA_DIR", L"");
    // Runs one normal instance from start to exit. The results are collected first and judged
    // together at the end, so a failed step still reaches the Kill. The only early return is the
    // one where no instance started.
    auto runNormal = [&](size_t cards) {
        Process instance;
        if (!instance.Start(SorvinExePath(), L"", normal)) {
            return false;
        }
        const bool shown = WaitUntil(
            [&] { return TopLevelWindows(instance.Id(), L"SorvinCardWindow", true).size() >= cards; }, 20s);
        Process exit;
        // The exit is requested by starting the program again with a switch; the wait here is for
        // that second process, and the next line waits for the instance itself.
        const bool asked = exit.Start(SorvinExePath(), L"--exit-app", normal) && exit.WaitForExit(15s);
        const bool ended = instance.WaitForExit(15s);
        // No normal instance may outlive the test.
        instance.Kill();
        return shown && asked && ended;
    };

    ASSERT_TRUE(runNormal(2));
    const std::wstring settings = data.path() + L"\\settings.json";
    EXPECT_EQ(ReadText(settings), Document(false, TwoCardsAfterExit()));
    // The import carries the bytes over unchanged, since the backup made from them equals the
    // older file.
    EXPECT_EQ(ReadText(data.path() + L"\\settings.wpf-backup.json"), kTwoCards);

    // Once there is a settings file, the older one is never copied again.
    const std::string later = "{\"windows\": [{\"windowId\": \"later\", \"left\": 10, \"top\": 20}]}";
    ASSERT_TRUE(WriteFileBytes(settings, later));
    // The count is a minimum, so two imported cards would pass here as well. The exact text
    // compared below is what proves that nothing was imported again.
    ASSERT_TRUE(runNormal(1));
    Card card;
    card.id = "later";
    card.left = "10";
    card.top = "20";
    EXPECT_EQ(ReadText(settings), Document(true, {card}));
    EXPECT_EQ(ReadText(data.path() + L"\\settings.wpf-backup.json"), kTwoCards);
}

TEST(SettingsFile, CardWithATitleOfFiftyMegabytesStartsAndKeepsItsTitleWhole) {
    TempDir temp;
    // 52428800 characters, far more than a caption can usefully show.
    const std::string title(50u << 20, 'T');
    const std::string original = "{\"windows\": [{\"windowId\": \"long\", \"windowTitle\": \"" + title +
                                 "\", \"left\": 100, \"top\": 100, \"width\": 400, \"height\": 300},"
                                 "{\"windowId\": \"short\", \"windowTitle\": \"Short\", \"left\": 600, "
                                 "\"top\": 100, \"width\": 400, \"height\": 300}]}";
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), original));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start(L"", 2, 60s));
    // The caption shows the start of the title; the title bar draws from the same.
    std::vector<std::wstring> captions;
    for (HWND card : sorvin.Cards()) {
        // Read whole: the shared helper stops at 1023 characters.
        const std::optional<LRESULT> length = Send(card, WM_GETTEXTLENGTH);
        ASSERT_TRUE(length.has_value());
        // WM_GETTEXTLENGTH leaves out the closing null but WM_GETTEXT needs room for it, hence one
        // more. The reply is again a count without the null, and the resize cuts the buffer to it.
        std::wstring caption(static_cast<size_t>(*length) + 1, L'\0');
        const std::optional<LRESULT> copied =
            Send(card, WM_GETTEXT, caption.size(), reinterpret_cast<LPARAM>(caption.data()));
        ASSERT_TRUE(copied.has_value());
        caption.resize(static_cast<size_t>(*copied));
        captions.push_back(caption);
    }
    // Sorted because the order of the windows is not fixed; "Short" comes before the row of T.
    std::sort(captions.begin(), captions.end());
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], L"Sorvin - Short");
    // 9 characters of prefix, 1024 of the title and the ellipsis make 1034, more than the shared
    // helper would return.
    EXPECT_EQ(captions[1], L"Sorvin - " + std::wstring(1024, L'T') + L"\u2026");
    ASSERT_TRUE(sorvin.Exit(60s));
    JsonValue saved;
    ASSERT_TRUE(ParseJsonDocument(ReadText(temp.File(L"settings.json")), saved));
    const JsonValue* windows = FindMember(saved, "windows");
    ASSERT_TRUE(windows != nullptr && windows->elements.size() == 2);
    // The sizes are compared first because a failure then prints two numbers; the full comparison
    // below only says true or false, not 50 MB of text.
    EXPECT_EQ(MemberString(windows->elements[0], "windowTitle").size(), title.size());
    EXPECT_TRUE(MemberString(windows->elements[0], "windowTitle") == title);
}
