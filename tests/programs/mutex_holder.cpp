// Stands in for a Sorvin that never ends: holds the test instance's single-instance mutex and answers
// no exit request, until it is killed.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Local\\SorvinSingleInstanceMutex_test");
    if (mutex == nullptr) {
        return 1;
    }
    Sleep(INFINITE);
    CloseHandle(mutex);
    return 0;
}
