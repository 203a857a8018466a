#pragma once
// What a card hands the panel of its content area, and the calls through which the card drives it.
//
// A card shows exactly one panel: TextPanel (src/memo) or ShortcutPanel (src/shortcuts). A panel
// sees the card only as this host: its window, its record, its DPI (fonts come from the shared font
// set of that DPI), its colours and brushes, and a request to save. The card hands the content area
// on through the same named calls on either panel:
//  - construction: CreateContent (the children, or the tiles), then LoadContent once the card has
//    its colours, fonts and size; ContentReplaced(before) when the record's memo or pins were
//    replaced from elsewhere (another PC), the panel being kept;
//  - style: ApplyColors, ApplyFonts, DpiChanged (after the card has taken the new DPI and fonts);
//  - Layout (the client size changed) and Paint (the content area of the card's off-screen bitmap,
//    already filled with the base colour and in TRANSPARENT mode; `update` is the paint rectangle);
//  - mouse below the title bar: DragTo (true while a thumb drag of the panel's own runs),
//    HoverAt and ClearHover (true when the panel's hover look changed: the card repaints),
//    LeftButtonDown, EndDrag (true when a drag ended), CaptureLost, RightButtonUp, Wheel;
//  - KeyDown (the card window's own keys), RememberFocus and TakeFocus;
//  - FlushBeforeSave (pending edits into the record: the changed part its own bookkeeping knows of,
//    or everything it shows), Discard (the card goes away unsaved),
//    WillShow (the card comes back from hiding);
//  - OwnMessage: the messages only the panel knows (its children's notifications and menus, its
//    timer, drops, its posted requests); false leaves the message to the card.
#include "draw/FontSet.h"
#include "draw/Handles.h"
#include "draw/KeptPicture.h"
#include "settings/CardRecord.h"

#include <windows.h>

// What a flush reads into the record: what the panel's bookkeeping says changed, or all of it. The
// saves of exit, end of session and update read all: a bookkeeping gone wrong is never the last word.
enum class FlushRead {
    Changes,
    Everything,
};

// Why a panel is asked to put the keyboard focus somewhere.
enum class PanelFocus {
    Activated,   // the card became the active window
    CardFocused, // the card window itself received the focus
    AfterRename, // the rename box that had the focus closed
};

struct PanelHost {
    HWND window = nullptr; // null once the card's window is gone
    CardRecord* record = nullptr;
    UINT dpi = 96;
    COLORREF baseColor = 0;
    COLORREF darkColor = 0;
    BrushHandle baseBrush;
    BrushHandle darkBrush;
    // The screen readers' child id of tile 0 (AccessibleParts.h), set by the card.
    LONG firstTileChild = 1;
    // The card's last painted picture, when its panel keeps one (a shortcut card does).
    KeptPicture picture;

    const FontSet& Fonts() const { return FontSetForDpi(static_cast<int>(dpi)); }
    // The record changed: settings.json is written on the shared save schedule.
    void RequestSave();
    // A tile of the panel became the selected one: screen readers are told (CardAccessible.h).
    void TileSelected(int index) const;

  protected:
    ~PanelHost() = default;
    // The record's content changed: the card tells its owner, who shows it elsewhere too.
    virtual void RecordChanged() {}
};
