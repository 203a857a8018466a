// Installer preparation against the loopback server: reuse by digest, the clean-up of the update folder,
// the digest check, and the size limit on a streamed body.
#include "TestServer.h"
#include "e2e.h"

#include "draw/Handles.h"
#include "update/FileDigest.h"
#include "update/Installer.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using test_server::SharedServer;
using test_server::TestServer;

using namespace e2e;

namespace {
// A file that cannot be read gives an empty string. The tests compare the result with non-empty
// installers, so a missing file fails the comparison instead of needing a check of its own.
std::string ReadBytes(const std::wstring& path) {
    return ReadFileBytes(path).value_or(std::string());
}

// Computes the digest in the test itself, for installers that are already on disk and for which no
// digest from Put is at hand. A fatal assertion cannot be used in a function that returns a value,
// so a hashing failure is recorded and the test runs on.
std::string Sha256Hex(const std::string& bytes) {
    Sha256Digest digest{};
    EXPECT_TRUE(Sha256(bytes, digest));
    return DigestToHex(digest);
}

// A link at `link` to the folder `target`: a junction, which any process of the user can make, or under
// Wine a Unix symbolic link, which Wine shows as a reparse point. Empty on success, else why not.
std::wstring MakeFolderLink(const std::wstring& link, const std::wstring& target) {
    if (test_server::RunningUnderWine()) {
        using UnixName = char*(CDECL*)(const wchar_t*);
        // The function exists only in Wine's kernel32, so it must be looked up at run time;
        // linking to it would keep the tests from starting on Windows.
        const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        char* linkName = unixName != nullptr ? unixName(link.c_str()) : nullptr;
        char* targetName = unixName != nullptr ? unixName(target.c_str()) : nullptr;
        if (linkName == nullptr || targetName == nullptr) {
            return L"Wine gives no Unix names for the folders";
        }
        Process ln;
        // Z: is Wine's default drive for the Unix root, so this is /bin/ln. Starting it does not
        // wait for it, which is why the link is polled for afterwards. The quotes keep paths with
        // spaces in one piece.
        const bool made = ln.Start(L"Z:\\bin\\ln",
                                   L"-s \"" + test_server::Widen(targetName) + L"\" \"" +
                                       test_server::Widen(linkName) + L"\"",
                                   {}) &&
                          WaitUntil([&] { return FileExists(link); });
        // Wine allocates these names on the process heap and leaves them to the caller, so
        // HeapFree is the matching release, not free or delete.
        HeapFree(GetProcessHeap(), 0, linkName);
        HeapFree(GetProcessHeap(), 0, targetName);
        if (!made) {
            return L"ln -s did not make the link";
        }
    } else {
        // A junction is a directory that carries reparse data, so an empty directory must exist
        // before the data can be attached.
        if (!CreateDirectoryW(link.c_str(), nullptr)) {
            return L"the junction's folder cannot be made";
        }
        // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
        // FILE_FLAG_OPEN_REPARSE_POINT makes it open the entry itself and not follow a link.
        const KernelHandle folder(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                              nullptr));
        // REPARSE_DATA_BUFFER of a mount point: substitute name "\??\" + target, then an empty print name.
        const std::wstring substitute = L"\\??\\" + target;
        const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
        // 8 bytes of header, 8 for the four name fields, the substitute name, and a terminator for
        // each of the two names. For the target C:\T the substitute name has 8 characters or 16
        // bytes, so the buffer has 36. The vector starts zeroed, which supplies the reserved field
        // and both terminators.
        std::vector<BYTE> buffer(8 + 8 + substituteBytes + 2 * sizeof(wchar_t));
        auto put16 = [&](size_t at, WORD value) { std::memcpy(&buffer[at], &value, sizeof(value)); };
        const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        std::memcpy(&buffer[0], &tag, sizeof(tag));
        // The length leaves out the 8-byte header, so a buffer of 36 bytes gives 28. The file
        // system refuses data whose stated length does not fit the buffer.
        put16(4, static_cast<WORD>(buffer.size() - 8)); // data length
        put16(8, 0);                                    // substitute name offset
        put16(10, substituteBytes);
        // The print name starts after the substitute name's terminator, at 18 in the C:\T example.
        // Offsets count from the start of the names, byte 16 of the buffer, and the lengths leave
        // the terminators out.
        put16(12, static_cast<WORD>(substituteBytes + sizeof(wchar_t))); // print name offset
        put16(14, 0);
        std::memcpy(&buffer[16], substitute.data(), substituteBytes);
        // DeviceIoControl needs this variable for a call without an OVERLAPPED structure, although
        // no output is asked for.
        DWORD returned = 0;
        if (!folder || !DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr)) {
            RemoveDirectoryW(link.c_str());
            return L"FSCTL_SET_REPARSE_POINT failed";
        }
    }
    // Both branches end here, because the test is meaningful only if the system really shows a
    // reparse point. GetFileAttributesW describes the link and not its target.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first comparison a missing link
    // would seem to have the reparse bit.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return L"the link does not show as a reparse point here";
    }
    return std::wstring();
}

// Removes the link itself, never what it points to.
void RemoveFolderLink(const std::wstring& link) {
    // RemoveDirectoryW takes away a junction and leaves the target's content alone. The second
    // call is for a link that can only be removed as a file.
    if (!RemoveDirectoryW(link.c_str())) {
        DeleteFileW(link.c_str());
    }
}

// Every test gets a temporary root, and the update folder is a name below it that SetUp does not
// create: a test makes it, leaves it to the preparation, or puts something else in its place. The
// tests then compare the complete folder listing and the server's log, so a leftover file or an
// unexpected request fails them.
class UpdateInstaller : public testing::Test {
  protected:
    void SetUp() override {
        server_ = SharedServer();
        ASSERT_NE(server_, nullptr) << "the loopback test server did not start";
        folder_ = root_.File(L"update");
        // The server outlives a single test, so this comes before any request of the test. The
        // counts checked later, above all those of zero, are meant for this test alone.
        server_->Log(true);
    }

    TestServer& server() { return *server_; }
    const std::wstring& folder() const { return folder_; }
    std::wstring File(const std::wstring& name) const { return folder_ + L"\\" + name; }

    // A manifest for an installer stored on the server under `path`.
    UpdateManifest Offer(const std::string& version, const std::wstring& path, const std::string& sha256) {
        UpdateManifest manifest;
        manifest.version = version;
        manifest.url = test_server::Narrow(server().Url(path));
        manifest.sha256 = sha256;
        return manifest;
    }
    // One preparation; the installer's handle goes to `held` when given, else it is closed at once.
    static bool Prepare(const std::wstring& updateFolder, const UpdateManifest& manifest, std::wstring& path,
                        std::wstring& errorText, KernelHandle* held = nullptr) {
        KernelHandle file;
        const bool prepared = PrepareInstallerIn(updateFolder, manifest, path, file, errorText);
        // The result and the handle must agree: success always comes with an open file, failure
        // never does. The check has to stand before the move below, which takes the handle out of
        // `file`.
        EXPECT_EQ(prepared, static_cast<bool>(file));
        // Without `held` the handle closes on return, and from then on a later preparation may
        // delete or replace the installer.
        if (held != nullptr) {
            *held = std::move(file);
        }
        return prepared;
    }
    // The path is narrowed character by character, which is right only for ASCII paths such as the
    // ones used here.
    size_t Requests(const std::wstring& path) {
        return server().CountRequests(std::string(path.begin(), path.end()));
    }

  private:
    TestServer* server_ = nullptr;
    TempDir root_;
    std::wstring folder_;
};

// The folder does not exist yet, so the preparation has to make it. The listing with a single name
// shows that the temporary ".part" file was renamed and not copied.
TEST_F(UpdateInstaller, DownloadsIntoTheUpdateFolderUnderTheVersionName) {
    const std::string installer = "MZ installer 1.2.0" + std::string(40000, 'i');
    const std::string sha256 = server().Put(L"/installer/a.exe", installer);
    std::wstring path;
    std::wstring errorText = L"(untouched)";
    ASSERT_TRUE(Prepare(folder(), Offer("1.2.0", L"/installer/a.exe", sha256), path, errorText))
        << testing::PrintToString(errorText);
    EXPECT_EQ(path, File(L"sorvin-setup-1.2.0.exe"));
    EXPECT_EQ(ReadBytes(path), installer);
    EXPECT_EQ(FileNames(folder()), std::vector<std::wstring>{L"sorvin-setup-1.2.0.exe"});
    EXPECT_EQ(errorText, L"(untouched)");
    EXPECT_EQ(Requests(L"/installer/a.exe"), 1u);
}

TEST_F(UpdateInstaller, MatchingCopyIsReusedWithoutARequest) {
    const std::string installer = "MZ ready";
    const std::string sha256 = Sha256Hex(installer);
    CreateDirectoryW(folder().c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(File(L"sorvin-setup-1.2.0.exe"), installer));
    std::wstring path;
    std::wstring errorText;
    // Nothing is stored under never.exe, so a download attempt would fail. Success can therefore
    // only come from the file on disk, whose digest matches the offer.
    ASSERT_TRUE(Prepare(folder(), Offer("1.2.0", L"/installer/never.exe", sha256), path, errorText));
    EXPECT_EQ(path, File(L"sorvin-setup-1.2.0.exe"));
    EXPECT_EQ(server().Log().size(), 0u);
}

TEST_F(UpdateInstaller, DamagedCopyIsDownloadedAgainAndReplaced) {
    const std::string installer = "MZ good copy";
    const std::string sha256 = server().Put(L"/installer/b.exe", installer);
    CreateDirectoryW(folder().c_str(), nullptr);
    // The name is that of the offered version but the content is not, so reuse has to be decided
    // by the digest. Going by the name alone would start a damaged installer.
    ASSERT_TRUE(WriteFileBytes(File(L"sorvin-setup-1.2.0.exe"), "MZ damaged"));
    std::wstring path;
    std::wstring errorText;
    ASSERT_TRUE(Prepare(folder(), Offer("1.2.0", L"/installer/b.exe", sha256), path, errorText));
    EXPECT_EQ(ReadBytes(path), installer);
    EXPECT_EQ(Requests(L"/installer/b.exe"), 1u);
    EXPECT_EQ(FileNames(folder()), std::vector<std::wstring>{L"sorvin-setup-1.2.0.exe"});
}

TEST_F(UpdateInstaller, CleanUpRemovesOnlyOtherInstallersAndTheirDownloadsAndKeepsTheInstallerInAnyCase) {
    const std::string installer = "MZ 1.2.0 upper-case name";
    const std::string sha256 = Sha256Hex(installer);
    CreateDirectoryW(folder().c_str(), nullptr);
    // File names on Windows ignore case, so this is the installer being offered. A clean-up that
    // compared names exactly would delete the very file it is about to return.
    ASSERT_TRUE(WriteFileBytes(File(L"SORVIN-SETUP-1.2.0.EXE"), installer));
    ASSERT_TRUE(WriteFileBytes(File(L"sorvin-setup-1.1.0.exe"), "old"));
    ASSERT_TRUE(WriteFileBytes(File(L"Sorvin-Setup-1.0.9.EXE.part"), "old download"));
    // Even a partial download of the offered version goes, because the finished installer is
    // already there and matches.
    ASSERT_TRUE(WriteFileBytes(File(L"sorvin-setup-1.2.0.exe.part"), "stray"));
    // Not the updater's: someone else's files in the folder stay.
    for (const wchar_t* name : {L"notes.txt", L"sorvin-setup-1.1.0.txt", L"sorvin-setup-1.1.0.exe.bak",
                                L"my-sorvin-setup-1.1.0.exe", L"sorvin.exe"}) {
        ASSERT_TRUE(WriteFileBytes(File(name), "other"));
    }
    ASSERT_TRUE(CreateDirectoryW(File(L"keep").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(File(L"keep\\inside.txt"), "inside"));

    std::wstring path;
    std::wstring errorText;
    ASSERT_TRUE(Prepare(folder(), Offer("1.2.0", L"/installer/never.exe", sha256), path, errorText));
    // The comparison depends on order, and capitals sort before small letters, so "SORVIN-..."
    // comes before "keep". The spelling on disk also shows that the file was kept as it was and
    // not renamed.
    EXPECT_EQ(FileNames(folder()),
              (std::vector<std::wstring>{L"SORVIN-SETUP-1.2.0.EXE", L"keep", L"my-sorvin-setup-1.1.0.exe",
                                         L"notes.txt", L"sorvin-setup-1.1.0.exe.bak",
                                         L"sorvin-setup-1.1.0.txt", L"sorvin.exe"}));
    EXPECT_TRUE(FileExists(File(L"keep\\inside.txt")));
    EXPECT_EQ(server().Log().size(), 0u);
}

TEST_F(UpdateInstaller, PreparedInstallerIsHeldSoNoOtherProgramCanChangeIt) {
    const std::string installer = "MZ held 1.2.0" + std::string(70000, 'h');
    const std::string sha256 = server().Put(L"/installer/held.exe", installer);
    const std::wstring other = File(L"other.exe");
    // The order of the rounds matters. The first downloads the installer and releases it when
    // `held` goes out of scope; the second then finds that copy ready. Both ways of getting the
    // file must end in the same protection.
    for (const bool downloaded : {true, false}) {
        SCOPED_TRACE(downloaded ? "downloaded" : "found ready");
        std::wstring path;
        std::wstring errorText;
        KernelHandle held;
        ASSERT_TRUE(
            Prepare(folder(), Offer("1.2.0", L"/installer/held.exe", sha256), path, errorText, &held));
        ASSERT_TRUE(WriteFileBytes(other, "MZ someone else's program"));
        // Overwriting, replacing, renaming and deleting are tried one by one, because Windows
        // checks them against different sharing rights of the open handle. One right too many
        // would let the file be swapped between the digest check and the start.
        EXPECT_FALSE(CopyFileW(other.c_str(), path.c_str(), FALSE));
        EXPECT_FALSE(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_FALSE(MoveFileExW(path.c_str(), (path + L".moved").c_str(), 0));
        EXPECT_FALSE(DeleteFileW(path.c_str()));
        // This open shares everything itself, so the refusal can only come from the sharing mode
        // of the held handle.
        const KernelHandle writer(CreateFileW(path.c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_FALSE(writer);
        // Readers, among them the program start, still may open it; the handle reads it from the start.
        EXPECT_EQ(ReadBytes(path), installer);
        Sha256Digest digest{};
        // Hashing through the held handle ties the digest to the very file that is locked, with no
        // second lookup by path in between.
        ASSERT_TRUE(HashOpenFile(held.get(), digest));
        EXPECT_EQ(DigestToHex(digest), sha256);
        DeleteFileW(other.c_str());
    }
    // One request for two rounds proves that the second round reused the file.
    EXPECT_EQ(Requests(L"/installer/held.exe"), 1u);
}

TEST_F(UpdateInstaller, HeldInstallerOfAnOpenPromptSurvivesTheCleanUpForAnotherVersion) {
    const std::string first = "MZ 1.2.0";
    const std::string second = "MZ 1.3.0";
    std::wstring path;
    std::wstring errorText;
    KernelHandle prompted;
    ASSERT_TRUE(Prepare(folder(),
                        Offer("1.2.0", L"/installer/p1.exe", server().Put(L"/installer/p1.exe", first)), path,
                        errorText, &prompted));
    std::wstring laterPath;
    // The clean-up for 1.3.0 wants to delete 1.2.0 and cannot, since `prompted` still holds it.
    // That must not make the new preparation fail.
    ASSERT_TRUE(Prepare(folder(),
                        Offer("1.3.0", L"/installer/p2.exe", server().Put(L"/installer/p2.exe", second)),
                        laterPath, errorText));
    EXPECT_EQ(FileNames(folder()),
              (std::vector<std::wstring>{L"sorvin-setup-1.2.0.exe", L"sorvin-setup-1.3.0.exe"}));
    EXPECT_EQ(ReadBytes(path), first);
    // Once nothing refers to it, the next clean-up takes it.
    prompted.reset();
    ASSERT_TRUE(
        Prepare(folder(), Offer("1.3.0", L"/installer/p2.exe", Sha256Hex(second)), laterPath, errorText));
    EXPECT_EQ(FileNames(folder()), std::vector<std::wstring>{L"sorvin-setup-1.3.0.exe"});
}

TEST_F(UpdateInstaller, DigestMismatchLeavesNeitherPartFileNorInstaller) {
    server().Put(L"/installer/c.exe", "MZ something else");
    CreateDirectoryW(folder().c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(File(L"sorvin-setup-1.1.0.exe"), "old"));
    std::wstring path = L"(untouched)";
    std::wstring errorText;
    EXPECT_FALSE(
        Prepare(folder(), Offer("1.2.0", L"/installer/c.exe", std::string(64, 'a')), path, errorText));
    EXPECT_EQ(errorText, L"ダウンロードしたファイルが更新情報と一致しません。");
    EXPECT_EQ(path, L"(untouched)");
    // The 1.1.0 installer is gone too: the clean-up does not depend on the download succeeding.
    EXPECT_TRUE(FileNames(folder()).empty());
}

TEST_F(UpdateInstaller, TransferFailureKeepsItsTextAndRemovesThePartFile) {
    std::wstring path;
    std::wstring errorText;
    EXPECT_FALSE(
        Prepare(folder(), Offer("1.2.0", L"/installer/missing.exe", std::string(64, 'a')), path, errorText));
    // The message of the transfer comes through unchanged, so the user learns the HTTP status and
    // not just that the preparation failed.
    EXPECT_EQ(errorText, L"サーバーの応答が不正です（HTTP 404）。");
    EXPECT_TRUE(FileNames(folder()).empty());

    UpdateManifest badUrl = Offer("1.2.0", L"/x", std::string(64, 'a'));
    // Replacing the URL after Offer gives a transfer that fails before any connection is made. The
    // folder must stay as empty as after a failed answer.
    badUrl.url = "ftp://127.0.0.1/x";
    EXPECT_FALSE(Prepare(folder(), badUrl, path, errorText));
    EXPECT_EQ(errorText, L"URL が正しくありません。");
    EXPECT_TRUE(FileNames(folder()).empty());
}

TEST_F(UpdateInstaller, NoPlaceForTheDownloadIsReported) {
    // A file where the folder should be: neither the folder nor the temporary file can be made.
    CreateDirectoryW(folder().c_str(), nullptr);
    // After this pair there is surely no folder at the path, so the next line can put a plain file
    // under its name.
    RemoveDirectoryW(folder().c_str());
    ASSERT_TRUE(WriteFileBytes(folder(), "in the way"));
    std::wstring path;
    std::wstring errorText;
    EXPECT_FALSE(
        Prepare(folder(), Offer("1.2.0", L"/installer/a.exe", std::string(64, 'a')), path, errorText));
    EXPECT_EQ(errorText, L"ダウンロード先を作成できませんでした。");
    EXPECT_EQ(server().Log().size(), 0u);
    // The obstacle has to go first. Otherwise the next failure could come from it again and would
    // say nothing about the version.
    DeleteFileW(folder().c_str());

    // A version that is no plain version never becomes a path.
    EXPECT_FALSE(
        Prepare(folder(), Offer("..\\..\\x", L"/installer/a.exe", std::string(64, 'a')), path, errorText));
    EXPECT_EQ(errorText, L"ダウンロード先を作成できませんでした。");
}

TEST_F(UpdateInstaller, UpdateFolderThatIsALinkIsRefusedAndItsTargetKeepsItsFiles) {
    const TempDir elsewhere;
    ASSERT_TRUE(WriteFileBytes(elsewhere.File(L"own.txt"), "someone's file"));
    // This name fits the clean-up's pattern. If the preparation followed the link, this file in
    // someone else's folder would be deleted.
    ASSERT_TRUE(WriteFileBytes(elsewhere.File(L"sorvin-setup-0.9.0.exe"), "someone's copy"));
    const std::wstring skipReason = MakeFolderLink(folder(), elsewhere.path());
    if (!skipReason.empty()) {
        GTEST_SKIP() << test_server::Narrow(skipReason);
    }
    const std::string sha256 = server().Put(L"/installer/linked.exe", "MZ linked");
    std::wstring path;
    std::wstring errorText;
    const bool prepared =
        Prepare(folder(), Offer("1.2.0", L"/installer/linked.exe", sha256), path, errorText);
    // The target is listed by its own path, and the link is removed before the fixture's temporary
    // folder goes, so that no later step can reach the target through it.
    const std::vector<std::wstring> targetFiles = FileNames(elsewhere.path());
    RemoveFolderLink(folder());
    EXPECT_FALSE(prepared);
    EXPECT_EQ(errorText, L"ダウンロード先を作成できませんでした。");
    EXPECT_EQ(targetFiles, (std::vector<std::wstring>{L"own.txt", L"sorvin-setup-0.9.0.exe"}));
    // The refusal must come before the transfer, so not a single request may be seen.
    EXPECT_EQ(Requests(L"/installer/linked.exe"), 0u);
}

TEST_F(UpdateInstaller, WithoutADataDirectoryThereIsNoUpdateFolder) {
    // An empty data directory would otherwise make "\\update" in the current drive's root.
    EXPECT_EQ(UpdateFolderFor(L""), L"");
    EXPECT_EQ(UpdateFolderFor(L"C:\\Users\\u\\AppData\\Local\\Sorvin"),
              L"C:\\Users\\u\\AppData\\Local\\Sorvin\\update");
    std::wstring path = L"(untouched)";
    std::wstring errorText;
    // The digest and the URL are well formed, so the empty folder name is the reason for the
    // refusal. The path must stay untouched, as after other failures.
    EXPECT_FALSE(Prepare(L"", Offer("1.2.0", L"/installer/a.exe", std::string(64, 'a')), path, errorText));
    EXPECT_EQ(errorText, L"ダウンロード先を作成できませんでした。");
    EXPECT_EQ(path, L"(untouched)");
    EXPECT_EQ(server().Log().size(), 0u);
}

TEST_F(UpdateInstaller, InstallerOfExactly200MiBIsAcceptedAndOneByteMoreIsRefusedWhileStreamed) {
    PROCESS_MEMORY_COUNTERS before{};
    before.cb = sizeof(before);
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before)));

    const unsigned long long limit = 209715200;
    // The server computes the digest of the same pattern that /bytes/ sends, so the test never has
    // to hold 200 MiB itself, which would spoil the memory measurement below.
    const std::string sha256 = server().PatternDigest(limit);
    ASSERT_EQ(sha256.size(), 64u);
    std::wstring path;
    std::wstring errorText;
    ASSERT_TRUE(
        Prepare(folder(), Offer("1.2.0", L"/bytes/" + std::to_wstring(limit), sha256), path, errorText))
        << testing::PrintToString(errorText);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    // The size comes in two 32-bit halves. Here the high one is 0 and the low one is 209715200.
    EXPECT_EQ((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, limit);

    // The digest belongs to the shorter body and would not match either. The size text shows that
    // the limit ended the transfer before any digest was compared.
    EXPECT_FALSE(
        Prepare(folder(), Offer("1.3.0", L"/bytes/" + std::to_wstring(limit + 1), sha256), path, errorText));
    EXPECT_EQ(errorText, L"ファイルが大きすぎます。");
    // The clean-up took the 1.2.0 installer, and the refused download left nothing.
    EXPECT_TRUE(FileNames(folder()).empty());

    // The peak never falls, so one reading at the end covers both transfers, including memory that
    // was freed in between.
    PROCESS_MEMORY_COUNTERS after{};
    after.cb = sizeof(after);
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after)));
    // Both bodies went to disk through one small buffer: the peak grew by far less than one body.
    EXPECT_LT(after.PeakWorkingSetSize, before.PeakWorkingSetSize + 32 * 1024 * 1024)
        << "peak working set " << before.PeakWorkingSetSize << " -> " << after.PeakWorkingSetSize;
}
} // namespace
