#include "draw/ProgramModule.h"

#include <commctrl.h>

namespace {
struct ModuleValues {
    HINSTANCE instance = nullptr;
    HICON largeIcon = nullptr;
    HICON smallIcon = nullptr;
};

ModuleValues& Values() {
    static ModuleValues values;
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
