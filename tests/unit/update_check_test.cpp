// One update check as the worker runs it, against the loopback server, on a test instance's data folder.
#include "TestServer.h"
#include "e2e.h"

#include "ReleaseManifest.h"
#include "SigningKey.h"
#include "settings/Settings.h"
#include "update/SignedMessage.h"
#include "update/UpdateCheck.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using test_server::Narrow;
using test_server::SharedServer;
using test_server::TestServer;

using namespace e2e;

namespace {
// Shared by two tests, because a bad signature and a signed but unacceptable version must end with
// the same message.
const wchar_t kSignatureFailure[] = L"更新情報の署名を確認できませんでした。安全のため更新を中止しました。";

// Each test gets a new fixture, and with it a new data folder, while the server is shared. The
// folder and the manifest address are handed over through environment variables, which belong to
// the whole process, so two of these tests must not run at once in one process.
class UpdateCheck : public testing::Test {
  protected:
    void SetUp() override {
        server_ = SharedServer();
        ASSERT_NE(server_, nullptr) << "the loopback test server did not start";
        // The server outlives a test, so each test takes its own path, such as
        // /check/1/version.json. Otherwise a manifest put there by an earlier test could answer,
        // and the test that expects a 404 would break.
        static unsigned counter = 0;
        ++counter;
        manifestPath_ = L"/check/" + std::to_wstring(counter) + L"/version.json";
        SetEnvironmentVariableW(L"SORVIN_DATA_DIR", dataDir_.path().c_str());
        SetEnvironmentVariableW(L"SORVIN_UPDATE_URL", server_->Url(manifestPath_).c_str());
        ResolveDataDirectory();
        server_->Log(true);
    }
    // The folder is resolved again after the variables are removed, so that code running later in
    // this process does not go on using this test's folder.
    void TearDown() override {
        SetEnvironmentVariableW(L"SORVIN_DATA_DIR", nullptr);
        SetEnvironmentVariableW(L"SORVIN_UPDATE_URL", nullptr);
        ResolveDataDirectory();
    }

    TestServer& server() { return *server_; }
    void Publish(const std::string& manifest) { server().Put(manifestPath_, manifest); }
    // Runs the check on the calling thread, so the result is complete on return. The same object
    // carries manual in and the outcome out.
    UpdateCheckResult Check(bool manual = true) {
        UpdateCheckResult result;
        result.manual = manual;
        PerformUpdateCheck(result);
        return result;
    }
    const std::wstring& dataDir() const { return dataDir_.path(); }
    const std::wstring& manifestPath() const { return manifestPath_; }

    SigningKey TestKey() {
        SigningKey key;
        const auto pair = test_server::ReadTestKey();
        std::string errorText;
        // EXPECT, because a fatal assertion cannot be used in a function that returns a value. A
        // missing key stops at the first operand and is reported as a failure instead of being
        // dereferenced.
        EXPECT_TRUE(pair && ParseKeyFile("d=" + pair->d + "\nxy=" + pair->xy + "\n", key, errorText));
        return key;
    }

  private:
    TestServer* server_ = nullptr;
    TempDir dataDir_;
    std::wstring manifestPath_;
};

// The version decides first: 1.0.0 is not newer than this build, so a signature that could never
// verify does no harm.
TEST_F(UpdateCheck, SameVersionIsUpToDateWithoutLookingAtTheSignature) {
    Publish("{\"version\": \"1.0.0\", \"notes\": \"n\", \"signature\": \"broken\"}");
    const UpdateCheckResult result = Check();
    EXPECT_EQ(result.status, UpdateCheckStatus::UpToDate);
    EXPECT_EQ(result.version, L"1.0.0");
    EXPECT_EQ(result.notes, L"n");
    EXPECT_TRUE(result.errorText.empty());

    // Without a version there is nothing newer to offer, which counts as up to date and not as a
    // format error.
    Publish("{\"notes\": \"no version\"}");
    EXPECT_EQ(Check().status, UpdateCheckStatus::UpToDate);
}

TEST_F(UpdateCheck, FetchAndFormatFailuresCarryTheirText) {
    // Nothing has been published at this test's path yet, hence the 404.
    UpdateCheckResult result = Check();
    EXPECT_EQ(result.status, UpdateCheckStatus::Failed);
    EXPECT_EQ(result.errorText, L"サーバーの応答が不正です（HTTP 404）。");
    EXPECT_TRUE(result.version.empty());

    // Valid JSON, but an array at the top level where an object is needed.
    Publish("[\"1.2.0\"]");
    result = Check();
    EXPECT_EQ(result.status, UpdateCheckStatus::Failed);
    EXPECT_EQ(result.errorText, L"更新情報（version.json）の形式が正しくありません。");
}

TEST_F(UpdateCheck, NewerVersionWithABadSignatureDownloadsNothing) {
    Publish("{\"version\": \"1.0.1\", \"url\": \"" + Narrow(server().Url(L"/check/setup.exe")) +
            "\", \"sha256\": \"" + std::string(64, 'a') + "\", \"signature\": \"" + std::string(88, 'A') +
            "\"}");
    const UpdateCheckResult result = Check();
    EXPECT_EQ(result.status, UpdateCheckStatus::Failed);
    EXPECT_EQ(result.errorText, kSignatureFailure);
    EXPECT_EQ(result.version, L"1.0.1");
    // No request at all shows that the signature is checked before the installer is fetched, not
    // after.
    EXPECT_EQ(server().CountRequests("/check/setup.exe"), 0u);
}

TEST_F(UpdateCheck, VerifiedNewerVersionLeavesTheInstallerReady) {
    if (!BuildTrustsTestKey()) {
        GTEST_SKIP() << "this build trusts a publisher's key, so the test key cannot sign its manifests";
    }
    const std::string installer = "MZ the 1.2.0 installer";
    // Put returns the hash of what it stored, so the manifest describes exactly the bytes the
    // server will send.
    const std::string sha256 = server().Put(L"/check/setup-1.2.0.exe", installer);
    const std::string url = "http://127.0.0.1:" + std::to_string(server().port()) + "/check/setup-1.2.0.exe";
    std::string manifest;
    std::string errorText;
    ASSERT_TRUE(MakeSignedManifest(TestKey(), BuiltInSigningTag(), "1.2.0", url, sha256, "修正", manifest,
                                   errorText));
    Publish(manifest);
    // Passed as not manual, to see below that the flag comes through the check unchanged.
    UpdateCheckResult result = Check(false);
    ASSERT_EQ(result.status, UpdateCheckStatus::InstallerReady) << testing::PrintToString(result.errorText);
    EXPECT_EQ(result.installerPath, dataDir() + L"\\update\\sorvin-setup-1.2.0.exe");
    EXPECT_EQ(result.version, L"1.2.0");
    EXPECT_EQ(result.notes, L"修正");
    EXPECT_FALSE(result.manual);
    EXPECT_EQ(server().CountRequests("/check/setup-1.2.0.exe"), 1u);

    // The next check finds the installer in place and fetches only the manifest.
    result = Check();
    EXPECT_EQ(result.status, UpdateCheckStatus::InstallerReady);
    // The count is still the one from the first check, so the file on disk was used again.
    EXPECT_EQ(server().CountRequests("/check/setup-1.2.0.exe"), 1u);
}

TEST_F(UpdateCheck, SignedVersionThatIsNoPlainVersionEndsAsSignatureFailure) {
    if (!BuildTrustsTestKey()) {
        GTEST_SKIP() << "this build trusts a publisher's key, so the test key cannot sign its manifests";
    }
    // MakeSignedManifest refuses such a version, so this one is signed by hand.
    const SigningKey key = TestKey();
    // The version becomes part of the installer's file name, so these parent steps would lead out
    // of the update folder. A genuine signature must not be enough to let it through.
    const std::string version = "1.2.0\\..\\..\\..\\evil";
    const std::string sha256(64, 'b');
    P256Signature signature{};
    ASSERT_TRUE(SignMessage(key, BuildSignedMessage(BuiltInSigningTag(), version, sha256), signature));
    Publish(ManifestJson(version, "http://127.0.0.1:1/evil.exe", sha256, EncodeBase64(signature), ""));
    const UpdateCheckResult result = Check();
    EXPECT_EQ(result.status, UpdateCheckStatus::Failed);
    EXPECT_EQ(result.errorText, kSignatureFailure);
    // The update folder must not even have been created; this can be told only because the data
    // folder is new for this test.
    EXPECT_EQ(GetFileAttributesW((dataDir() + L"\\update").c_str()), INVALID_FILE_ATTRIBUTES);
}
} // namespace

namespace {
// A start is dropped while a check is running, so a second request for the manifest proves that
// the first result was disposed of and the updater was free again. The loop keeps trying because
// it cannot see when that happens, and the deadline of 20 seconds turns a stuck updater into a
// failure instead of a hang.
TEST_F(UpdateCheck, ResultWithoutAWindowToReceiveItFreesTheUpdaterForTheNextCheck) {
    // No application window was ever armed in this program, so every result has nowhere to go.
    Publish("{\"version\": \"1.0.0\"}");
    const std::string manifest = Narrow(manifestPath());
    const auto deadline = GetTickCount64() + 20000;
    while (server().CountRequests(manifest) < 2 && GetTickCount64() < deadline) {
        // Dropped while a check runs; starts the next one once the last result was disposed of.
        StartUpdateCheck(false);
        Sleep(20);
    }
    EXPECT_GE(server().CountRequests(manifest), 2u);
}
} // namespace
