// Which Run value counts as this program's, what is written there, and the tray and jump list tables.
#include "app/JumpList.h"
#include "app/Tray.h"
#include "dialogs/Startup.h"

#include <gtest/gtest.h>

#include <cwchar>

// A leading quote counts only when a second one closes it; otherwise the trimmed text is returned
// whole, quote included. Text without quotes is not cut at a space, so " --x" stays part of the
// path.
TEST(StartupValue, PathIsBetweenTheFirstTwoQuotesOrTheWholeTrimmedText) {
    EXPECT_EQ(RunValuePath(L"\"C:\\A B\\sorvin.exe\""), L"C:\\A B\\sorvin.exe");
    EXPECT_EQ(RunValuePath(L" \t\"C:\\A B\\sorvin.exe\" --show-windows "), L"C:\\A B\\sorvin.exe");
    EXPECT_EQ(RunValuePath(L"C:\\sorvin.exe --x"), L"C:\\sorvin.exe --x");
    EXPECT_EQ(RunValuePath(L"\"C:\\unterminated.exe"), L"\"C:\\unterminated.exe");
    EXPECT_EQ(RunValuePath(L"\"\""), L"");
    EXPECT_EQ(RunValuePath(L"\""), L"\"");
    EXPECT_EQ(RunValuePath(L"   "), L"");
}

// The comparison ignores case and whatever follows the closing quote. Unquoted arguments become
// part of the path, so the right executable followed by a bare --show-windows still counts as
// elsewhere. An empty string is a value that exists, hence RegisteredElsewhere and not
// NotRegistered.
TEST(StartupValue, StateFollowsThePathAgainstTheRunningExecutable) {
    const std::wstring module = L"C:\\Program Files\\Sorvin\\sorvin.exe";
    struct Case {
        const wchar_t* value; // null: the value could not be read as a string
        StartupState expected;
    };
    const Case cases[] = {
        {nullptr, StartupState::NotRegistered},
        {L"\"C:\\Program Files\\Sorvin\\sorvin.exe\"", StartupState::RegisteredHere},
        {L"  \"C:\\Program Files\\Sorvin\\sorvin.exe\"\t", StartupState::RegisteredHere},
        {L"\"C:\\Program Files\\Sorvin\\sorvin.exe\" --show-windows", StartupState::RegisteredHere},
        {L"c:\\program files\\SORVIN\\Sorvin.EXE", StartupState::RegisteredHere},
        {L"C:\\Program Files\\Sorvin\\sorvin.exe --show-windows", StartupState::RegisteredElsewhere},
        {L"\"D:\\Old\\sorvin.exe\"", StartupState::RegisteredElsewhere},
        {L"\"C:\\Program Files\\Sorvin\\sorvin.exe", StartupState::RegisteredElsewhere},
        {L"", StartupState::RegisteredElsewhere},
    };
    for (const Case& c : cases) {
        // The null case must be turned into nullopt here, because building a std::wstring from a
        // null pointer is undefined.
        const std::optional<std::wstring> value =
            c.value == nullptr ? std::nullopt : std::optional<std::wstring>(c.value);
        EXPECT_EQ(ClassifyStartupValue(value, module), c.expected) << testing::PrintToString(value);
    }
}

TEST(StartupValue, WrittenDataIsTheQuotedPathAlone) {
    EXPECT_EQ(StartupRunData(L"C:\\Program Files\\Sorvin\\sorvin.exe"),
              L"\"C:\\Program Files\\Sorvin\\sorvin.exe\"");
    // What is written must be recognised when it is read back, also for a path with a space in it.
    EXPECT_EQ(ClassifyStartupValue(StartupRunData(L"C:\\x y\\sorvin.exe"), L"C:\\x y\\sorvin.exe"),
              StartupState::RegisteredHere);
}

TEST(StartupValue, ModulePathIsTheExactRunningExecutable) {
    const std::wstring path = ModulePath();
    wchar_t expected[MAX_PATH] = {};
    // A path of MAX_PATH characters or more would be cut in this buffer, so the test program has
    // to run from a shorter one.
    GetModuleFileNameW(nullptr, expected, MAX_PATH);
    EXPECT_EQ(path, expected);
    EXPECT_EQ(path.find(L'\0'), std::wstring::npos);
}

TEST(TrayAndJumpList, TipAndTasks) {
    EXPECT_STREQ(TrayTipText(true), L"Sorvin (test)");
    EXPECT_STREQ(TrayTipText(false), L"Sorvin");
    const auto running = JumpListTasks(true);
    // Fatal on a wrong count, since the lines below index into the list.
    ASSERT_EQ(running.size(), 2u);
    EXPECT_STREQ(running[0].title, L"ウィンドウ一覧");
    EXPECT_STREQ(running[0].arguments, L"--show-windows");
    EXPECT_STREQ(running[0].description, L"ウィンドウ一覧を表示");
    EXPECT_STREQ(running[1].title, L"終了");
    EXPECT_STREQ(running[1].arguments, L"--exit-app");
    EXPECT_STREQ(running[1].description, L"Sorvin を終了");
    // With false only the window list task is left; the exit task is gone.
    const auto ended = JumpListTasks(false);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_STREQ(ended[0].arguments, L"--show-windows");
}
