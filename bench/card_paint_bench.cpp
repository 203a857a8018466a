// The cost of painting one card (off-screen bitmap, one BitBlt) and of a hover change over the title-bar
// buttons, in process through the real card window code, against a window whose paint is one FillRect,
// measured in the same run. Prints medians and ratios.
//   wine build/mingw/card_paint_bench.exe [iterations]
#include "app/AppShell.h"
#include "app/CardRegistry.h"
#include "card/CardWindow.h"
#include "memo/LineListView.h"
#include "card/Logo.h"
#include "face/TitleBar.h"
#include "draw/Drawing.h"
#include "draw/Handles.h"
#include "e2e.h"
#include "settings/Settings.h"

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace e2e;

namespace {
double NowUs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return counter.QuadPart * 1e6 / frequency.QuadPart;
}

// Median over rounds of the mean time of one call, in microseconds.
double MedianUs(int rounds, int iterations, const std::function<void()>& body) {
    std::vector<double> means;
    for (int r = 0; r < rounds; ++r) {
        const double start = NowUs();
        for (int i = 0; i < iterations; ++i) {
            body();
        }
        means.push_back((NowUs() - start) / iterations);
    }
    std::sort(means.begin(), means.end());
    return means[means.size() / 2];
}

void Repaint(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The baseline: a window of the same size whose paint fills its update region once.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        FillRectOpaque(dc, ps.rcPaint, RGB(51, 50, 88));
        EndPaint(window, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND) {
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreatePlainWindow(int x, int y, int width, int height) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SorvinBenchPlain";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"plain", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr,
                           nullptr, wc.hInstance, nullptr);
}

std::unique_ptr<CardRecord> BenchRecord(CardKind kind, const wchar_t* preset, double left) {
    auto record = std::make_unique<CardRecord>();
    record->windowId = L"bench";
    record->windowTitle = L"ベンチマーク用カード — painting";
    record->colorPresetId = preset;
    record->kind = kind;
    record->hasPosition = true;
    record->left = left;
    record->top = 40;
    record->width = 520;
    record->height = 600;
    if (kind == CardKind::Text) {
        for (int i = 0; i < 200; ++i) {
            record->textContent.Edit() +=
                L"line " + std::to_wstring(i) + L" of the memo, long enough to matter\r\n";
        }
    } else {
        record->pinnedPaths = {L"C:\\windows", L"C:\\windows\\notepad.exe", L"C:\\windows\\system32",
                               L"C:\\nowhere\\missing.txt"};
    }
    return record;
}

void PumpPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int iterations = argc > 1 ? std::max(1, _wtoi(argv[1])) : 300;
    const int rounds = 7;
    // A test instance on a scratch folder, so nothing here can touch real settings.
    TempDir temp;
    SetEnvironmentVariableW(L"SORVIN_DATA_DIR", temp.path().c_str());
    ResolveDataDirectory();
    SetAppInstance(GetModuleHandleW(nullptr));
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    LoadAppIcons();
    StartLogo();
    RegisterCardWindowClass();
    RegisterLineListClass();
    printf("logo: %s\n", LogoAspect() > 0 ? "decoded from the resource" : "none");

    auto shortcutRecord = BenchRecord(CardKind::Shortcut, L"sorvin", 20);
    auto textRecord = BenchRecord(CardKind::Text, L"wine", 560);
    CardWindow* shortcut = CreateCardWindow(shortcutRecord.get());
    CardWindow* text = CreateCardWindow(textRecord.get());
    if (shortcut == nullptr || text == nullptr) {
        printf("could not create the card windows\n");
        return 1;
    }
    shortcut->ShowNoActivate();
    text->ShowNoActivate();
    const HWND plain = CreatePlainWindow(1100, 40, 520, 600);
    // Icons load from a posted message; let them arrive before measuring.
    for (int i = 0; i < 50; ++i) {
        PumpPending();
        Sleep(10);
    }
    PumpPending();

    const double plainUs = MedianUs(rounds, iterations, [&] { Repaint(plain); });
    const double shortcutUs = MedianUs(rounds, iterations, [&] { Repaint(shortcut->window); });
    const double textUs = MedianUs(rounds, iterations, [&] { Repaint(text->window); });

    // A hover change: the pointer moves between buttons 1 and 2, each move re-paints the card.
    const RECT b1 = shortcut->TitleBarButtonRect(1);
    const RECT b2 = shortcut->TitleBarButtonRect(2);
    bool toggle = false;
    const double hoverUs = MedianUs(rounds, iterations, [&] {
        const RECT& b = toggle ? b1 : b2;
        toggle = !toggle;
        SendMessageW(shortcut->window, WM_MOUSEMOVE, 0, MAKELPARAM(b.left + 5, b.top + 5));
        UpdateWindow(shortcut->window);
    });
    // The repaint a hover change asks for, without the message.
    const double buttonsUs = MedianUs(rounds, iterations, [&] {
        InvalidateRect(shortcut->window, &b1, FALSE);
        InvalidateRect(shortcut->window, &b2, FALSE);
        UpdateWindow(shortcut->window);
    });
    // A move that changes nothing: the hit test alone.
    const double stillUs = MedianUs(rounds, iterations, [&] {
        SendMessageW(shortcut->window, WM_MOUSEMOVE, 0, MAKELPARAM(b1.left + 6, b1.top + 6));
        UpdateWindow(shortcut->window);
    });

    // The pieces of one paint, into a bitmap of the card's size.
    const WindowDc screen(nullptr);
    const MemoryDc memory(CreateCompatibleDC(screen.get()));
    const double bitmapUs = MedianUs(rounds, iterations, [&] {
        const BitmapHandle bitmap(CreateCompatibleBitmap(screen.get(), 520, 600));
        const SelectedObject selected(memory.get(), bitmap.get());
        BitBlt(screen.get(), 0, 0, 1, 1, memory.get(), 0, 0, SRCCOPY);
    });
    const BitmapHandle target(CreateCompatibleBitmap(screen.get(), 520, 600));
    const SelectedObject selected(memory.get(), target.get());
    const RECT logo = LogoRectFor(96, LogoAspect());
    const double logoUs = MedianUs(rounds, iterations, [&] { DrawLogo(memory.get(), logo); });
    const double tilesUs = MedianUs(rounds, iterations, [&] {
        std::get<ShortcutPanel>(shortcut->panel).PaintShortcutList(memory.get());
    });

    printf("iterations: %d x %d rounds (median of the round means)\n", iterations, rounds);
    printf("plain window, one FillRect   : %8.1f us\n", plainUs);
    printf("shortcut card (4 tiles)      : %8.1f us   %.2fx the plain window\n", shortcutUs,
           shortcutUs / plainUs);
    printf("text card (title, filter row): %8.1f us   %.2fx the plain window\n", textUs, textUs / plainUs);
    printf("hover change between buttons : %8.1f us   %.2fx the shortcut card's paint\n", hoverUs,
           hoverUs / shortcutUs);
    printf("  of which: repaint of 2 buttons: %5.1f us\n", buttonsUs);
    printf("mouse move, same button      : %8.1f us\n", stillUs);
    printf("  of which: bitmap + BitBlt  : %8.1f us\n", bitmapUs);
    printf("  of which: GDI+ logo        : %8.1f us\n", logoUs);
    printf("  of which: shortcut tiles   : %8.1f us\n", tilesUs);

    DestroyWindow(plain);
    StopLogo();
    return 0;
}
