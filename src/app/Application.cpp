/*
 * Takes the process from the instance decision through start-up into the message loop. The hidden
 * application window is the hub: it is created before the parts that post to it are given its
 * handle, and before the first cards are made. A later start's request travels through that window
 * to ServeRequest, which brings up a card or the window list, or exits. An exit request normally
 * ends inside ExitApplication, which terminates the process, so the cleanup after the loop runs
 * only when the loop itself ends.
 */
#include "app/Application.h"

#include "app/AppSearch.h"
#include "app/AppShell.h"
#include "app/AppWindow.h"
#include "app/CardMaking.h"
#include "app/CardRegistry.h"
#include "app/HeldSettings.h"
#include "app/LaunchOption.h"
#include "app/SingleInstance.h"
#include "app/Tray.h"
#include "card/CardWindow.h"
#include "memo/LineListView.h"
#include "card/Logo.h"
#include "dialogs/SaveNoticeBox.h"
#include "dialogs/WindowList.h"
#include "draw/Handles.h"
#include "settings/CardRecord.h"
#include "settings/Settings.h"
#include "update/Updater.h"

#include <commctrl.h>
#include <objbase.h>

namespace {
void RunMessageLoop() {
    MSG message;
    // Requests arrive as posted messages of the application window (see StartServingRequests), so
    // this loop, like every modal one, serves them without waiting on anything else.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // The window list is modeless; this gives it Tab and Esc.
        HWND dialog = WindowListDialog();
        // A nonzero result means the dialog has already handled the message; dispatching it as
        // well would process it twice.
        if (dialog != nullptr && IsDialogMessageW(dialog, &message)) {
            continue;
        }
        HWND notice = SaveNoticeDialog();
        if (notice != nullptr && IsDialogMessageW(notice, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The making queue copies these raw pointers, so the local vector may go, but the records they
// point to must stay.
void StartCards() {
    std::vector<CardRecord*> records;
    records.reserve(Settings().records.size());
    for (const auto& record : Settings().records) {
        records.push_back(record.get());
    }
    MakeCardsInSteps(AppWindow(), records);
}

void ServeRequest(RequestEvent request) {
    switch (request) {
    case kActivateEvent:
        ServeActivateRequest();
        AcknowledgeRequest();
        break;
    case kShowPickerEvent:
        ShowWindowList();
        AcknowledgeRequest();
        break;
    case kExitEvent:
        ExitApplication();
        break;
    default:
        break;
    }
}
} // namespace

void ServeActivateRequest() {
    CardWindow* choice = nullptr;
    for (const auto& card : CardRegistry()) {
        if (card->window == nullptr || !IsWindowVisible(card->window)) {
            continue;
        }
        // The first visible card that is not minimized wins, else the first minimized one. With A
        // and B minimized and C and D open, A is taken, B does not replace it, C does, and D no
        // longer can.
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
    // This start holds the claim itself, so no running instance is left to end, and it leaves
    // before settings or windows are touched.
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
    SetAppWindow(CreateAppWindow([](WPARAM request) { ServeRequest(static_cast<RequestEvent>(request)); }));
    StartServingRequests(AppWindow(), WM_APP_REQUEST);
    StartSearch(AppWindow());
    ReportSaveNoticesTo(AppWindow(), WM_APP_SAVE_NOTICE);
    ReportUpdatesTo(AppWindow());
    RegisterTaskbarCreatedMessage();
    StartCards();
    if (option == LaunchOption::ShowWindows) {
        ShowWindowList();
    }
    ArmHeldSettingsRetry(AppWindow());
    SetTimer(AppWindow(), kPostStartTimerId, USER_TIMER_MINIMUM, nullptr);

    RunMessageLoop();
    StopLogo();
    // Normally done by the exit already, right after its save.
    ReleaseFirstInstance();
    // S_FALSE also counts as success and needs its matching call; a failed initialization must not
    // be balanced.
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return 0;
}
