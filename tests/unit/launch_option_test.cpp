/*
 * Pins down how a command line becomes a LaunchOption. Single arguments go to ParseLaunchOption,
 * whole command lines to LaunchOptionFromCommandLine, and TrimWhitespace is checked by itself. The
 * tests share no state, so they can run in any order.
 */
#include "app/AppShell.h"
#include "text/Whitespace.h"
#include "app/LaunchOption.h"

#include <gtest/gtest.h>

TEST(LaunchOption, NormalisesCaseAndSurroundingBlanksOnly) {
    const struct {
        const wchar_t* argument;
        LaunchOption expected;
    } cases[] = {
        {L"--show-windows", LaunchOption::ShowWindows},
        {L"  --SHOW-WINDOWS\t", LaunchOption::ShowWindows},
        {L"--Exit-App", LaunchOption::Exit},
        {L" --exit-app ", LaunchOption::Exit},
        {L"--exit-app=1", LaunchOption::None},
        {L"/exit-app", LaunchOption::None},
        {L"-- exit-app", LaunchOption::None},
        {L"", LaunchOption::None},
        {L"   ", LaunchOption::None},
        {L"anything", LaunchOption::None},
    };
    for (const auto& c : cases) {
        // The brackets show where the argument begins and ends, so blanks at its ends can be seen
        // in a failure.
        EXPECT_EQ(ParseLaunchOption(c.argument), c.expected)
            << "argument: [" << testing::PrintToString(std::wstring(c.argument)) << "]";
    }
}

TEST(LaunchOption, OnlyTheSecondCommandLineElementCounts) {
    EXPECT_EQ(LaunchOptionFromCommandLine(L"sorvin.exe"), LaunchOption::None);
    // The quotes keep the path with its space in one element, which leaves --exit-app as the
    // second.
    EXPECT_EQ(LaunchOptionFromCommandLine(L"\"C:\\Program Files\\Sorvin\\sorvin.exe\" --exit-app"),
              LaunchOption::Exit);
    EXPECT_EQ(LaunchOptionFromCommandLine(L"sorvin.exe --exit-app --show-windows"), LaunchOption::Exit);
    // Here "other" takes the second place, so the option in third place has no effect.
    EXPECT_EQ(LaunchOptionFromCommandLine(L"sorvin.exe other --exit-app"), LaunchOption::None);
    EXPECT_EQ(LaunchOptionFromCommandLine(L"sorvin.exe \"  --SHOW-windows \""), LaunchOption::ShowWindows);
}

TEST(TrimWhitespace, RemovesBlanksAtBothEndsOnly) {
    EXPECT_EQ(TrimWhitespace(L"  a b \t\r\n"), L"a b");
    EXPECT_EQ(TrimWhitespace(L" \t \n"), L"");
    EXPECT_EQ(TrimWhitespace(L""), L"");
    EXPECT_EQ(TrimWhitespace(L"x"), L"x");
}
