/*
 * Turns the command line into a launch option: the first argument after the program name is
 * trimmed, lower-cased and matched, and anything unrecognised gives None.
 */
#include "app/LaunchOption.h"

#include "text/Whitespace.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

LaunchOption ParseLaunchOption(std::wstring_view argument) {
    std::wstring text = TrimWhitespace(argument);
    if (!text.empty()) {
        std::wstring lowered(text.size(), L'\0');
        const int length = static_cast<int>(text.size());
        // The explicit length leaves the terminator out of the count. If the mapping fails, the
        // trimmed text is compared in its original case.
        if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.c_str(), length, lowered.data(),
                          length, nullptr, nullptr, 0) == length) {
            text = std::move(lowered);
        }
    }
    if (text == L"--show-windows") {
        return LaunchOption::ShowWindows;
    }
    if (text == L"--exit-app") {
        return LaunchOption::Exit;
    }
    return LaunchOption::None;
}

LaunchOption LaunchOptionFromCommandLine(const wchar_t* commandLine) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    if (arguments == nullptr) {
        return LaunchOption::None;
    }
    // Copied before LocalFree releases the argument strings. For "app.exe --EXIT-APP" count is 2
    // and the result is Exit.
    std::wstring second = count >= 2 ? std::wstring(arguments[1]) : std::wstring();
    const bool enough = count >= 2;
    LocalFree(arguments);
    return enough ? ParseLaunchOption(second) : LaunchOption::None;
}
