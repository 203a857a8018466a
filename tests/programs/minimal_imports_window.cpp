// The minimal window with Sorvin's manifest and Sorvin's start-up imports: the loader maps the same
// DLLs as for sorvin.exe, so the benchmark can tell the platform's cost of those from Sorvin's own work.
#include <windows.h>

#include <commctrl.h>
#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>
#include <shellscalingapi.h>
#include <shlwapi.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

// Referenced, never called: one function of each DLL in sorvin.exe's import table.
extern "C" const void* const kSorvinImports[] = {
    reinterpret_cast<const void*>(&RegGetValueW),
    reinterpret_cast<const void*>(&InitCommonControlsEx),
    reinterpret_cast<const void*>(&DwmSetWindowAttribute),
    reinterpret_cast<const void*>(&Gdiplus::DllExports::GdipDisposeImage),
    reinterpret_cast<const void*>(&AlphaBlend),
    reinterpret_cast<const void*>(&CoInitializeEx),
    reinterpret_cast<const void*>(&GetDpiForMonitor),
    reinterpret_cast<const void*>(&Shell_NotifyIconW),
    reinterpret_cast<const void*>(&SHCreateMemStream),
    reinterpret_cast<const void*>(&CreateSolidBrush),
};

#define wWinMain MinimalWindowMain
#include "minimal_window.cpp"
#undef wWinMain

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    // Keeps the table (and with it the imports) from being dropped as unused.
    const void* volatile keep = kSorvinImports[0];
    (void)keep;
    return MinimalWindowMain(instance, previous, commandLine, show);
}
