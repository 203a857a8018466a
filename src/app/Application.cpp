#include "app/Application.h"

#include "app/AppShell.h"
#include "app/AppWindow.h"
#include "app/CardRegistry.h"
#include "app/LaunchOption.h"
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
enum EventIndex : DWORD { kActivateEvent = 0, kShowPickerEvent = 1, kExitEvent = 2, kEventCount = 3 };

const wchar_t* const kEventNames[kEventCount] = {L"SorvinActivateEvent", L"SorvinShowPickerEvent",
                                                 L"SorvinExitEvent"};

int RunSecondInstance(LaunchOption option) {
    AllowSetForegroundWindow(ASFW_ANY);
    const EventIndex index = option == LaunchOption::ShowWindows ? kShowPickerEvent
                             : option == LaunchOption::Exit      ? kExitEvent
                                                                 : kActivateEvent;
    const KernelHandle event(
        OpenEventW(EVENT_MODIFY_STATE, FALSE, MakeKernelObjectName(kEventNames[index]).c_str()));
    if (event) {
        SetEvent(event.get());
    }
    return 0;
}

void ServeEvent(DWORD index) {
    switch (index) {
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

void RunMessageLoop(const HANDLE (&events)[kEventCount]) {
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjectsEx(
            kEventCount, events, INFINITE, QS_ALLINPUT | QS_TOUCH | QS_POINTER, MWMO_INPUTAVAILABLE);
        // A failed wait only drains the queue and waits again; the events stay in place.
        ServeEvent(result - WAIT_OBJECT_0);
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

    KernelHandle mutex(
        CreateMutexW(nullptr, TRUE, MakeKernelObjectName(L"SorvinSingleInstanceMutex").c_str()));
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        return RunSecondInstance(option);
    }
    if (option == LaunchOption::Exit) {
        return 0;
    }

    KernelHandle eventHandles[kEventCount];
    HANDLE events[kEventCount] = {};
    for (DWORD i = 0; i < kEventCount; ++i) {
        eventHandles[i].reset(
            CreateEventW(nullptr, FALSE, FALSE, MakeKernelObjectName(kEventNames[i]).c_str()));
        events[i] = eventHandles[i].get();
    }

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

    RunMessageLoop(events);
    StopLogo();

    for (KernelHandle& event : eventHandles) {
        event.reset();
    }
    if (mutex) {
        ReleaseMutex(mutex.get());
    }
    mutex.reset();
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return 0;
}
