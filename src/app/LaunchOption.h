#pragma once
#include <string_view>

enum class LaunchOption { None, ShowWindows, Exit };

// The option an argument selects: trimmed, lower-cased, then compared exactly.
LaunchOption ParseLaunchOption(std::wstring_view argument);
// Only the second element of the split command line counts.
LaunchOption LaunchOptionFromCommandLine(const wchar_t* commandLine);
