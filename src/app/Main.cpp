#include "app/Application.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // The command line is read through GetCommandLineW, so the parameters here are not used.
    return RunApplication(instance);
}
