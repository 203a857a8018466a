// The icons of a shortcut card with 2,000 pins, on the shipped code path in this process: how long
// the card's thread is held at a time while every icon is fetched, what a drop costs afterwards,
// and the scroll frames with the generic icons. Each figure is printed against a baseline from the
// same run: the same fetches made one after another on the card's thread (as one refresh message
// used to make them), the 16-ms frame budget, and the frames drawn from icon bitmaps. One pin in six
// is an icon file with an image of its own; the output says how many real icons the shell's image
// factory gave, and says plainly when it gave none (Wine's returns 1 x 1 bitmaps), as the loading
// figures then time the shell's calls alone.
#include "BenchSupport.h"
#include "PinFiles.h"
#include "app/AppShell.h"
#include "card/CardWindow.h"
#include "draw/Drawing.h"
#include "e2e.h"
#include "settings/Settings.h"
#include "shortcuts/ShortcutIcons.h"

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>
#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {
constexpr int kPins = 2000;
constexpr double kBudgetMs = 16.0;
constexpr double kFrameGoalMs = 8.0;

using bench::GenericIconBitmap;
using bench::MakePins;
using bench::NowMs;
using bench::Stats;
using bench::StatsOf;

std::atomic<int> gShellCalls{0};

// The shipped loader, counted.
BitmapHandle CountedLoad(const std::wstring& path, int size) {
    ++gShellCalls;
    return LoadShellIcon(path, size);
}

bool Settled(CardWindow& card) {
    MSG msg;
    return !std::get<ShortcutPanel>(card.panel).IconsBusy() &&
           !PeekMessageW(&msg, card.window, WM_APP_REFRESH_ICONS, WM_APP_REFRESH_ICONS, PM_NOREMOVE);
}

// The card's message loop until its icons have settled: every message handled (paints included)
// is timed, and every `scrollEveryMs` the list moves one notch and the frame is timed too.
struct LoopFigures {
    double wallMs = 0;
    std::vector<double> handled;
    std::vector<double> frames;
    // The longest holds and what they were: a message number, or 0 for a scroll frame.
    std::vector<std::pair<double, UINT>> longest;
};

void NoteHold(LoopFigures& figures, double took, UINT message) {
    figures.handled.push_back(took);
    figures.longest.emplace_back(took, message);
    std::sort(figures.longest.begin(), figures.longest.end(), std::greater<>());
    if (figures.longest.size() > 3) {
        figures.longest.pop_back();
    }
}

LoopFigures RunUntilSettled(CardWindow& card, double scrollEveryMs) {
    ShortcutPanel& grid = std::get<ShortcutPanel>(card.panel);
    LoopFigures figures;
    const int step = MulDiv(40, static_cast<int>(card.dpi), 96);
    const double start = NowMs();
    double nextScroll = start + scrollEveryMs;
    while (!Settled(card) && NowMs() - start < 120000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            const double begin = NowMs();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            NoteHold(figures, NowMs() - begin, msg.message);
        }
        if (scrollEveryMs > 0 && NowMs() >= nextScroll) {
            const double begin = NowMs();
            grid.SetScrollOffset(grid.scrollOffset + step);
            UpdateWindow(card.window);
            GdiFlush();
            const double took = NowMs() - begin;
            figures.frames.push_back(took);
            NoteHold(figures, took, 0);
            nextScroll = NowMs() + scrollEveryMs;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    figures.wallMs = NowMs() - start;
    return figures;
}

// Frames of two cards at the same scroll offsets, one after the other, so that a busy machine
// slows both alike: the first card's tiles have no bitmaps, the second's have. After each frame of
// the first card, the whole of it is painted again at the same offset: what a scroll step cost
// when it repainted the title bar too.
void PairedFrames(CardWindow& generic, CardWindow& bitmaps, std::vector<double>& genericFrames,
                  std::vector<double>& bitmapFrames, std::vector<double>& wholeCardFrames) {
    ShortcutPanel& a = std::get<ShortcutPanel>(generic.panel);
    ShortcutPanel& b = std::get<ShortcutPanel>(bitmaps.panel);
    const int step = MulDiv(40, static_cast<int>(generic.dpi), 96);
    a.SetScrollOffset(0);
    b.SetScrollOffset(0);
    UpdateWindow(generic.window);
    UpdateWindow(bitmaps.window);
    for (int n = 1; n <= 300 && a.scrollOffset < a.MaxScrollOffset(); ++n) {
        for (int which = 0; which < 2; ++which) {
            CardWindow& card = which == 0 ? generic : bitmaps;
            std::get<ShortcutPanel>(card.panel).SetScrollOffset(n * step);
            const double start = NowMs();
            UpdateWindow(card.window);
            GdiFlush();
            (which == 0 ? genericFrames : bitmapFrames).push_back(NowMs() - start);
            if (which == 0) {
                const double again = NowMs();
                InvalidateRect(card.window, nullptr, FALSE);
                UpdateWindow(card.window);
                GdiFlush();
                wholeCardFrames.push_back(NowMs() - again);
            }
        }
    }
}

// What a frame used to add for the tiles without a bitmap: the shell asked for the generic icon of
// every visible tile, drawn at once, over the same 300 notches.
std::vector<double> UncachedGenericIcons(CardWindow& card) {
    ShortcutPanel& grid = std::get<ShortcutPanel>(card.panel);
    std::vector<double> frames;
    const int step = MulDiv(40, static_cast<int>(card.dpi), 96);
    const int edge = MulDiv(48, static_cast<int>(card.dpi), 96);
    const WindowDc screen(nullptr);
    const MemoryDc dc(CreateCompatibleDC(screen.get()));
    const BitmapHandle target(CreateCompatibleBitmap(screen.get(), 600, 800));
    const SelectedObject selected(dc.get(), target.get());
    for (int n = 1; n <= 300 && n * step < grid.MaxScrollOffset(); ++n) {
        grid.SetScrollOffset(n * step);
        const tiles::TileRange band = tiles::VisibleTiles(grid.CurrentTileLayout());
        const double start = NowMs();
        for (int i = band.first; i <= band.last; ++i) {
            DrawFallbackIcon(dc.get(), grid.items[static_cast<size_t>(i)].path, 0, 0, edge);
        }
        GdiFlush();
        frames.push_back(NowMs() - start);
    }
    return frames;
}

BitmapHandle NoIcon(const std::wstring&, int) {
    return {};
}

bool OpenCard(CardWindow& card, CardRecord& record, const std::vector<std::wstring>& pins) {
    record.kind = CardKind::Shortcut;
    record.hasPosition = true;
    record.left = 100;
    record.top = 100;
    record.width = 520;
    record.height = 600;
    record.pinnedPaths = pins;
    card.record = &record;
    if (!card.CreateNativeWindow()) {
        return false;
    }
    ShowWindow(card.window, SW_SHOWNOACTIVATE);
    return true;
}

const char* Verdict(bool met) {
    return met ? "met" : "NOT met";
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    // --frames: only the scroll frames (a quick comparison of painting changes).
    const bool framesOnly = argc > 1 && std::wstring(argv[1]) == L"--frames";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SetAppInstance(GetModuleHandleW(nullptr));
    RegisterCardWindowClass();
    TempDir dir;
    const std::vector<std::wstring> pins = MakePins(dir, kPins, 0);
    const std::vector<std::wstring> dropped = MakePins(dir, 1, kPins);

    CardRecord record;
    CardWindow card;
    CardRecord bitmapRecord;
    CardWindow bitmapCard;
    if (!OpenCard(card, record, pins) || !OpenCard(bitmapCard, bitmapRecord, pins)) {
        printf("no card window\n");
        return 1;
    }
    ShortcutPanel& grid = std::get<ShortcutPanel>(card.panel);
    grid.iconLoader = framesOnly ? NoIcon : CountedLoad;
    ShortcutPanel& bitmapGrid = std::get<ShortcutPanel>(bitmapCard.panel);
    bitmapGrid.iconLoader = NoIcon;
    const int size = MulDiv(48, static_cast<int>(card.dpi), 96);

    // Baseline: every fetch one after another on this thread, as one refresh used to make them.
    double start = NowMs();
    int sequentialIcons = 0;
    if (!framesOnly) {
        for (const std::wstring& p : pins) {
            sequentialIcons += LoadShellIcon(p, size) ? 1 : 0;
        }
    }
    const double sequential = NowMs() - start;

    // The shipped path: the refresh posted by the card's creation, then the worker's deliveries,
    // with the list scrolled a notch every 50 ms meanwhile.
    gShellCalls = 0;
    const LoopFigures load = RunUntilSettled(card, 50);
    const int firstCalls = gShellCalls.load();
    int withIcon = 0;
    int icoPins = 0;
    int icoWithIcon = 0;
    for (const ShortcutItem& item : grid.items) {
        withIcon += item.icon ? 1 : 0;
        if (bench::IsIcoPin(item.path)) {
            ++icoPins;
            icoWithIcon += item.icon ? 1 : 0;
        }
    }
    // The icon files are real: their own images read back from them.
    int icoChecked = 0;
    int icoOwn = 0;
    for (size_t i = 0; i < pins.size() && icoChecked < 20; ++i) {
        if (bench::IsIcoPin(pins[i])) {
            ++icoChecked;
            icoOwn += bench::FileHasOwnIcon(pins[i], bench::IcoColour(static_cast<int>(i))) ? 1 : 0;
        }
    }
    const Stats handled = StatsOf(load.handled);
    const Stats loadFrames = StatsOf(load.frames);

    // A drop of one new path after that.
    gShellCalls = 0;
    record.pinnedPaths.push_back(dropped.front());
    start = NowMs();
    grid.RebuildShortcutItems();
    const double rebuild = NowMs() - start;
    const LoopFigures afterDrop = RunUntilSettled(card, 0);
    const int dropCalls = gShellCalls.load();

    // Scroll frames: the generic icons (what Wine's tiles show, its factory gives no icons) against
    // the same icons from bitmaps on a second card, frame by frame; and what the former paint spent
    // asking the shell for them tile by tile.
    RunUntilSettled(bitmapCard, 0);
    for (ShortcutItem& item : bitmapGrid.items) {
        item.icon = GenericIconBitmap(item.path, size);
        item.iconSize = item.icon ? size : 0;
    }
    for (ShortcutItem& item : grid.items) {
        item.icon.reset();
        item.iconSize = 0;
    }
    std::vector<double> genericFrames;
    std::vector<double> bitmapFrames;
    std::vector<double> wholeCardFrames;
    PairedFrames(card, bitmapCard, genericFrames, bitmapFrames, wholeCardFrames);
    const Stats generic = StatsOf(genericFrames);
    const Stats bitmaps = StatsOf(bitmapFrames);
    const Stats wholeCard = StatsOf(wholeCardFrames);
    const Stats uncached = StatsOf(UncachedGenericIcons(card));

    printf("Shortcut card with %d pins, %d columns, DPI %u; the shell's image factory gave %d of %d icons, "
           "%d of "
           "the %d icon files with images of their own\n",
           kPins, grid.ColumnCount(), card.dpi, withIcon, kPins, icoWithIcon, icoPins);
    printf(
        "  (the icon files are real: ExtractIconExW reads its own image from %d of the first %d of them)\n",
        icoOwn, icoChecked);
    if (withIcon == 0) {
        printf("  NO REAL ICON LOADED: this shell's image factory gives no icon for any file (Wine's returns "
               "1 x 1\n"
               "  bitmaps). The loading figures below time the shipped path making every shell call and "
               "getting\n"
               "  nothing back, so the tiles keep their generic icons; they say nothing of decoding real "
               "icons.\n");
    }
    printf("%-52s %8.1f ms  (%d icons)\n", "baseline: all fetches in a row on the card's thread", sequential,
           sequentialIcons);
    printf("%-52s %8.2f ms  (x%.2f of the 16-ms budget; x%.4f of the baseline)\n",
           "longest hold of the card's thread while loading", handled.max, handled.max / kBudgetMs,
           sequential > 0 ? handled.max / sequential : 0.0);
    printf("%-52s %8.2f ms  p95 %.2f  median %.2f  (%zu messages and frames)\n", "  every message handled",
           handled.max, handled.p95, handled.median, handled.count);
    for (const auto& [took, message] : load.longest) {
        printf("  %-50s %8.2f ms\n",
               message == 0 ? "a scroll frame" : ("message " + std::to_string(message)).c_str(), took);
    }
    printf("%-52s %8.1f ms  (x%.2f of the baseline; %d shell calls)\n", "until every icon has settled",
           load.wallMs, sequential > 0 ? load.wallMs / sequential : 0.0, firstCalls);
    printf("%-52s p95 %6.2f ms  max %6.2f  (%zu frames)\n", "frame while scrolling during the loading",
           loadFrames.p95, loadFrames.max, loadFrames.count);
    printf("%-52s %8.2f ms rebuild, %.1f ms until settled, %d shell call(s) (x%.4f of the first load's)\n",
           "drop of one path afterwards", rebuild, afterDrop.wallMs, dropCalls,
           firstCalls > 0 ? static_cast<double>(dropCalls) / firstCalls : 0.0);
    printf("%-52s p95 %6.2f ms  median %6.2f  max %6.2f  (x%.2f of the bitmap frames' p95)\n",
           "frame while scrolling, generic icons", generic.p95, generic.median, generic.max,
           bitmaps.p95 > 0 ? generic.p95 / bitmaps.p95 : 0.0);
    printf("%-52s p95 %6.2f ms  median %6.2f  max %6.2f\n", "frame while scrolling, icon bitmaps (baseline)",
           bitmaps.p95, bitmaps.median, bitmaps.max);
    printf("%-52s p95 %6.2f ms  median %6.2f  max %6.2f  (scroll frame p95 x%.2f of it)\n",
           "  the whole card repainted at each offset (baseline)", wholeCard.p95, wholeCard.median,
           wholeCard.max, wholeCard.p95 > 0 ? generic.p95 / wholeCard.p95 : 0.0);
    printf("%-52s p95 %6.2f ms  median %6.2f  (what a frame used to add)\n",
           "  shell asked per visible tile, no cache", uncached.p95, uncached.median);
    printf("goal: the card's thread never held over 16 ms while loading -> %s\n",
           Verdict(handled.max <= kBudgetMs));
    printf("goal: scroll frame p95 with the generic icons under 8 ms -> %s\n",
           Verdict(generic.p95 < kFrameGoalMs));
    printf("goal: a drop asks the shell only about the new path -> %s\n", Verdict(dropCalls == 1));

    card.DestroyCardWindow();
    bitmapCard.DestroyCardWindow();
    CancelScheduledSave();
    CoUninitialize();
    return 0;
}
