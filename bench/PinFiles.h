#pragma once
// The pins the shortcut benchmarks measure: files of a few types and folders, so that the icons come from
// several handlers, with names long enough to wrap.
#include "e2e.h"

#include <windows.h>

#include <string>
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

} // namespace bench
