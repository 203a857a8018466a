// Installer preparation against the loopback server: reuse by digest, the clean-up of the update folder,
// the digest check, and the size limit on a streamed body.
#include "TestServer.h"
#include "e2e.h"

#include "update/FileDigest.h"
#include "update/Installer.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <string>
#include <vector>

using test_server::SharedServer;
using test_server::TestServer;

using namespace e2e;

namespace {
std::string ReadBytes(const std::wstring& path) {
    return ReadFileBytes(path).value_or(std::string());
}

std::string Sha256Hex(const std::string& bytes) {
    Sha256Digest digest{};
    EXPECT_TRUE(Sha256(bytes, digest));
    return DigestToHex(digest);
}

class UpdateInstaller : public testing::Test {
  protected:
    void SetUp() override {
        server_ = SharedServer();
        ASSERT_NE(server_, nullptr) << "the loopback test server did not start";
        folder_ = root_.File(L"update");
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
    size_t Requests(const std::wstring& path) {
        return server().CountRequests(std::string(path.begin(), path.end()));
    }

  private:
    TestServer* server_ = nullptr;
    TempDir root_;
    std::wstring folder_;
};

TEST_F(UpdateInstaller, DownloadsIntoTheUpdateFolderUnderTheVersionName) {
    const std::string installer = "MZ installer 1.2.0" + std::string(40000, 'i');
    const std::string sha256 = server().Put(L"/installer/a.exe", installer);
    std::wstring path;
    std::wstring errorText = L"(untouched)";
    ASSERT_TRUE(PrepareInstallerIn(folder(), Offer("1.2.0", L"/installer/a.exe", sha256), path, errorText))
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
    ASSERT_TRUE(
        PrepareInstallerIn(folder(), Offer("1.2.0", L"/installer/never.exe", sha256), path, errorText));
    EXPECT_EQ(path, File(L"sorvin-setup-1.2.0.exe"));
    EXPECT_EQ(server().Log().size(), 0u);
}

TEST_F(UpdateInstaller, DamagedCopyIsDownloadedAgainAndReplaced) {
    const std::string installer = "MZ good copy";
    const std::string sha256 = server().Put(L"/installer/b.exe", installer);
    CreateDirectoryW(folder().c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(File(L"sorvin-setup-1.2.0.exe"), "MZ damaged"));
    std::wstring path;
    std::wstring errorText;
    ASSERT_TRUE(PrepareInstallerIn(folder(), Offer("1.2.0", L"/installer/b.exe", sha256), path, errorText));
    EXPECT_EQ(ReadBytes(path), installer);
    EXPECT_EQ(Requests(L"/installer/b.exe"), 1u);
    EXPECT_EQ(FileNames(folder()), std::vector<std::wstring>{L"sorvin-setup-1.2.0.exe"});
}

TEST_F(UpdateInstaller, CleanUpRemovesEveryOtherFileButKeepsFoldersAndTheInstallerInAnyCase) {
    const std::string installer = "MZ 1.2.0 upper-case name";
    const std::string sha256 = Sha256Hex(installer);
    CreateDirectoryW(folder().c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(File(L"SORVIN-SETUP-1.2.0.EXE"), installer));
    ASSERT_TRUE(WriteFileBytes(File(L"sorvin-setup-1.1.0.exe"), "old"));
    ASSERT_TRUE(WriteFileBytes(File(L"sorvin-setup-1.2.0.exe.part"), "stray"));
    ASSERT_TRUE(WriteFileBytes(File(L"notes.txt"), "other"));
    ASSERT_TRUE(CreateDirectoryW(File(L"keep").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(File(L"keep\\inside.txt"), "inside"));

    std::wstring path;
    std::wstring errorText;
    ASSERT_TRUE(
        PrepareInstallerIn(folder(), Offer("1.2.0", L"/installer/never.exe", sha256), path, errorText));
    EXPECT_EQ(FileNames(folder()), (std::vector<std::wstring>{L"SORVIN-SETUP-1.2.0.EXE", L"keep"}));
    EXPECT_TRUE(FileExists(File(L"keep\\inside.txt")));
    EXPECT_EQ(server().Log().size(), 0u);
}

TEST_F(UpdateInstaller, DigestMismatchLeavesNeitherPartFileNorInstaller) {
    server().Put(L"/installer/c.exe", "MZ something else");
    CreateDirectoryW(folder().c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(File(L"sorvin-setup-1.1.0.exe"), "old"));
    std::wstring path = L"(untouched)";
    std::wstring errorText;
    EXPECT_FALSE(PrepareInstallerIn(folder(), Offer("1.2.0", L"/installer/c.exe", std::string(64, 'a')), path,
                                    errorText));
    EXPECT_EQ(errorText, L"ダウンロードしたファイルが更新情報と一致しません。");
    EXPECT_EQ(path, L"(untouched)");
    EXPECT_TRUE(FileNames(folder()).empty());
}

TEST_F(UpdateInstaller, TransferFailureKeepsItsTextAndRemovesThePartFile) {
    std::wstring path;
    std::wstring errorText;
    EXPECT_FALSE(PrepareInstallerIn(folder(), Offer("1.2.0", L"/installer/missing.exe", std::string(64, 'a')),
                                    path, errorText));
    EXPECT_EQ(errorText, L"サーバーの応答が不正です（HTTP 404）。");
    EXPECT_TRUE(FileNames(folder()).empty());

    UpdateManifest badUrl = Offer("1.2.0", L"/x", std::string(64, 'a'));
    badUrl.url = "ftp://127.0.0.1/x";
    EXPECT_FALSE(PrepareInstallerIn(folder(), badUrl, path, errorText));
    EXPECT_EQ(errorText, L"URL が正しくありません。");
    EXPECT_TRUE(FileNames(folder()).empty());
}

TEST_F(UpdateInstaller, NoPlaceForTheDownloadIsReported) {
    // A file where the folder should be: neither the folder nor the temporary file can be made.
    CreateDirectoryW(folder().c_str(), nullptr);
    RemoveDirectoryW(folder().c_str());
    ASSERT_TRUE(WriteFileBytes(folder(), "in the way"));
    std::wstring path;
    std::wstring errorText;
    EXPECT_FALSE(PrepareInstallerIn(folder(), Offer("1.2.0", L"/installer/a.exe", std::string(64, 'a')), path,
                                    errorText));
    EXPECT_EQ(errorText, L"ダウンロード先を作成できませんでした。");
    EXPECT_EQ(server().Log().size(), 0u);
    DeleteFileW(folder().c_str());

    // A version that is no plain version never becomes a path.
    EXPECT_FALSE(PrepareInstallerIn(folder(), Offer("..\\..\\x", L"/installer/a.exe", std::string(64, 'a')),
                                    path, errorText));
    EXPECT_EQ(errorText, L"ダウンロード先を作成できませんでした。");
}

TEST_F(UpdateInstaller, InstallerOfExactly200MiBIsAcceptedAndOneByteMoreIsRefusedWhileStreamed) {
    PROCESS_MEMORY_COUNTERS before{};
    before.cb = sizeof(before);
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before)));

    const unsigned long long limit = 209715200;
    const std::string sha256 = server().PatternDigest(limit);
    ASSERT_EQ(sha256.size(), 64u);
    std::wstring path;
    std::wstring errorText;
    ASSERT_TRUE(PrepareInstallerIn(folder(), Offer("1.2.0", L"/bytes/" + std::to_wstring(limit), sha256),
                                   path, errorText))
        << testing::PrintToString(errorText);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, limit);

    EXPECT_FALSE(PrepareInstallerIn(folder(), Offer("1.3.0", L"/bytes/" + std::to_wstring(limit + 1), sha256),
                                    path, errorText));
    EXPECT_EQ(errorText, L"ファイルが大きすぎます。");
    // The clean-up took the 1.2.0 installer, and the refused download left nothing.
    EXPECT_TRUE(FileNames(folder()).empty());

    PROCESS_MEMORY_COUNTERS after{};
    after.cb = sizeof(after);
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after)));
    // Both bodies went to disk through one small buffer: the peak grew by far less than one body.
    EXPECT_LT(after.PeakWorkingSetSize, before.PeakWorkingSetSize + 32 * 1024 * 1024)
        << "peak working set " << before.PeakWorkingSetSize << " -> " << after.PeakWorkingSetSize;
}
} // namespace
