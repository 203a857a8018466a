#include "settings/FolderChain.h"

#include <windows.h>

namespace {
bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// The index of the first separator after the root, or the length when there is none.
size_t RootEnd(const std::wstring& path) {
    size_t at = 0;
    bool share = false;
    if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
        (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3])) {
        at = 4;
        if (path.compare(at, 4, L"UNC\\") == 0 || path.compare(at, 4, L"UNC/") == 0) {
            at += 4;
            share = true;
        }
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        at = 2;
        share = true;
    }
    if (share) {
        // Server and share name: two components that cannot be made.
        for (int component = 0; component < 2; ++component) {
            while (at < path.size() && !IsSeparator(path[at])) {
                ++at;
            }
            if (component == 0 && at < path.size()) {
                ++at;
            }
        }
        return at;
    }
    if (path.size() >= at + 2 && path[at + 1] == L':') {
        return at + 2;
    }
    // A path from the root of the current drive, or a relative one: its first name is a level.
    return at;
}
} // namespace

std::vector<std::wstring> FolderLevels(const std::wstring& path) {
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1])) {
        --end;
    }
    const std::wstring trimmed = path.substr(0, end);
    std::vector<std::wstring> levels;
    size_t at = RootEnd(trimmed);
    while (at < trimmed.size()) {
        while (at < trimmed.size() && IsSeparator(trimmed[at])) {
            ++at;
        }
        while (at < trimmed.size() && !IsSeparator(trimmed[at])) {
            ++at;
        }
        if (at > 0 && !IsSeparator(trimmed[at - 1])) {
            levels.push_back(trimmed.substr(0, at));
        }
    }
    return levels;
}

bool MakeFolderChain(const std::wstring& folder) {
    auto isFolder = [](const std::wstring& path) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    };
    if (folder.empty()) {
        return false;
    }
    if (isFolder(folder)) {
        return true;
    }
    for (const std::wstring& level : FolderLevels(folder)) {
        // A level that exists is passed over; one that cannot be made shows in the final check.
        if (!isFolder(level)) {
            CreateDirectoryW(level.c_str(), nullptr);
        }
    }
    return isFolder(folder);
}

std::wstring ParentFolder(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}
