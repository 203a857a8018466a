#pragma once
// The program's own module, set once at start-up: it owns the window classes, the dialog templates and
// the resources, among them the icon every window of the program shows.
#include <windows.h>

HINSTANCE AppInstance();
void SetAppInstance(HINSTANCE instance);
// Icon resource 1 at the sizes LoadIconMetric picks; the tray uses the small one.
void LoadAppIcons();
HICON GetAppIcon(bool small);
