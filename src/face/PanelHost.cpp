#include "face/PanelHost.h"

#include "settings/ContentStamp.h"
#include "settings/Settings.h"

void PanelHost::RequestSave() {
    // The panel's part of the record is the memo text or the pinned paths, both shared between PCs.
    if (record != nullptr) {
        MarkContentChanged(*record);
    }
    ScheduleSave();
    RecordChanged();
}

void PanelHost::TileSelected(int index) const {
    if (window == nullptr || index < 0) {
        return;
    }
    const LONG child = firstTileChild + index;
    NotifyWinEvent(EVENT_OBJECT_SELECTION, window, OBJID_CLIENT, child);
    if (GetFocus() == window) {
        NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, child);
    }
}
