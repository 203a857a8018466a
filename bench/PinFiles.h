#pragma once
// The pins the shortcut benchmarks measure: files of a few types and folders, so that the icons come from
// several handlers, with names long enough to wrap; and the generic icon a tile shows for one.
#include "draw/Drawing.h"
#include "e2e.h"
#include "shortcuts/ShortcutIcons.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

namespace bench {

// An icon file of one `size` x `size` 32-bit image, opaque, all in `colour`: a file with an icon of
// its own, which no handler of the shell makes up.
inline std::string IcoFileBytes(int size, COLORREF colour) {
    const auto put16 = [](std::string& out, unsigned v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto put32 = [&](std::string& out, unsigned v) {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    };
    const unsigned pixels = static_cast<unsigned>(size * size * 4);
    const unsigned maskRow = static_cast<unsigned>((size + 31) / 32 * 4);
    const unsigned image = 40 + pixels + maskRow * static_cast<unsigned>(size);
    std::string out;
    put16(out, 0);
    put16(out, 1); // an icon
    put16(out, 1); // one image
    out += static_cast<char>(size < 256 ? size : 0);
    out += static_cast<char>(size < 256 ? size : 0);
    out += '\0';
    out += '\0';
    put16(out, 1);
    put16(out, 32);
    put32(out, image);
    put32(out, 22);
    put32(out, 40);
    put32(out, static_cast<unsigned>(size));
    put32(out, static_cast<unsigned>(size * 2)); // the colours and the mask
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, pixels + maskRow * static_cast<unsigned>(size));
    for (int i = 0; i < 4; ++i) {
        put32(out, 0);
    }
    for (int i = 0; i < size * size; ++i) {
        out += static_cast<char>(GetBValue(colour));
        out += static_cast<char>(GetGValue(colour));
        out += static_cast<char>(GetRValue(colour));
        out += static_cast<char>(0xFF);
    }
    out.append(maskRow * static_cast<size_t>(size), '\0');
    return out;
}

// The colour of the icon file of pin `i`.
inline COLORREF IcoColour(int i) {
    return RGB(40 + (i * 37) % 200, 60 + (i * 91) % 180, 30 + (i * 53) % 210);
}

inline bool IsIcoPin(const std::wstring& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, L".ico") == 0;
}

// `count` pins numbered from `first`, made in `dir`. One in six is an icon file with an image of its
// own, so a shell that reads files' icons has real ones to give.
inline std::vector<std::wstring> MakePins(const e2e::TempDir& dir, int count, int first = 0) {
    const wchar_t* kinds[] = {L".txt", L".exe", L".bmp", L".lnk", L"", L".ico"};
    std::vector<std::wstring> pins;
    for (int i = first; i < first + count; ++i) {
        const wchar_t* kind = kinds[i % 6];
        const std::wstring path = dir.File(L"item " + std::to_wstring(i) + L" with a longer name" + kind);
        if (*kind == 0) {
            CreateDirectoryW(path.c_str(), nullptr);
        } else if (IsIcoPin(path)) {
            e2e::WriteFileBytes(path, IcoFileBytes(48, IcoColour(i)));
        } else {
            e2e::WriteFileBytes(path, "x");
        }
        pins.push_back(path);
    }
    return pins;
}

// Whether the icon file's own image reads back from it (ExtractIconExW): its centre drawn in the
// file's colour.
inline bool FileHasOwnIcon(const std::wstring& path, COLORREF colour) {
    HICON large = nullptr;
    if (ExtractIconExW(path.c_str(), 0, &large, nullptr, 1) == 0 || large == nullptr) {
        return false;
    }
    const IconHandle icon(large);
    const WindowDc screen(nullptr);
    const MemoryDc dc(CreateCompatibleDC(screen.get()));
    const BitmapHandle target(CreateCompatibleBitmap(screen.get(), 48, 48));
    const SelectedObject selected(dc.get(), target.get());
    RECT all{0, 0, 48, 48};
    FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawIconEx(dc.get(), 0, 0, icon.get(), 48, 48, 0, nullptr, DI_NORMAL);
    const COLORREF centre = GetPixel(dc.get(), 24, 24);
    const auto within = [](int a, int b) { return a - b <= 8 && b - a <= 8; };
    return within(GetRValue(centre), GetRValue(colour)) && within(GetGValue(centre), GetGValue(colour)) &&
           within(GetBValue(centre), GetBValue(colour));
}

// The generic icon of the path's type as a premultiplied bitmap, as a tile holds its icon.
inline BitmapHandle GenericIconBitmap(const std::wstring& path, int size) {
    BITMAPINFO info = Dib32Info(size, size);
    void* bits = nullptr;
    BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const MemoryDc dc(CreateCompatibleDC(nullptr));
    {
        const SelectedObject selected(dc.get(), bitmap.get());
        DrawFallbackIcon(dc.get(), path, 0, 0, size);
    }
    return ConvertIconBitmap(std::move(bitmap));
}

} // namespace bench
