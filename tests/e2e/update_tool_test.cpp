// The publisher's tool as a program: keygen never replaces a key, sign refuses what the program would
// refuse, and verify judges a manifest and an installer the way the program does.
#include "e2e.h"

#include "TestServer.h"
#include "TestServerPaths.h"

#include <gtest/gtest.h>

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
    const std::wstring installer = ExeDirectory() + L"\\update_installer.exe";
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
    const std::wstring installer = ExeDirectory() + L"\\update_installer.exe";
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
} // namespace
