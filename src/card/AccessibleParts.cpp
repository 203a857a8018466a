/*
 * Turns a plain snapshot of a card into the flat, ordered list of its accessible parts, and finds
 * the part under a point in that list. The order is a contract: a part's position plus one is its
 * child id, and TileChildId computes the same position without building the list, so both must
 * change together. Nothing here touches a window.
 */
#include "card/AccessibleParts.h"

#include "face/TitleBar.h"
#include "draw/Drawing.h"

std::vector<AccessiblePart> CardAccessibleParts(const CardPartsInput& in) {
    std::vector<AccessiblePart> parts;
    // An empty rectangle means no logo, and then the ids that follow are one lower.
    const RECT logo = LogoRectFor(in.dpi, in.logoAspect);
    if (logo.right > logo.left) {
        parts.push_back(
            {PartKind::Logo, 0, logo, L"Sorvin", ROLE_SYSTEM_GRAPHIC, STATE_SYSTEM_READONLY, L""});
    }
    AccessiblePart title{PartKind::Title,
                         0,
                         TitleTextRectFor(in.clientWidth, in.dpi, in.logoAspect),
                         in.title,
                         ROLE_SYSTEM_STATICTEXT,
                         STATE_SYSTEM_READONLY,
                         L"名前の変更"};
    // The title stays in the list while renaming, hidden and without an action, so that the child
    // ids after it do not shift.
    if (in.renaming) {
        title.state = STATE_SYSTEM_INVISIBLE; // the rename box (an edit control of its own) stands there
        title.defaultAction.clear();
    }
    parts.push_back(title);
    for (int i = 0; i < kTitleButtonCount; ++i) {
        AccessiblePart button{PartKind::Button,
                              i,
                              TitleButtonRectFor(in.clientWidth, in.dpi, i),
                              in.buttonNames[i],
                              ROLE_SYSTEM_PUSHBUTTON,
                              STATE_SYSTEM_FOCUSABLE,
                              L"押す"};
        if ((i == kPinButton && in.pinned) || (i == kCaptureButton && in.excludedFromCapture)) {
            button.state |= STATE_SYSTEM_PRESSED;
        }
        if (i == in.hoverButton) {
            button.state |= STATE_SYSTEM_HOTTRACKED;
        }
        parts.push_back(button);
    }
    for (size_t i = 0; i < in.tiles.size(); ++i) {
        const CardPartsInput::Tile& tile = in.tiles[i];
        AccessiblePart part{
            PartKind::Tile, static_cast<int>(i),  tile.rect,
            tile.label,     ROLE_SYSTEM_LISTITEM, STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE,
            L"開く"};
        if (tile.selected) {
            part.state |= STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED;
        }
        if (!tile.exists) {
            part.state |= STATE_SYSTEM_UNAVAILABLE;
        }
        parts.push_back(part);
    }
    if (in.hasStrip) {
        parts.push_back({PartKind::ScrollStrip, 0, in.strip, L"スクロール", ROLE_SYSTEM_SCROLLBAR, 0, L""});
    }
    return parts;
}

// With a logo, tile 0 comes after one logo, one title and five buttons, so its id is 1 + 1 + 5 + 0
// + 1 = 8; without a logo it is 7.
long TileChildId(double logoAspect, int tile) {
    return (logoAspect > 0 ? 1 : 0) + 1 + kTitleButtonCount + tile + 1;
}

int AccessiblePartAt(const std::vector<AccessiblePart>& parts, int x, int y) {
    // Later parts lie over earlier ones (the strip over the tiles).
    for (size_t i = parts.size(); i-- > 0;) {
        // Hidden parts are passed over, so a point on the title during a rename yields -1 unless
        // another part covers it.
        if ((parts[i].state & STATE_SYSTEM_INVISIBLE) == 0 && PointInRect(parts[i].rect, x, y)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
