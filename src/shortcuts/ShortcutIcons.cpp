/*
 * Fetches shell icons, converts them to bitmaps that AlphaBlend can draw, and moves them between
 * the card's tiles and its two workers. A refresh takes what is finished, drops bitmaps of another
 * size, then queues generic icons and the tiles' own icons, nearest need first as
 * tiles::IconLoadOrder gives them. Finished icons come back through the Take methods, which match
 * them to tiles by path and size, since tiles and DPI may have changed meanwhile. The conversion
 * functions use no panel state, so they can run on a worker thread, while the panel methods work
 * on the items without a lock.
 */
#include "shortcuts/ShortcutIcons.h"

#include "draw/Drawing.h"
#include "shortcuts/ShortcutPanel.h"

#include <shellapi.h>
#include <shobjidl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// The first pass classifies the whole bitmap, the second rewrites it. A premultiplied colour can't
// exceed its alpha, so a single pixel that breaks this marks all of them as straight.
void PremultiplyIconPixels(std::span<uint32_t> pixels) {
    bool hasAlpha = false;
    bool straight = false;
    for (const uint32_t p : pixels) {
        const uint32_t a = p >> 24;
        hasAlpha = hasAlpha || a != 0;
        straight = straight || (p & 0xFF) > a || ((p >> 8) & 0xFF) > a || ((p >> 16) & 0xFF) > a;
    }
    if (!hasAlpha) {
        // Icons without an alpha channel come back with A = 0 everywhere: they are opaque.
        for (uint32_t& p : pixels) {
            p |= 0xFF000000u;
        }
        return;
    }
    if (!straight) {
        return;
    }
    for (uint32_t& p : pixels) {
        // For 0x80FF0000, alpha is 128 and red 255 * 128 / 255 = 128, which gives 0x80800000. No
        // result exceeds its alpha, so a second call would change nothing.
        const uint32_t a = p >> 24;
        const uint32_t b = (p & 0xFF) * a / 255;
        const uint32_t g = ((p >> 8) & 0xFF) * a / 255;
        const uint32_t r = ((p >> 16) & 0xFF) * a / 255;
        p = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

BitmapHandle ConvertIconBitmap(BitmapHandle source) {
    BITMAP info{};
    if (!source || GetObjectW(source.get(), sizeof(info), &info) == 0 || info.bmWidth < 1 ||
        info.bmHeight == 0) {
        return {};
    }
    const int width = info.bmWidth;
    const int height = std::abs(info.bmHeight);
    // One header serves both for reading the source and for creating the result, so the rows lie
    // in the same order and a plain memcpy is enough; 32-bit rows need no padding.
    BITMAPINFO header = Dib32Info(width, height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    int lines = 0;
    {
        const WindowDc screen(nullptr);
        lines = GetDIBits(screen.get(), source.get(), 0, static_cast<UINT>(height), pixels.data(), &header,
                          DIB_RGB_COLORS);
    }
    source.reset();
    if (lines <= 0) {
        return {};
    }
    PremultiplyIconPixels(pixels);
    void* bits = nullptr;
    BitmapHandle result(CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!result || bits == nullptr) {
        return {};
    }
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
    return result;
}

BitmapHandle LoadShellIcon(const std::wstring& path, int size) {
    ComPtr<IShellItemImageFactory> factory;
    if (FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItemImageFactory,
                                           factory.put_void())) ||
        !factory) {
        return {};
    }
    HBITMAP image = nullptr;
    const HRESULT hr = factory->GetImage(SIZE{size, size}, SIIGBF_ICONONLY, &image);
    factory.reset();
    // Owned before the result is checked, so every return below frees the bitmap.
    BitmapHandle bitmap(image);
    if (FAILED(hr) || !bitmap) {
        return {};
    }
    // The tile draws the icon's first size x size pixels; from a smaller bitmap AlphaBlend draws
    // nothing at all, so such a result counts as no icon and the tile shows the generic one.
    BITMAP info{};
    if (GetObjectW(bitmap.get(), sizeof(info), &info) == 0 || info.bmWidth != size ||
        std::abs(info.bmHeight) != size) {
        return {};
    }
    return ConvertIconBitmap(std::move(bitmap));
}

void DrawFallbackIcon(HDC dc, const std::wstring& path, int x, int y, int size) {
    SHFILEINFOW info{};
    // With SHGFI_USEFILEATTRIBUTES the shell goes by the name and the attribute passed in, so a
    // missing or unreachable path costs no disk or network access. The caller owns the returned
    // icon, hence the handle.
    SHGetFileInfoW(path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                   SHGFI_ICON | SHGFI_USEFILEATTRIBUTES);
    const IconHandle icon(info.hIcon);
    if (icon) {
        DrawIconEx(dc, x, y, icon.get(), size, size, 0, nullptr, DI_NORMAL);
    }
}

namespace {
// The icon edge in pixels: 48 at 96 DPI, 60 at 120, 72 at 144. The sizes stored in items and
// requests are compared with this value.
int IconEdge(UINT dpi) {
    return MulDiv(48, static_cast<int>(dpi), 96);
}
} // namespace

void ShortcutPanel::RefreshShortcutIcons() {
    // Comes before the check for an empty card, because taking also lets the worker post its next
    // message.
    TakeLoadedIcons();
    if (items.empty()) {
        return;
    }
    const int size = IconEdge(host->dpi);
    for (ShortcutItem& item : items) {
        if (item.icon && item.iconSize != size) {
            item.icon.reset();
            item.iconSize = 0;
        }
    }
    QueueGenericIcons();
    QueueMissingIcons();
    if (host->window != nullptr) {
        InvalidateRect(host->window, nullptr, FALSE);
    }
}

// Asks for one icon per type, not per tile: a key enters the set only for a tile without its own
// icon whose type is still unknown, and a second tile with that key is skipped.
void ShortcutPanel::QueueGenericIcons() {
    if (genericInline || host->window == nullptr) {
        return;
    }
    std::vector<IconRequest> order;
    std::unordered_set<std::wstring> keys;
    for (const int i : tiles::IconLoadOrder(CurrentTileLayout())) {
        const ShortcutItem& item = items[static_cast<size_t>(i)];
        if (item.icon || fallbackIcons.Knows(item.path) || !keys.insert(FallbackIconKey(item.path)).second) {
            continue;
        }
        order.push_back(IconRequest{static_cast<size_t>(i), item.path});
    }
    // An empty order still goes to a busy worker, as it replaces the requests that wait there and
    // are no longer wanted.
    if (order.empty() && !genericWorker.Busy()) {
        return;
    }
    askedTypes.insert(keys.begin(), keys.end());
    if (!genericWorker.RequestGeneric(host->window, std::move(order), genericLoader)) {
        // No thread could be started. From now on this method returns at once, and the repaint
        // lets the tiles be drawn without the worker.
        genericInline = true;
        InvalidateRect(host->window, nullptr, FALSE);
    }
}

void ShortcutPanel::TakeGenericIcons() {
    std::vector<LoadedIcon> loaded = genericWorker.Take();
    if (loaded.empty() || host->window == nullptr) {
        return;
    }
    for (LoadedIcon& result : loaded) {
        fallbackIcons.Keep(result.path, std::move(result.generic));
    }
    // The tiles that waited for these are drawn now.
    RECT client{};
    GetClientRect(host->window, &client);
    client.top = tiles::ListTop(static_cast<int>(host->dpi));
    InvalidateRect(host->window, &client, FALSE);
}

// Asks for the icons of existing paths that have neither a bitmap of this size nor an earlier
// answer at it. If the request fails, triedSize is unchanged, so a later refresh asks again.
void ShortcutPanel::QueueMissingIcons() {
    const int size = IconEdge(host->dpi);
    const tiles::TileLayout layout = CurrentTileLayout();
    std::vector<IconRequest> order;
    for (const int i : tiles::IconLoadOrder(layout)) {
        const ShortcutItem& item = items[static_cast<size_t>(i)];
        if (item.exists && item.iconSize != size && item.triedSize != size) {
            order.push_back(IconRequest{static_cast<size_t>(i), item.path});
        }
    }
    // Remembered so that TakeLoadedIcons can tell whether the view has scrolled since this order
    // was made.
    iconOrderFirst = tiles::VisibleTiles(layout).first;
    if (host->window == nullptr || (order.empty() && !iconWorker.Busy())) {
        return;
    }
    iconWorker.Request(host->window, std::move(order), size, iconLoader);
}

void ShortcutPanel::TakeLoadedIcons() {
    std::vector<LoadedIcon> loaded = iconWorker.Take();
    const int size = IconEdge(host->dpi);
    const tiles::TileLayout layout = CurrentTileLayout();
    RECT client{};
    if (host->window != nullptr) {
        GetClientRect(host->window, &client);
    }
    for (LoadedIcon& result : loaded) {
        if (result.size != size) {
            continue; // fetched for a DPI the card has left
        }
        // The index is where the tile was when it was asked for; after a rebuild the path decides.
        size_t index = result.index;
        // A tile that has its answer no longer waits, so when a path has two tiles, the second
        // result goes to the second tile.
        const auto waits = [&](size_t i) {
            const ShortcutItem& item = items[i];
            return item.path == result.path && item.iconSize != size && item.triedSize != size;
        };
        if (index >= items.size() || !waits(index)) {
            index = 0;
            while (index < items.size() && !waits(index)) {
                ++index;
            }
            if (index == items.size()) {
                continue;
            }
        }
        ShortcutItem& item = items[index];
        // Set even when no icon came, or each refresh would ask the shell for it again.
        item.triedSize = size;
        if (!result.icon) {
            continue; // the generic icon stays, as it is drawn already
        }
        item.icon = std::move(result.icon);
        item.iconSize = size;
        RECT tile = tiles::TileRect(layout, static_cast<int>(index));
        RECT shown{};
        if (host->window != nullptr && IntersectRect(&shown, &tile, &client)) {
            InvalidateRect(host->window, &shown, FALSE);
        }
    }
    // Scrolled while icons were still coming: what is now in view comes next.
    if (!items.empty() && iconWorker.Busy() && tiles::VisibleTiles(layout).first != iconOrderFirst) {
        QueueMissingIcons();
    }
}

// Clearing triedSize too makes the shell be asked again for paths that gave no icon before. The
// fetch itself waits for the posted refresh.
void ShortcutPanel::ReloadShortcutIconsForDpi() {
    for (ShortcutItem& item : items) {
        item.icon.reset();
        item.iconSize = 0;
        item.triedSize = 0;
    }
    PostMessageW(host->window, WM_APP_REFRESH_ICONS, 0, 0);
}
