// The cost of painting one card (off-screen bitmap, one BitBlt) and of a hover change over the title-bar
// buttons, in process through the real card window code, against a window whose paint is one FillRect.
// Every round times each figure once (the mean of `iterations` calls), in an order that turns with the
// round, so drift on a busy machine reaches all alike; prints min and median over the rounds beside the
// goal: a card's paint, and a hover change (which repaints only the two buttons it affects), each within
// a quarter of a 60 Hz frame.
//   wine build/mingw/card_paint_bench.exe [iterations] [rounds]
#include "BenchSupport.h"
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
// One figure: what it times, once per call.
struct Figure {
    const char* name;
    std::function<void()> body;
    std::vector<double> ms;
};

// Every round times each figure once as the mean of `iterations` calls, the order turning with the round.
void TimeInTurns(std::vector<Figure>& figures, int rounds, int iterations) {
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < figures.size(); ++k) {
            Figure& figure = figures[(k + static_cast<size_t>(round)) % figures.size()];
            const double start = bench::NowMs();
            for (int i = 0; i < iterations; ++i) {
                figure.body();
            }
            figure.ms.push_back((bench::NowMs() - start) / iterations);
        }
    }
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
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 7;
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

    // A hover change: the pointer moves between buttons 1 and 2, each move re-paints the card.
    const RECT b1 = shortcut->TitleBarButtonRect(1);
    const RECT b2 = shortcut->TitleBarButtonRect(2);
    bool toggle = false;
    // The pieces of one paint, into a bitmap of the card's size.
    const WindowDc screen(nullptr);
    const MemoryDc memory(CreateCompatibleDC(screen.get()));
    const BitmapHandle target(CreateCompatibleBitmap(screen.get(), 520, 600));
    const RECT logo = LogoRectFor(96, LogoAspect());
    std::vector<Figure> figures = {
        {"plain window, one FillRect", [&] { Repaint(plain); }, {}},
        {"shortcut card (4 tiles)", [&] { Repaint(shortcut->window); }, {}},
        {"text card (title, filter row)", [&] { Repaint(text->window); }, {}},
        {"hover change between buttons",
         [&] {
             const RECT& b = toggle ? b1 : b2;
             toggle = !toggle;
             SendMessageW(shortcut->window, WM_MOUSEMOVE, 0, MAKELPARAM(b.left + 5, b.top + 5));
             UpdateWindow(shortcut->window);
         },
         {}},
        // The repaint a hover change asks for, without the message.
        {"repaint of 2 buttons",
         [&] {
             InvalidateRect(shortcut->window, &b1, FALSE);
             InvalidateRect(shortcut->window, &b2, FALSE);
             UpdateWindow(shortcut->window);
         },
         {}},
        // A move that changes nothing: the hit test alone.
        {"mouse move, same button",
         [&] {
             SendMessageW(shortcut->window, WM_MOUSEMOVE, 0, MAKELPARAM(b1.left + 6, b1.top + 6));
             UpdateWindow(shortcut->window);
         },
         {}},
        {"bitmap + BitBlt",
         [&] {
             const BitmapHandle bitmap(CreateCompatibleBitmap(screen.get(), 520, 600));
             const SelectedObject selected(memory.get(), bitmap.get());
             BitBlt(screen.get(), 0, 0, 1, 1, memory.get(), 0, 0, SRCCOPY);
         },
         {}},
        {"logo",
         [&] {
             const SelectedObject selected(memory.get(), target.get());
             DrawLogo(memory.get(), logo);
         },
         {}},
        {"shortcut tiles",
         [&] {
             const SelectedObject selected(memory.get(), target.get());
             std::get<ShortcutPanel>(shortcut->panel).PaintShortcutList(memory.get());
         },
         {}},
    };
    TimeInTurns(figures, rounds, iterations);
    std::vector<bench::Stats> stats;
    for (const Figure& figure : figures) {
        stats.push_back(bench::StatsOf(figure.ms));
    }

    printf("iterations: %d a round, %d rounds in turn (min / median of the round means)\n", iterations,
           rounds);
    constexpr double kPaintBudgetMs = 16.7 / 4;
    bench::PrintAgainstBudget(figures[1].name, stats[1], stats[0], kPaintBudgetMs);
    bench::PrintAgainstBudget(figures[2].name, stats[2], stats[0], kPaintBudgetMs);
    printf("  against the shortcut card's full paint:\n");
    bench::PrintAgainstBudget(figures[3].name, stats[3], stats[1], kPaintBudgetMs);
    printf("  the pieces, for scale against the plain window:\n");
    for (size_t k = 4; k < figures.size(); ++k) {
        printf("    %-32s %9.3f / %9.3f ms\n", figures[k].name, stats[k].min, stats[k].median);
    }

    DestroyWindow(plain);
    StopLogo();
    return 0;
}
