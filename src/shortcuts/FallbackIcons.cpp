/*
 * Finds generic shell icons and paints them, keeping both the icons and the finished bitmaps.
 * FallbackIconKey reduces a path to a key, under which For and Keep store icons; Draw extends that
 * key with colour and size to look up a bitmap, and renders it on the first use. Rendering and
 * copying share one memory DC, made by the first Draw. Nothing here locks, so one object must not
 * be used by two threads at once.
 */
#include "shortcuts/FallbackIcons.h"

#include "draw/Drawing.h"

#include <shellapi.h>

namespace {
bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Shared keys are empty or start with ".", so the leading "|" keeps a path's own key from ever
// matching one.
std::wstring OwnKey(std::wstring_view path) {
    return L"|" + std::wstring(path);
}
} // namespace

std::wstring FallbackIconKey(std::wstring_view path) {
    if (path.empty() || IsSeparator(path.back())) {
        return OwnKey(path);
    }
    // A colon past the drive letter: a stream, a device, a prefixed or namespace path.
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == L':' && i != 1) {
            return OwnKey(path);
        }
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server and \\server\share have looks of their own; only names below a share share.
        size_t separators = 0;
        // Counts past the two leading separators: \\server\share has one and keeps its own key,
        // \\server\share\a.txt has two and goes on.
        for (size_t i = 2; i < path.size(); ++i) {
            separators += IsSeparator(path[i]) ? 1 : 0;
        }
        if (separators < 2) {
            return OwnKey(path);
        }
    }
    size_t start = path.size();
    while (start > 0 && !IsSeparator(path[start - 1])) {
        --start;
    }
    const std::wstring_view name = path.substr(start);
    if (name.find(L':') != std::wstring_view::npos) {
        return OwnKey(path); // C: or C:name, relative to a drive's current folder
    }
    // Only the last dot counts: "Archive.tar.GZ" ends up with the key ".gz".
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos) {
        return L"";
    }
    const std::wstring_view extension = name.substr(dot + 1);
    if (extension.empty() || extension.find(L' ') != std::wstring_view::npos) {
        return OwnKey(path);
    }
    std::wstring key = L".";
    for (wchar_t c : extension) {
        key += (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }
    return key;
}

IconHandle LoadGenericIcon(const std::wstring& path) {
    SHFILEINFOW info{};
    SHGetFileInfoW(path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                   SHGFI_ICON | SHGFI_USEFILEATTRIBUTES);
    return IconHandle(info.hIcon);
}

// The map keeps ownership and drops no entry, so the returned icon must not be destroyed and lasts
// as long as this object.
HICON FallbackIcons::For(const std::wstring& path) {
    std::wstring key = FallbackIconKey(path);
    const auto found = icons_.find(key);
    if (found != icons_.end()) {
        return found->second.get();
    }
    return icons_.emplace(std::move(key), LoadGenericIcon(path)).first->second.get();
}

void FallbackIcons::Keep(const std::wstring& path, IconHandle icon) {
    icons_.emplace(FallbackIconKey(path), std::move(icon));
}

void FallbackIcons::Draw(HDC dc, const std::wstring& path, int x, int y, int size, COLORREF fill) {
    std::wstring key = FallbackIconKey(path);
    // For a .pdf file on white at size 32 the key is ".pdf|16777215|32".
    key += L'|';
    key += std::to_wstring(fill);
    key += L'|';
    key += std::to_wstring(size);
    auto found = drawn_.find(key);
    if (!dc_) {
        dc_.reset(CreateCompatibleDC(dc));
    }
    if (found == drawn_.end()) {
        Drawn made;
        const HICON icon = For(path);
        if (icon != nullptr && dc_) {
            BITMAPINFO info = Dib32Info(size, size);
            void* bits = nullptr;
            made.bitmap.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
            if (made.bitmap) {
                const SelectedObject selected(dc_.get(), made.bitmap.get());
                const RECT square{0, 0, size, size};
                // The colour goes down first because the icon's transparent parts let it show;
                // that is why the fill is part of the key.
                FillRectOpaque(dc_.get(), square, fill);
                DrawIconEx(dc_.get(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
            }
        }
        // An entry without a bitmap is stored as well, and painting it draws nothing.
        found = drawn_.emplace(std::move(key), std::move(made)).first;
    }
    if (found->second.bitmap) {
        const SelectedObject selected(dc_.get(), found->second.bitmap.get());
        BitBlt(dc, x, y, size, size, dc_.get(), 0, 0, SRCCOPY);
    }
}
