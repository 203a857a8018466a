#include "app/AppShell.h"

#include "settings/Settings.h"

namespace {
struct ShellValues {
    UINT taskbarCreated = 0;
    HWND appWindow = nullptr;
};

ShellValues& Values() {
    static ShellValues values;
    return values;
}
} // namespace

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
