#pragma once
// The pins the shortcut benchmarks measure: files of a few types and folders, so that the icons come from
// several handlers, with names long enough to wrap; and the generic icon a tile shows for one.
#include "draw/Drawing.h"
#include "e2e.h"
#include "shortcuts/ShortcutIcons.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace bench {

// `count` pins numbered from `first`, made in `dir`.
inline std::vector<std::wstring> MakePins(const e2e::TempDir& dir, int count, int first = 0) {
    const wchar_t* kinds[] = {L".txt", L".exe", L".bmp", L".lnk", L""};
    std::vector<std::wstring> pins;
    for (int i = first; i < first + count; ++i) {
        const wchar_t* kind = kinds[i % 5];
        const std::wstring path = dir.File(L"item " + std::to_wstring(i) + L" with a longer name" + kind);
        if (*kind == 0) {
            CreateDirectoryW(path.c_str(), nullptr);
        } else {
            e2e::WriteFileBytes(path, "x");
        }
        pins.push_back(path);
    }
    return pins;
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
