#include "shortcuts/ShortcutItems.h"

#include "settings/Settings.h"
#include "shortcuts/ShortcutLayout.h"
#include "shortcuts/ShortcutPanel.h"

#include <algorithm>
#include <cwchar>
#include <unordered_map>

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

void ShortcutPanel::RebuildShortcutItems() {
    // Tiles are rebuilt as a whole; icons come later from the posted refresh, so this stays cheap.
    // The icons of paths still pinned move over to their new tiles, and so does the note that the
    // shell had none: a drop or an unpin asks the shell only about the paths that are new.
    ++generation;
    std::unordered_multimap<std::wstring, ShortcutItem> former;
    former.reserve(items.size());
    for (ShortcutItem& item : items) {
        if (item.iconSize != 0 || item.triedSize != 0) {
            std::wstring key = item.path;
            former.emplace(std::move(key), std::move(item));
        }
    }
    items.clear();
    items.reserve(host->record->pinnedPaths.size());
    for (const std::wstring& path : host->record->pinnedPaths) {
        ShortcutItem item;
        item.path = path;
        item.displayName = tiles::DisplayName(path);
        item.exists = PathExists(path);
        const auto kept = item.exists ? former.find(path) : former.end();
        if (kept != former.end()) {
            // A path missing now starts without a bitmap, as it always did: the generic icon.
            item.icon = std::move(kept->second.icon);
            item.iconSize = kept->second.iconSize;
            item.triedSize = kept->second.triedSize;
            former.erase(kept);
        }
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
    if (host->window != nullptr) {
        InvalidateRect(host->window, nullptr, FALSE);
        PostMessageW(host->window, WM_APP_REFRESH_ICONS, 0, 0);
    }
}

void ShortcutPanel::RecheckShortcutsExist() {
    bool changed = false;
    for (ShortcutItem& item : items) {
        const bool exists = PathExists(item.path);
        changed = changed || exists != item.exists;
        item.exists = exists;
    }
    if (changed) {
        InvalidateRect(host->window, nullptr, FALSE);
    }
}

void ShortcutPanel::UnpinShortcut(int index) {
    if (index < 0 || index >= static_cast<int>(items.size())) {
        return;
    }
    const std::wstring path = items[static_cast<size_t>(index)].path;
    RemovePinnedPath(host->record->pinnedPaths, path);
    host->RequestSave();
    RebuildShortcutItems();
}
