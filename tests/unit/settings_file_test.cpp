// The file steps of loading and saving on a temporary folder: reading whole files,
// the import, keeping unreadable files aside and replacing a file through ".tmp".
#include "draw/Handles.h"
#include "e2e.h"
#include "settings/FolderChain.h"
#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <thread>
#include <vector>

using namespace e2e;

namespace {
// A temporary folder that also lists what it holds.
class Folder : public TempDir {
  public:
    // Tests compare this list with whole vectors, so they rely on the names coming back sorted;
    // folders are listed along with files.
    std::vector<std::wstring> Names() const { return FileNames(path()); }
};

// ASSERT_TRUE leaves only this helper, not the test that called it: after a failed write the
// failure is recorded and the test runs on.
void Write(const std::wstring& path, const std::string& bytes) {
    ASSERT_TRUE(WriteFileBytes(path, bytes));
}

// A check that returns early cannot stand in a function with a return value, so a failed read is
// only recorded and the caller still gets whatever bytes came back.
std::string Read(const std::wstring& path) {
    const FileContent content = ReadWholeFile(path);
    EXPECT_EQ(content.result, FileReadResult::Read);
    return content.bytes;
}

// The weekday and the milliseconds stay zero; the file names built from these times go down to
// seconds only.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}
} // namespace

TEST(SettingsFile, ReadWholeFileTellsMissingFromBlockedAndFromAFolder) {
    Folder folder;
    EXPECT_EQ(ReadWholeFile(folder.File(L"none.json")).result, FileReadResult::Missing);
    // Windows reports a missing parent folder with another error code than a missing file, and
    // both have to end up as Missing.
    EXPECT_EQ(ReadWholeFile(folder.File(L"no-folder\\none.json")).result, FileReadResult::Missing);

    Write(folder.File(L"empty.json"), "");
    // An empty file counts as read. Empty bytes alone therefore do not tell it from a missing
    // file; a caller has to look at the result.
    const FileContent empty = ReadWholeFile(folder.File(L"empty.json"));
    EXPECT_EQ(empty.result, FileReadResult::Read);
    EXPECT_TRUE(empty.bytes.empty());

    // The length is given because the text holds a zero byte after its fifth character, where a
    // string made from the bare literal would end. The zero, the byte 0xFF, which is not valid
    // UTF-8, and the line ending must come back unchanged.
    const std::string bytes("{\"a\":\0\xFF}\r\n", 10);
    Write(folder.File(L"some.json"), bytes);
    EXPECT_EQ(Read(folder.File(L"some.json")), bytes);

    ASSERT_TRUE(CreateDirectoryW(folder.File(L"folder.json").c_str(), nullptr));
    // A folder is no file another program holds: nothing of waiting would ever make it readable.
    EXPECT_EQ(ReadWholeFile(folder.File(L"folder.json")).result, FileReadResult::Folder);
}

TEST(SettingsFile, ReadWholeFileRefusesFilesAboveTheBound) {
    Folder folder;
    Write(folder.File(L"ten.json"), "0123456789");
    // The bound is inclusive: ten bytes pass a bound of 10 and are refused by a bound of 9.
    EXPECT_EQ(ReadWholeFile(folder.File(L"ten.json"), 10).result, FileReadResult::Read);
    EXPECT_EQ(ReadWholeFile(folder.File(L"ten.json"), 9).result, FileReadResult::TooLarge);
    // 256 * 1024 * 1024 bytes, spelled out so that a change of the constant has to be made here as
    // well.
    EXPECT_EQ(kMaxSettingsFileSize, 268435456u);
}

TEST(SettingsFile, ReadWholeFileOfAFileHeldByAnotherProgramIsBlocked) {
    Folder folder;
    const std::wstring path = folder.File(L"held.json");
    Write(path, "{}");
    // Without any sharing, and with delete sharing only: neither can be read.
    for (const DWORD sharing : {0ul, static_cast<DWORD>(FILE_SHARE_DELETE)}) {
        // The handle closes at the end of each round. Were it still open, the second round could
        // not open the file itself, as the first one shares nothing.
        const KernelHandle hold(
            CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(hold);
        EXPECT_EQ(ReadWholeFile(path).result, FileReadResult::Blocked);
    }
}

TEST(SettingsFile, ReadWhenFreeWaitsOutAHoldAndGivesUpAfterItsPatience) {
    Folder folder;
    const std::wstring path = folder.File(L"held.json");
    Write(path, "{\"windows\": []}");
    KernelHandle brief(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(brief);
    // The thread uses the handle by reference, so it has to be joined before the handle goes out
    // of scope. No ASSERT may stand between here and the join: leaving the test with a running
    // thread would end the whole program.
    std::thread release([&] {
        Sleep(400);
        brief.reset();
    });
    // The hold lasts 400 ms and the patience is 10 seconds, which leaves a slow machine ample room
    // before the read would give up.
    const FileContent freed = ReadFileWhenFree(path, 10000);
    release.join();
    EXPECT_EQ(freed.result, FileReadResult::Read);
    EXPECT_EQ(freed.bytes, "{\"windows\": []}");

    // This open shares nothing and succeeds only because the first handle has been closed by now.
    const KernelHandle stubborn(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(stubborn);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(ReadFileWhenFree(path, 600).result, FileReadResult::Blocked);
    // Only the lower bound is checked: the wait must not end early, while a busy machine may well
    // stretch it.
    EXPECT_GE(GetTickCount64() - start, 600u);
    // A missing file and a readable one are answered at once.
    EXPECT_EQ(ReadFileWhenFree(folder.File(L"none.json"), 60000).result, FileReadResult::Missing);
    EXPECT_EQ(kSettingsReadPatienceMs, 5000u);
}

TEST(SettingsFile, ImportCopiesOnlyWhenNothingIsThereYet) {
    Folder folder;
    const std::wstring older = folder.File(L"older.json");
    const std::wstring target = folder.File(L"settings.json");
    // Without an older file there is nothing to copy, and no target may appear either: a stray one
    // would block the import later on, as the last step shows.
    EXPECT_FALSE(ImportOlderSettings(older, target));
    EXPECT_FALSE(FileExists(target));

    Write(older, "old");
    EXPECT_TRUE(ImportOlderSettings(older, target));
    EXPECT_EQ(Read(target), "old");

    Write(older, "newer");
    // The presence of the target alone decides. The older file has changed since the import, yet
    // the settings already in place are kept and the answer is false.
    EXPECT_FALSE(ImportOlderSettings(older, target));
    EXPECT_EQ(Read(target), "old");
}

TEST(SettingsFile, UnreadableNamesCarryTheUtcTimeAndACounter) {
    const SYSTEMTIME t = Time(2025, 3, 7, 4, 5, 9);
    // Fields are padded with zeros to a fixed width, so 7 March, 04:05:09 becomes 20250307-040509.
    // A counter of 1 is left out of the name.
    EXPECT_EQ(UnreadableFileName(t, 1), L"settings.unreadable-20250307-040509.json");
    EXPECT_EQ(UnreadableFileName(t, 2), L"settings.unreadable-20250307-040509-2.json");
    // From 2 on the counter is appended as it is, without padding.
    EXPECT_EQ(UnreadableFileName(Time(2031, 12, 31, 23, 59, 58), 17),
              L"settings.unreadable-20311231-235958-17.json");
}

TEST(SettingsFile, SetAsideNeverReplacesAnEarlierFile) {
    Folder folder;
    const std::wstring settings = folder.File(L"settings.json");
    // The same time is used for the three calls on purpose: with equal seconds the names can
    // differ only by their counter.
    const SYSTEMTIME t = Time(2025, 1, 2, 3, 4, 5);

    Write(settings, "first");
    EXPECT_EQ(SetAsideUnreadable(settings, folder.path(), t),
              folder.File(L"settings.unreadable-20250102-030405.json"));
    EXPECT_FALSE(FileExists(settings));
    // The call before moved the file away, so there has to be a new one to set aside.
    Write(settings, "second");
    EXPECT_EQ(SetAsideUnreadable(settings, folder.path(), t),
              folder.File(L"settings.unreadable-20250102-030405-2.json"));
    Write(settings, "third");
    EXPECT_EQ(SetAsideUnreadable(settings, folder.path(), t),
              folder.File(L"settings.unreadable-20250102-030405-3.json"));

    // Reading the three files back shows that a taken name made the counter go up, from none to 2
    // to 3, and that no earlier content was written over.
    EXPECT_EQ(Read(folder.File(L"settings.unreadable-20250102-030405.json")), "first");
    EXPECT_EQ(Read(folder.File(L"settings.unreadable-20250102-030405-2.json")), "second");
    EXPECT_EQ(Read(folder.File(L"settings.unreadable-20250102-030405-3.json")), "third");
}

TEST(SettingsFile, SetAsideCopiesAFileThatCannotBeMoved) {
    Folder folder;
    const std::wstring settings = folder.File(L"settings.json");
    Write(settings, "held");
    // Open without delete sharing: the file can be read but neither renamed nor deleted.
    const KernelHandle hold(
        CreateFileW(settings.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(hold);
    // A rename needs delete access, which the open handle refuses, so the content has to reach the
    // new name as a copy. The returned path is the same as after a move and does not tell which of
    // the two happened.
    const std::wstring kept = SetAsideUnreadable(settings, folder.path(), Time(2025, 1, 2, 3, 4, 5));
    EXPECT_EQ(kept, folder.File(L"settings.unreadable-20250102-030405.json"));
    EXPECT_EQ(Read(kept), "held");
}

TEST(SettingsFile, SetAsideOfWhatCannotBeKeptReportsIt) {
    Folder folder;
    // An empty path is the only sign that nothing was kept, so a caller must check it before
    // naming the file to anyone.
    EXPECT_TRUE(
        SetAsideUnreadable(folder.File(L"none.json"), folder.path(), Time(2025, 1, 2, 3, 4, 5)).empty());
    // The failed attempt must not leave an empty file under the name it had picked.
    EXPECT_EQ(folder.Names().size(), 0u);
}

TEST(SettingsFile, WriteReplacesTheFileAndLeavesNoTemporary) {
    Folder folder;
    const std::wstring settings = folder.File(L"settings.json");
    // There is no settings.json yet, so the first write has to work without a file to replace.
    ASSERT_TRUE(WriteFileReplacing(settings, "one"));
    EXPECT_EQ(Read(settings), "one");
    // Five bytes with the zero at the end: the length is taken from the string, not from the first
    // zero. The text is also written as it is, with no change to the line ending.
    ASSERT_TRUE(WriteFileReplacing(settings, std::string("two\n\0", 5)));
    EXPECT_EQ(Read(settings), std::string("two\n\0", 5));
    // Empty text is a valid content and gives an empty file; it is not taken for a failure.
    ASSERT_TRUE(WriteFileReplacing(settings, ""));
    EXPECT_EQ(Read(settings), "");
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"settings.json"});
}

TEST(SettingsFile, WriteGoesAroundATemporaryNameThatIsAFolder) {
    Folder folder;
    const std::wstring settings = folder.File(L"settings.json");
    const std::wstring usual = folder.File(L"settings.json.tmp");
    Write(settings, "previous");
    // An empty folder is only in the way and goes.
    ASSERT_TRUE(CreateDirectoryW(usual.c_str(), nullptr));
    ASSERT_TRUE(WriteFileReplacing(settings, "first"));
    EXPECT_EQ(Read(settings), "first");
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"settings.json"});
    // One with content stays, and the next free name carries the text.
    ASSERT_TRUE(CreateDirectoryW(usual.c_str(), nullptr));
    // Windows removes only empty folders, so this one file is enough to keep the folder from being
    // cleared away, and its content must survive the save.
    Write(usual + L"\\mine.txt", "mine");
    ASSERT_TRUE(WriteFileReplacing(settings, "second"));
    EXPECT_EQ(Read(settings), "second");
    EXPECT_EQ(Read(usual + L"\\mine.txt"), "mine");
    // The other temporary name the text went through is gone again, because that file was renamed
    // to settings.json. Only the folder in the way remains beside it.
    EXPECT_EQ(folder.Names(), (std::vector<std::wstring>{L"settings.json", L"settings.json.tmp"}));
}

TEST(SettingsFile, WriteThatCannotCreateAnyTemporaryKeepsTheFile) {
    Folder folder;
    const std::wstring settings = folder.File(L"settings.json");
    Write(settings, "previous");
    // The settings file belongs to the expected list too; the blocked names are added to it one by
    // one below.
    std::vector<std::wstring> names{L"settings.json"};
    // The plain name and the numbers 1 to 8 are the nine names a save tries. With one of them free
    // the write would succeed and the test would show nothing.
    for (const wchar_t* name : {L"settings.json.tmp", L"settings.json.1.tmp", L"settings.json.2.tmp",
                                L"settings.json.3.tmp", L"settings.json.4.tmp", L"settings.json.5.tmp",
                                L"settings.json.6.tmp", L"settings.json.7.tmp", L"settings.json.8.tmp"}) {
        const std::wstring path = folder.File(name);
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        // The content makes the folder stay; an empty one would be removed and its name used.
        Write(path + L"\\x", "x");
        names.push_back(name);
    }
    // The text goes to a temporary file first, so when none can be created the old settings have
    // not been touched yet.
    EXPECT_FALSE(WriteFileReplacing(settings, "next"));
    EXPECT_EQ(Read(settings), "previous");
    // The loop adds ".tmp" before ".1.tmp", while the listing has the digits ahead of the letter,
    // so the expected names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder.Names(), names);
}

// A sharing or lock violation passes by itself. Access denied has several causes and the
// attributes of the target decide: a plain file is probably held and worth another try, while a
// read-only file, a folder or unreadable attributes will give the same answer again. The read-only
// bit counts even when other bits are set with it.
TEST(SettingsFile, OnlyErrorsThatPassAreWorthAnotherReplace) {
    struct Case {
        DWORD error;
        // INVALID_FILE_ATTRIBUTES stands here for a target whose attributes could not be read.
        DWORD attributes;
        bool retriable;
    };
    const Case cases[] = {
        {ERROR_SHARING_VIOLATION, FILE_ATTRIBUTE_NORMAL, true},
        {ERROR_LOCK_VIOLATION, FILE_ATTRIBUTE_ARCHIVE, true},
        // Held open with delete sharing: Windows denies the replace until the handle closes.
        {ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_ARCHIVE, true},
        {ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_READONLY, false},
        {ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, false},
        {ERROR_ACCESS_DENIED, FILE_ATTRIBUTE_DIRECTORY, false},
        {ERROR_ACCESS_DENIED, INVALID_FILE_ATTRIBUTES, false},
        {ERROR_PATH_NOT_FOUND, FILE_ATTRIBUTE_NORMAL, false},
        {ERROR_DISK_FULL, FILE_ATTRIBUTE_NORMAL, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRetriableReplaceError(c.error, c.attributes), c.retriable)
            << "error " << c.error << ", attributes " << c.attributes;
    }
}

TEST(SettingsFile, ReplaceOfAReadOnlySettingsFileFailsForGood) {
    Folder folder;
    const std::wstring settings = folder.File(L"settings.json");
    Write(settings, "previous");
    ASSERT_TRUE(SetFileAttributesW(settings.c_str(), FILE_ATTRIBUTE_READONLY));
    // Whatever this platform answers for a read-only target, it is not taken for a passing hold.
    const WriteOutcome outcome = ReplaceFileWith(settings, "next", ReplaceWait::Never);
    // The attribute is taken off before anything can leave the test: Windows refuses to delete a
    // read-only file, which would then keep the temporary folder from being removed.
    SetFileAttributesW(settings.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (outcome == WriteOutcome::Written) {
        GTEST_SKIP() << "this platform replaces a read-only file (Wine does; Windows denies it)";
    }
    // Failed and not Busy: Busy would tell the caller that a later try may succeed.
    EXPECT_EQ(outcome, WriteOutcome::Failed);
    EXPECT_EQ(Read(settings), "previous");
}

// Another program reading settings.json without sharing its deletion, as indexers and editors do.
KernelHandle HoldWithoutDeleteSharing(const std::wstring& path) {
    // Reading and writing stay shared, so tests can still read the file while it is held. Only
    // replacing it is blocked, since that needs the delete sharing left out here.
    return KernelHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

TEST(SettingsFile, WriteWaitsForAReaderThatLetsGoAndGivesUpOnOneThatDoesNot) {
    Folder folder;
    const std::wstring settings = folder.File(L"settings.json");
    const std::wstring temporary = folder.File(L"settings.json.tmp");
    Write(settings, "previous");

    KernelHandle brief = HoldWithoutDeleteSharing(settings);
    ASSERT_TRUE(brief);
    // The reader holds the file for a fifth of a second from the moment the save has its temporary
    // file: the first replace certainly fails, and the reader is gone well within the retries.
    std::thread reader([&] {
        // The wait has a limit so that the thread still ends, and the join returns, when no
        // temporary file ever shows up.
        WaitUntil([&] { return FileExists(temporary); }, 5s);
        Sleep(200);
        brief.reset();
    });
    // Runs on the test's own thread while the reader holds the file, so success here means that a
    // failed replace was tried again.
    const bool saved = WriteFileReplacing(settings, "next");
    reader.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(Read(settings), "next");
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"settings.json"});

    KernelHandle stubborn = HoldWithoutDeleteSharing(settings);
    ASSERT_TRUE(stubborn);
    // Nobody lets go of this handle during the call, so the retries have to run out by themselves
    // and the save reports false.
    EXPECT_FALSE(WriteFileReplacing(settings, "later"));
    stubborn.reset();
    EXPECT_EQ(Read(settings), "next");
}

TEST(SettingsFile, WriteWithoutWaitingReportsAHeldFileAsBusyAndLandsOnceItIsFree) {
    Folder folder;
    const std::wstring settings = folder.File(L"settings.json");
    Write(settings, "previous");
    KernelHandle reader = HoldWithoutDeleteSharing(settings);
    ASSERT_TRUE(reader);
    // Busy sets a passing hold apart from Failed: the text was not saved, but the same call can
    // succeed later.
    EXPECT_EQ(ReplaceFileWith(settings, "next", ReplaceWait::Never), WriteOutcome::Busy);
    EXPECT_EQ(Read(settings), "previous");
    reader.reset();
    EXPECT_EQ(ReplaceFileWith(settings, "next", ReplaceWait::Never), WriteOutcome::Written);
    EXPECT_EQ(Read(settings), "next");
    // The busy attempt must not leave its temporary file behind either, so a caller may repeat it
    // as often as it likes without filling the folder.
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"settings.json"});
}

TEST(FolderChain, LevelsBelowTheRootInOrder) {
    // A level is a folder that could be made. The root is none, be it a drive, a network share
    // with its server, or either of them behind the long-path prefix, so a path of only a root
    // gives an empty list. Separators stay as written: "C:/a//b" gives "C:/a" and "C:/a//b", with
    // no empty level between the slashes, and a trailing one adds nothing.
    const struct {
        const wchar_t* path;
        std::vector<std::wstring> levels;
    } cases[] = {
        {L"C:\\a\\b", {L"C:\\a", L"C:\\a\\b"}},
        {L"C:\\a\\b\\", {L"C:\\a", L"C:\\a\\b"}},
        {L"C:/a//b", {L"C:/a", L"C:/a//b"}},
        {L"C:\\", {}},
        {L"C:", {}},
        {L"\\\\server\\share", {}},
        {L"\\\\server\\share\\a\\b", {L"\\\\server\\share\\a", L"\\\\server\\share\\a\\b"}},
        {L"\\\\?\\C:\\a", {L"\\\\?\\C:\\a"}},
        {L"\\\\?\\UNC\\server\\share\\a", {L"\\\\?\\UNC\\server\\share\\a"}},
        {L"\\a\\b", {L"\\a", L"\\a\\b"}},
        {L"", {}},
    };
    for (const auto& c : cases) {
        // The path is narrowed character by character for the message only; this works because the
        // paths in the table are plain ASCII.
        EXPECT_EQ(FolderLevels(c.path), c.levels) << std::string(c.path, c.path + wcslen(c.path));
    }
    EXPECT_EQ(ParentFolder(L"C:\\a\\settings.json"), L"C:\\a");
    // A bare file name has no folder part, and the answer is an empty string.
    EXPECT_EQ(ParentFolder(L"settings.json"), L"");
}

TEST(FolderChain, EveryMissingLevelIsMadeAndAFileInTheWayIsReported) {
    Folder folder;
    const std::wstring deep = folder.File(L"one\\two\\three");
    EXPECT_TRUE(MakeFolderChain(deep));
    EXPECT_EQ(GetFileAttributesW(deep.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // A chain that is already there counts as success, so callers need not check for it first.
    EXPECT_TRUE(MakeFolderChain(deep));
    Write(folder.File(L"file"), "x");
    // The level "file" exists but is no folder, so nothing can be made below it. The call must
    // fail without replacing the file.
    EXPECT_FALSE(MakeFolderChain(folder.File(L"file\\below")));
    EXPECT_EQ(Read(folder.File(L"file")), "x");
}

TEST(SettingsFile, WriteIntoAFolderDeletedMeanwhileMakesItAgain) {
    Folder folder;
    const std::wstring data = folder.File(L"deep\\data");
    ASSERT_TRUE(MakeFolderChain(data));
    // Only an empty folder can be removed, so the inner one has to go before the outer one.
    ASSERT_TRUE(RemoveDirectoryW(data.c_str()));
    ASSERT_TRUE(RemoveDirectoryW(folder.File(L"deep").c_str()));
    // Both missing levels are made within the single attempt; making folders is not a wait, so it
    // happens under ReplaceWait::Never as well.
    EXPECT_EQ(ReplaceFileWith(data + L"\\settings.json", "saved", ReplaceWait::Never), WriteOutcome::Written);
    EXPECT_EQ(Read(data + L"\\settings.json"), "saved");
    EXPECT_EQ(FileNames(data), std::vector<std::wstring>{L"settings.json"});
}

TEST(SettingsFile, LeftoverTemporariesOfOurOwnNamesAreRemovedAndNothingElse) {
    Folder folder;
    const std::wstring settings = folder.File(L"settings.json");
    const std::wstring backup = folder.File(L"settings.wpf-backup.json");
    Write(settings, "{}");
    Write(backup, "{}");
    // The first four are names a save may use, for either of the two files. The number 9 lies past
    // the last one tried, 8, and notes.tmp belongs to neither file, so these two must stay.
    for (const wchar_t* name : {L"settings.json.tmp", L"settings.json.3.tmp", L"settings.json.8.tmp",
                                L"settings.wpf-backup.json.tmp", L"settings.json.9.tmp", L"notes.tmp"}) {
        Write(folder.File(name), std::string(4096, 'p'));
    }
    // A folder of one of our names is not ours; a file a writer still holds is left to it.
    ASSERT_TRUE(CreateDirectoryW(folder.File(L"settings.json.1.tmp").c_str(), nullptr));
    Write(folder.File(L"settings.json.2.tmp"), "being written");
    // Opened without sharing, so deleting the file fails for as long as this handle lives. It has
    // to stay open across the clean-up.
    KernelHandle writer(CreateFileW(folder.File(L"settings.json.2.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer);
    RemoveLeftoverTemporaries(settings, backup);
    // Of the ten entries four are gone: the plain temporary of each file and the numbers 3 and 8.
    EXPECT_EQ(folder.Names(),
              (std::vector<std::wstring>{L"notes.tmp", L"settings.json", L"settings.json.1.tmp",
                                         L"settings.json.2.tmp", L"settings.json.9.tmp",
                                         L"settings.wpf-backup.json"}));
}

TEST(SettingsFile, HeldFileRetriesBackOffFromHalfASecondToFiveSeconds) {
    const struct {
        DWORD previous;
        DWORD next;
    } cases[] = {{0, 500},     {1, 500},     {500, 1000},  {1000, 2000}, {2000, 4000},
                 {3000, 5000}, {4000, 5000}, {5000, 5000}, {60000, 5000}};
    for (const auto& c : cases) {
        // The next delay is twice the previous one, at least 500 and at most 5000: 1 would give 2
        // and is raised to 500, 3000 would give 6000 and is cut to 5000. The caller keeps the
        // delay and passes it back in; 0 stands for no try so far.
        EXPECT_EQ(NextHeldFileRetryDelay(c.previous), c.next) << c.previous;
    }
    // From the first try on, the delays reach the longest within a few tries and stay there.
    DWORD delay = 0;
    DWORD waited = 0;
    // Five tries give 500, 1000, 2000, 4000 and 5000 ms, 12.5 seconds in total.
    for (int i = 0; i < 5; ++i) {
        delay = NextHeldFileRetryDelay(delay);
        waited += delay;
    }
    EXPECT_EQ(delay, kHeldFileLongestRetryMs);
    EXPECT_EQ(waited, 500u + 1000 + 2000 + 4000 + 5000);
}
