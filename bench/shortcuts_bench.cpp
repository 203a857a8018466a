// A shortcut card with 2,000 pins in this process: rebuilding the tiles, loading the icons from the
// posted refresh, and painting one frame while scrolling. Each figure is printed with a baseline
// measured in the same run: the existence checks alone, the shell image factory alone, and the
// frame of an empty card.
#include "BenchSupport.h"
#include "PinFiles.h"
#include "app/AppShell.h"
#include "card/CardWindow.h"
#include "draw/Drawing.h"
#include "e2e.h"
#include "settings/Settings.h"
#include "shortcuts/ShortcutIcons.h"

#include <objbase.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace e2e;

namespace {
constexpr int kPins = 2000;

using bench::GenericIconBitmap;
using bench::MakePins;
using bench::NowMs;
using bench::Stats;
using bench::StatsOf;

void PumpPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Frames while the list scrolls by one wheel notch each, over the first 300 notches.
std::vector<double> ScrollFrames(CardWindow& card) {
    ShortcutPanel& grid = std::get<ShortcutPanel>(card.panel);
    std::vector<double> frames;
    const int step = MulDiv(40, static_cast<int>(card.dpi), 96);
    grid.SetScrollOffset(0);
    UpdateWindow(card.window);
    for (int n = 1; n <= 300 && grid.scrollOffset < grid.MaxScrollOffset(); ++n) {
        grid.SetScrollOffset(n * step);
        const double start = NowMs();
        UpdateWindow(card.window);
        GdiFlush();
        frames.push_back(NowMs() - start);
    }
    return frames;
}

void PrintFrames(const char* name, const Stats& s, const Stats& baseline) {
    printf("%-44s mean %6.2f ms  median %6.2f  p95 %6.2f  max %6.2f  (x%.1f of the empty card's frame)\n",
           name, s.mean, s.median, s.p95, s.max, baseline.mean > 0 ? s.mean / baseline.mean : 0.0);
}
} // namespace

int wmain() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SetAppInstance(GetModuleHandleW(nullptr));
    RegisterCardWindowClass();
    TempDir dir;
    const std::vector<std::wstring> pins = MakePins(dir, kPins);

    CardRecord record;
    record.kind = CardKind::Shortcut;
    record.hasPosition = true;
    record.left = 100;
    record.top = 100;
    record.width = 520;
    record.height = 600;
    CardWindow card;
    card.record = &record;
    if (!card.CreateNativeWindow()) {
        printf("no card window\n");
        return 1;
    }
    ShowWindow(card.window, SW_SHOWNOACTIVATE);
    ShortcutPanel& grid = std::get<ShortcutPanel>(card.panel);
    PumpPending();

    // Baseline frames: the same card without pins.
    std::vector<double> emptyFrames;
    for (int i = 0; i < 200; ++i) {
        InvalidateRect(card.window, nullptr, FALSE);
        const double start = NowMs();
        UpdateWindow(card.window);
        GdiFlush();
        emptyFrames.push_back(NowMs() - start);
    }
    const Stats empty = StatsOf(emptyFrames);

    // Rebuild against the existence checks it contains.
    record.pinnedPaths = pins;
    std::vector<double> rebuilds;
    std::vector<double> checks;
    for (int round = 0; round < 5; ++round) {
        double start = NowMs();
        size_t found = 0;
        for (const std::wstring& p : pins) {
            found += GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
        }
        checks.push_back(NowMs() - start);
        start = NowMs();
        grid.RebuildShortcutItems();
        rebuilds.push_back(NowMs() - start);
        if (found != pins.size()) {
            printf("only %zu of %zu pins exist\n", found, pins.size());
        }
    }
    MSG drop;
    while (PeekMessageW(&drop, card.window, WM_APP_REFRESH_ICONS, WM_APP_REFRESH_ICONS, PM_REMOVE)) {
    }

    // Frames before the icons arrive: every visible tile asks the shell for its generic icon.
    const Stats fallback = StatsOf(ScrollFrames(card));

    // Icon loading from the posted message, against the factory calls alone.
    const int size = MulDiv(48, static_cast<int>(card.dpi), 96);
    double start = NowMs();
    for (const std::wstring& p : pins) {
        ComPtr<IShellItemImageFactory> factory;
        if (SUCCEEDED(SHCreateItemFromParsingName(p.c_str(), nullptr, IID_IShellItemImageFactory,
                                                  factory.put_void()))) {
            HBITMAP image = nullptr;
            if (SUCCEEDED(factory->GetImage(SIZE{size, size}, SIIGBF_ICONONLY, &image))) {
                DeleteObject(image);
            }
        }
    }
    const double factoryOnly = NowMs() - start;
    // The refresh hands the tiles to the icon worker; its deliveries come back as the same message.
    PostMessageW(card.window, WM_APP_REFRESH_ICONS, 0, 0);
    start = NowMs();
    MSG msg;
    while (grid.IconsBusy() ||
           PeekMessageW(&msg, card.window, WM_APP_REFRESH_ICONS, WM_APP_REFRESH_ICONS, PM_NOREMOVE)) {
        while (PeekMessageW(&msg, card.window, WM_APP_REFRESH_ICONS, WM_APP_REFRESH_ICONS, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_POSTMESSAGE);
    }
    const double iconLoad = NowMs() - start;
    int loaded = 0;
    for (const ShortcutItem& item : grid.items) {
        loaded += item.icon ? 1 : 0;
    }

    // Where the factory gives no icons (Wine answers with 1 x 1 bitmaps), the bitmap frames are
    // measured on the generic icons, drawn once into bitmaps of the same kind.
    const bool plantedIcons = loaded == 0;
    if (plantedIcons) {
        for (ShortcutItem& item : grid.items) {
            item.icon = GenericIconBitmap(item.path, size);
            item.iconSize = item.icon ? size : 0;
        }
    }
    const Stats withIcons = StatsOf(ScrollFrames(card));
    // An item found missing when opened keeps its bitmap under a veil until the next rebuild.
    for (ShortcutItem& item : grid.items) {
        item.exists = false;
    }
    const Stats veiled = StatsOf(ScrollFrames(card));
    // Items missing at the rebuild have no bitmap: the generic icon at every paint, then the veil.
    for (ShortcutItem& item : grid.items) {
        item.icon.reset();
        item.iconSize = 0;
    }
    const Stats missing = StatsOf(ScrollFrames(card));

    printf("Shortcut card with %d pins, %d columns, DPI %u\n", kPins, grid.ColumnCount(), card.dpi);
    const Stats rebuild = StatsOf(rebuilds);
    const Stats check = StatsOf(checks);
    printf("%-44s median %7.2f ms  (x%.2f of %.2f ms for the existence checks alone)\n", "rebuild",
           rebuild.median, check.median > 0 ? rebuild.median / check.median : 0.0, check.median);
    printf("%-44s %7.1f ms for %d icons  (x%.2f of %.1f ms for the factory calls alone)\n",
           "icon loading (worker, until settled)", iconLoad, loaded,
           factoryOnly > 0 ? iconLoad / factoryOnly : 0.0, factoryOnly);
    PrintFrames("frame, empty card (baseline)", empty, empty);
    PrintFrames(plantedIcons ? "frame while scrolling, icon bitmaps (generic)"
                             : "frame while scrolling, icon bitmaps",
                withIcons, empty);
    PrintFrames("frame while scrolling, generic icons", fallback, empty);
    PrintFrames("frame while scrolling, bitmaps under the veil", veiled, empty);
    PrintFrames("frame while scrolling, missing, generic icons", missing, empty);
    printf("goal: a frame while scrolling under 8 ms -> %s\n", withIcons.p95 < 8.0 ? "met" : "NOT met");

    card.DestroyCardWindow();
    CancelScheduledSave();
    CoUninitialize();
    return 0;
}
