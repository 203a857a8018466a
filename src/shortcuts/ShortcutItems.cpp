#include "shortcuts/ShortcutItems.h"

#include "card/CardWindow.h"
#include "settings/Settings.h"
#include "shortcuts/ShortcutLayout.h"

#include <algorithm>
#include <cwchar>

bool PathExists(const std::wstring& path) {
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsPinned(const std::vector<std::wstring>& pinned, const std::wstring& path) {
    return std::any_of(pinned.begin(), pinned.end(),
                       [&](const std::wstring& p) { return _wcsicmp(p.c_str(), path.c_str()) == 0; });
}

void RemovePinnedPath(std::vector<std::wstring>& pinned, const std::wstring& path) {
    pinned.erase(
        std::remove_if(pinned.begin(), pinned.end(),
                       [&](const std::wstring& p) { return _wcsicmp(p.c_str(), path.c_str()) == 0; }),
        pinned.end());
}

void CardWindow::RebuildShortcutItems() {
    // Tiles are rebuilt as a whole; icons come later from the posted refresh, so this stays cheap.
    items.clear();
    items.reserve(record->pinnedPaths.size());
    for (const std::wstring& path : record->pinnedPaths) {
        ShortcutItem item;
        item.path = path;
        item.displayName = tiles::DisplayName(path);
        item.exists = PathExists(path);
        items.push_back(std::move(item));
    }
    const int count = static_cast<int>(items.size());
    if (selectedIndex >= count) {
        selectedIndex = count - 1;
    }
    if (selectedIndex < 0 && count > 0) {
        selectedIndex = 0;
    }
    hoverIndex = -1;
    scrollOffset = std::clamp(scrollOffset, 0, MaxScrollOffset());
    if (window != nullptr) {
        InvalidateRect(window, nullptr, FALSE);
        PostMessageW(window, WM_APP_REFRESH_ICONS, 0, 0);
    }
}

void CardWindow::RecheckShortcutsExist() {
    bool changed = false;
    for (ShortcutItem& item : items) {
        const bool exists = PathExists(item.path);
        changed = changed || exists != item.exists;
        item.exists = exists;
    }
    if (changed) {
        InvalidateRect(window, nullptr, FALSE);
    }
}

void CardWindow::UnpinShortcut(int index) {
    if (index < 0 || index >= static_cast<int>(items.size())) {
        return;
    }
    const std::wstring path = items[static_cast<size_t>(index)].path;
    RemovePinnedPath(record->pinnedPaths, path);
    ScheduleSave();
    RebuildShortcutItems();
}
