#include "app/Application.h"

#include "app/AppShell.h"
#include "app/AppWindow.h"
#include "app/CardRegistry.h"
#include "app/LaunchOption.h"
#include "app/SingleInstance.h"
#include "app/Tray.h"
#include "card/CardWindow.h"
#include "memo/LineListView.h"
#include "card/Logo.h"
#include "dialogs/WindowList.h"
#include "draw/Handles.h"
#include "settings/CardRecord.h"
#include "settings/Settings.h"

#include <commctrl.h>
#include <objbase.h>

namespace {
void ServeRequest(RequestEvent request) {
    switch (request) {
    case kActivateEvent:
        ServeActivateRequest();
        break;
    case kShowPickerEvent:
        ShowWindowList();
        break;
    case kExitEvent:
        if (!IsExiting()) {
            ExitApplication();
        }
        break;
    default:
        break;
    }
}

// How long the loop waits for messages alone after a wait on the events failed, so that a wait
// that keeps failing wakes the loop a few times a second instead of spinning it.
constexpr DWORD kFailedWaitPauseMs = 50;

void RunMessageLoop() {
    for (;;) {
        // Read anew each time: the exit closes the events while the queue is still being drained.
        HANDLE handles[kRequestEventCount] = {};
        RequestEvent requests[kRequestEventCount] = {};
        const DWORD count = RequestEventsToWaitOn(handles, requests);
        const DWORD wakeMask = QS_ALLINPUT | QS_TOUCH | QS_POINTER;
        const DWORD result =
            MsgWaitForMultipleObjectsEx(count, handles, INFINITE, wakeMask, MWMO_INPUTAVAILABLE);
        if (result < WAIT_OBJECT_0 + count) {
            ServeRequest(requests[result - WAIT_OBJECT_0]);
        } else if (result == WAIT_FAILED) {
            MsgWaitForMultipleObjectsEx(0, nullptr, kFailedWaitPauseMs, wakeMask, MWMO_INPUTAVAILABLE);
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                return;
            }
            // The window list is modeless; this gives it Tab and Esc.
            HWND dialog = WindowListDialog();
            if (dialog != nullptr && IsDialogMessageW(dialog, &message)) {
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

void StartCards() {
    CardWindow* first = nullptr;
    for (const auto& record : Settings().records) {
        if (CardWindow* card = CreateCardWindow(record.get())) {
            card->ShowNoActivate();
            if (first == nullptr) {
                first = card;
            }
        }
    }
    if (first != nullptr) {
        first->BringToFront();
    }
}
} // namespace

void ServeActivateRequest() {
    CardWindow* choice = nullptr;
    for (const auto& card : CardRegistry()) {
        if (card->window == nullptr || !IsWindowVisible(card->window)) {
            continue;
        }
        if (choice == nullptr || (IsIconic(choice->window) && !IsIconic(card->window))) {
            choice = card.get();
        }
    }
    if (choice != nullptr) {
        choice->BringToFront();
    } else {
        // Nothing to bring forward: the list is the way back to hidden or lost cards.
        ShowWindowList();
    }
}

int RunApplication(HINSTANCE instance) {
    SetAppInstance(instance);
    const LaunchOption option = LaunchOptionFromCommandLine(GetCommandLineW());
    ResolveDataDirectory();

    if (!ClaimFirstInstance(option)) {
        return 0;
    }
    if (option == LaunchOption::Exit) {
        ReleaseFirstInstance();
        return 0;
    }
    CreateRequestEvents();

    LoadSettings();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    LoadAppIcons();
    StartLogo();

    RegisterAppWindowClass();
    RegisterCardWindowClass();
    RegisterLineListClass();
    SetAppWindow(CreateAppWindow());
    RegisterTaskbarCreatedMessage();
    AddTrayIcon();
    StartCards();
    if (option == LaunchOption::ShowWindows) {
        ShowWindowList();
    }
    PostMessageW(AppWindow(), WM_APP_POST_START, 0, 0);

    RunMessageLoop();
    StopLogo();
    // Normally done by the exit already, right after its save.
    ReleaseFirstInstance();
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return 0;
}
