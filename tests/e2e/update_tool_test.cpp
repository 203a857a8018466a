// The publisher's tool as a program: keygen never replaces a key, sign refuses what the program would
// refuse, and verify judges a manifest and an installer the way the program does.
#include "e2e.h"

#include "TestServer.h"
#include "TestServerPaths.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <string>

using namespace e2e;

namespace {
DWORD RunTool(const std::wstring& arguments, const std::wstring& workingDirectory) {
    Process tool;
    if (!tool.Start(ExeDirectory() + L"\\sorvin-release.exe", arguments, {}, workingDirectory)) {
        return 999;
    }
    if (!tool.WaitForExit(30s)) {
        tool.Kill();
        return 998;
    }
    return tool.ExitCode();
}

std::wstring Quote(const std::wstring& path) {
    return L"\"" + path + L"\"";
}

TEST(ReleaseTool, KeygenWritesANewKeyAndNeverReplacesOne) {
    TempDir temp;
    const std::wstring key = temp.File(L"publisher.key");
    ASSERT_EQ(RunTool(L"keygen " + Quote(key), temp.path()), 0u);
    const auto first = ReadFileBytes(key);
    ASSERT_TRUE(first.has_value());
    EXPECT_NE(first->find("\nd="), std::string::npos);
    EXPECT_NE(first->find("\nxy="), std::string::npos);
    EXPECT_EQ(RunTool(L"keygen " + Quote(key), temp.path()), 1u);
    EXPECT_EQ(ReadFileBytes(key), first);
    EXPECT_EQ(RunTool(L"keygen", temp.path()), 2u);

    // A key the build does not trust signs nothing.
    const std::wstring installer = ExeDirectory() + L"\\update_installer-1.2.0.exe";
    EXPECT_EQ(RunTool(L"sign " + Quote(key) + L" 1.2.0 " + Quote(installer) + L" https://h.example/s.exe",
                      temp.path()),
              1u);
    EXPECT_FALSE(FileExists(temp.File(L"version.json")));
}

TEST(ReleaseTool, SignThenVerifyAsTheProgramWould) {
    if (!test_server::kBuildTrustsTestKey) {
        GTEST_SKIP() << "this build trusts a publisher's key; the test key cannot sign its releases";
    }
    TempDir temp;
    const std::wstring key = test_server::TestKeyPath();
    const std::wstring installer = ExeDirectory() + L"\\update_installer-1.2.0.exe";
    const std::wstring manifest = temp.File(L"version.json");
    EXPECT_EQ(
        RunTool(L"sign " + Quote(key) + L" 1.2.0/../x " + Quote(installer) + L" https://h.example/s.exe",
                temp.path()),
        1u);
    EXPECT_EQ(RunTool(L"sign " + Quote(key) + L" 1.2.0 " + Quote(installer) + L" ftp://h.example/s.exe",
                      temp.path()),
              1u);
    EXPECT_FALSE(FileExists(manifest));

    ASSERT_TRUE(WriteFileBytes(temp.File(L"notes.txt"), "\xEF\xBB\xBF修正\n改善\n"));
    ASSERT_EQ(RunTool(L"sign " + Quote(key) + L" 1.2.0 " + Quote(installer) + L" https://h.example/s.exe @" +
                          Quote(temp.File(L"notes.txt")),
                      temp.path()),
              0u);
    const auto text = ReadFileBytes(manifest);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("\"notes\": \"修正\\n改善\""), std::string::npos) << *text;
    EXPECT_NE(text->find("\"version\": \"1.2.0\""), std::string::npos) << *text;
    EXPECT_EQ(RunTool(L"verify " + Quote(manifest) + L" " + Quote(installer), temp.path()), 0u);

    // Another installer does not match the digest; another version breaks the signature.
    EXPECT_EQ(
        RunTool(L"verify " + Quote(manifest) + L" " + Quote(ExeDirectory() + L"\\sorvin.exe"), temp.path()),
        1u);
    std::string tampered = *text;
    tampered.replace(tampered.find("1.2.0"), 5, "1.2.1");
    ASSERT_TRUE(WriteFileBytes(manifest, tampered));
    EXPECT_EQ(RunTool(L"verify " + Quote(manifest) + L" " + Quote(installer), temp.path()), 1u);
}

TEST(ReleaseTool, SignRefusesAnInstallerOfAnotherVersionAndAPlainHttpUrlWithoutTheFlag) {
    if (!test_server::kBuildTrustsTestKey) {
        GTEST_SKIP() << "this build trusts a publisher's key; the test key cannot sign its releases";
    }
    TempDir temp;
    const std::wstring key = Quote(test_server::TestKeyPath());
    const std::wstring manifest = temp.File(L"version.json");
    const std::wstring older = Quote(ExeDirectory() + L"\\update_installer-1.0.1.exe");
    const std::wstring installer = Quote(ExeDirectory() + L"\\update_installer-1.2.0.exe");
    // Offered as 9.9.9, a 1.0.1 installer would be offered again after every install, for ever.
    EXPECT_EQ(RunTool(L"sign " + key + L" 9.9.9 " + older + L" https://h.example/s.exe", temp.path()), 1u);
    EXPECT_EQ(RunTool(L"sign " + key + L" 1.2.0 " + older + L" https://h.example/s.exe", temp.path()), 1u);
    // No version resource at all: nothing says what it installs.
    EXPECT_EQ(RunTool(L"sign " + key + L" 1.2.0 " + Quote(ExeDirectory() + L"\\update_installer.exe") +
                          L" https://h.example/s.exe",
                      temp.path()),
              1u);
    EXPECT_EQ(RunTool(L"sign " + key + L" 1.2.0 " + installer + L" http://h.example/s.exe", temp.path()), 1u);
    EXPECT_EQ(RunTool(L"sign " + key + L" 1.2.0 " + installer + L" HTTP://h.example/s.exe", temp.path()), 1u);
    EXPECT_FALSE(FileExists(manifest));
    EXPECT_EQ(RunTool(L"sign --allow-http " + key + L" 1.2.0 " + installer + L" http://h.example/s.exe",
                      temp.path()),
              0u);
    EXPECT_TRUE(FileExists(manifest));
    EXPECT_EQ(RunTool(L"verify " + Quote(manifest) + L" " + installer, temp.path()), 0u);

    // A manifest for 1.2.0 with another version's installer under its digest fails verify too.
    ASSERT_EQ(RunTool(L"sign " + key + L" 1.2.0 " + installer + L" https://h.example/s.exe", temp.path()),
              0u);
    const TempDir other;
    const std::wstring copy = other.File(L"s.exe");
    ASSERT_TRUE(CopyFileW((ExeDirectory() + L"\\update_installer-1.0.1.exe").c_str(), copy.c_str(), FALSE));
    auto text = ReadFileBytes(manifest);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(RunTool(L"verify " + Quote(manifest) + L" " + Quote(copy), temp.path()), 1u);
}

TEST(ReleaseTool, KeygenMakesTheKeyFileReadableByItsOwnerAlone) {
    TempDir temp;
    const std::wstring key = temp.File(L"publisher.key");
    ASSERT_EQ(RunTool(L"keygen " + Quote(key), temp.path()), 0u);
    if (test_server::RunningUnderWine()) {
        // Wine keeps no security descriptor here: it turns the DACL into the Unix mode at creation (an entry
        // for the owner goes to the Unix owner and group alike, under the umask) and reads a DACL back from
        // the mode. The mode is what another user of the machine meets: nothing for others.
        test_server::TestServer* server = test_server::SharedServer();
        ASSERT_NE(server, nullptr);
        const std::string mode = server->UnixMode(key);
        EXPECT_TRUE(mode == "600" || mode == "640") << mode;
        return;
    }
    // Its DACL: one entry, the current user's, and nothing inherited from the folder.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(key.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 1u);
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string user(size, '\0');
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
    CloseHandle(token);
    for (WORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_TRUE(EqualSid(&ace->SidStart, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid));
    }
    LocalFree(descriptor);
}
} // namespace
