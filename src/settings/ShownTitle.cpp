/*
 * Shortens titles for display and keeps an unedited short form from replacing the stored title.
 */
#include "settings/ShownTitle.h"

#include <windows.h>

std::wstring ShownTitle(std::wstring_view title) {
    if (title.size() <= kMaxShownTitleLength) {
        return std::wstring(title);
    }
    size_t length = kMaxShownTitleLength;
    // A pair split at the bound loses its first half too, leaving 1023 units and the ellipsis.
    if (IS_HIGH_SURROGATE(title[length - 1])) {
        --length;
    }
    std::wstring shown(title.substr(0, length));
    shown += L'\u2026';
    return shown;
}

std::wstring EditedTitle(const std::wstring& stored, std::optional<std::wstring_view> shown,
                         std::wstring edited) {
    if (shown && edited == *shown) {
        return stored;
    }
    return edited;
}
