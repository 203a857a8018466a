/*
 * Settles a clash of card ids by changing only the restored record; the current cards are read and
 * never altered.
 */
#include "settings/RestoreRules.h"

namespace {
constexpr double kBesideOffset = 28;
}

bool PlaceRestoredRecord(CardRecord& restored, const std::vector<std::unique_ptr<CardRecord>>& current,
                         const std::wstring& newId) {
    const CardRecord* same = nullptr;
    for (const auto& record : current) {
        if (record->windowId == restored.windowId) {
            same = record.get();
            break;
        }
    }
    if (same == nullptr) {
        return false;
    }
    restored.windowId = newId;
    // When the current card has no position, the restored one keeps its own left and top.
    if (same->hasPosition) {
        restored.hasPosition = true;
        restored.left = same->left + kBesideOffset;
        restored.top = same->top + kBesideOffset;
    }
    return true;
}
