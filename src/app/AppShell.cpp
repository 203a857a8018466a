#include "app/AppShell.h"

#include "settings/Settings.h"

#include <commctrl.h>

#include <cwctype>

namespace {
struct ShellValues {
    HINSTANCE instance = nullptr;
    HICON largeIcon = nullptr;
    HICON smallIcon = nullptr;
    UINT taskbarCreated = 0;
    HWND appWindow = nullptr;
};

ShellValues& Values() {
    static ShellValues values;
    return values;
}
} // namespace

HINSTANCE AppInstance() {
    return Values().instance;
}
void SetAppInstance(HINSTANCE instance) {
    Values().instance = instance;
}

void LoadAppIcons() {
    // Shared process-wide for the whole run: the class icons and the tray use them until exit.
    LoadIconMetric(AppInstance(), MAKEINTRESOURCEW(1), LIM_LARGE, &Values().largeIcon);
    LoadIconMetric(AppInstance(), MAKEINTRESOURCEW(1), LIM_SMALL, &Values().smallIcon);
}

HICON GetAppIcon(bool small) {
    return small ? Values().smallIcon : Values().largeIcon;
}

UINT TaskbarCreatedMessage() {
    return Values().taskbarCreated;
}
void RegisterTaskbarCreatedMessage() {
    Values().taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
}

HWND AppWindow() {
    return Values().appWindow;
}
void SetAppWindow(HWND window) {
    Values().appWindow = window;
}

std::wstring MakeKernelObjectName(std::wstring_view base) {
    std::wstring name = L"Local\\";
    name += base;
    if (IsTestInstance()) {
        name += L"_test";
    }
    return name;
}

std::wstring TrimWhitespace(std::wstring_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(text[begin])) {
        ++begin;
    }
    while (end > begin && std::iswspace(text[end - 1])) {
        --end;
    }
    return std::wstring(text.substr(begin, end - begin));
}
