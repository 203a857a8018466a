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

namespace {
// A test instance may carry a tag (SORVIN_TEST_INSTANCE_TAG: up to 32 letters and digits), so that two of
// them run side by side, as two PCs sharing a sync folder do.
std::wstring TestInstanceTag() {
    wchar_t buffer[40] = {};
    const DWORD length = GetEnvironmentVariableW(L"SORVIN_TEST_INSTANCE_TAG", buffer, 40);
    if (length == 0 || length > 32) {
        return {};
    }
    for (DWORD i = 0; i < length; ++i) {
        if (!IsCharAlphaNumericW(buffer[i])) {
            return {};
        }
    }
    return L"_" + std::wstring(buffer, length);
}
} // namespace

std::wstring MakeKernelObjectName(std::wstring_view base) {
    std::wstring name = L"Local\\";
    name += base;
    if (IsTestInstance()) {
        name += L"_test";
        name += TestInstanceTag();
    }
    return name;
}
