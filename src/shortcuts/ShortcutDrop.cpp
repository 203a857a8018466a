// Files and folders dropped from the shell are pinned after the existing pins, in the shell's order.
#include "text/Whitespace.h"
#include "settings/Settings.h"
#include "shortcuts/ShortcutItems.h"
#include "shortcuts/ShortcutPanel.h"

#include <vector>

void ShortcutPanel::HandleDroppedFiles(HDROP drop) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    bool added = false;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
        const UINT read = DragQueryFileW(drop, i, buffer.data(), length + 1);
        const std::wstring path =
            TrimWhitespace(std::wstring_view(buffer.data(), read < length ? read : length));
        // The list grows in the loop, so a name dropped twice at once is pinned once.
        if (path.empty() || !PathExists(path) || IsPinned(host->record->pinnedPaths, path)) {
            continue;
        }
        host->record->pinnedPaths.push_back(path);
        added = true;
    }
    DragFinish(drop);
    if (added) {
        host->RequestSave();
        RebuildShortcutItems();
    }
}
