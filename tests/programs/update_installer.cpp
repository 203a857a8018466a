// Stands in for the real installer in the update tests: records how it was started and ends.
// The record goes to the file named by SORVIN_TEST_INSTALLER_LOG: the module path on the first line,
// the full command line on the second (UTF-8).
#include <windows.h>

#include <string>

namespace {
std::string ToUtf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                            nullptr);
    }
    return out;
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t logPath[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"SORVIN_TEST_INSTALLER_LOG", logPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return 2;
    }
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    const std::string record = ToUtf8(module) + "\n" + ToUtf8(GetCommandLineW()) + "\n";
    // Written under another name and moved into place, so a reader never sees half a record.
    const std::wstring temporary = std::wstring(logPath) + L".tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(temporary.c_str(), logPath, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
