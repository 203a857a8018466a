// Stands in for another program that holds a file open for a while, as indexers, backup tools,
// virus scanners and editors do: file_holder <path> <none|delete> <milliseconds>. Opens the file
// for reading, sharing nothing or only its deletion, keeps it open that long and ends.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr || count != 4) {
        return 1;
    }
    const DWORD sharing = wcscmp(args[2], L"delete") == 0 ? FILE_SHARE_DELETE : 0;
    const DWORD holdMs = static_cast<DWORD>(_wtoi(args[3]));
    HANDLE file =
        CreateFileW(args[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LocalFree(args);
    if (file == INVALID_HANDLE_VALUE) {
        return 2;
    }
    Sleep(holdMs);
    CloseHandle(file);
    return 0;
}
