#include "shortcuts/ShortcutIcons.h"

#include "draw/Drawing.h"
#include "shortcuts/ShortcutPanel.h"

#include <shellapi.h>
#include <shobjidl.h>

#include <cstdlib>
#include <cstring>
#include <vector>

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
    SHGetFileInfoW(path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                   SHGFI_ICON | SHGFI_USEFILEATTRIBUTES);
    const IconHandle icon(info.hIcon);
    if (icon) {
        DrawIconEx(dc, x, y, icon.get(), size, size, 0, nullptr, DI_NORMAL);
    }
}

void ShortcutPanel::RefreshShortcutIcons(IconLoader load) {
    if (items.empty()) {
        return;
    }
    const int size = MulDiv(48, static_cast<int>(host->dpi), 96);
    bool changed = false;
    for (ShortcutItem& item : items) {
        if (item.icon && item.iconSize == size) {
            continue;
        }
        changed = true;
        item.icon.reset();
        item.iconSize = 0;
        if (!item.exists) {
            continue;
        }
        item.icon = load(item.path, size);
        item.iconSize = item.icon ? size : 0;
    }
    if (changed) {
        InvalidateRect(host->window, nullptr, FALSE);
    }
}

void ShortcutPanel::ReloadShortcutIconsForDpi() {
    for (ShortcutItem& item : items) {
        item.icon.reset();
        item.iconSize = 0;
    }
    PostMessageW(host->window, WM_APP_REFRESH_ICONS, 0, 0);
}
