// The card for screen readers: its painted parts as MSAA children (CardAccessible.h), their default
// actions, and the events that tell a reader when a part changed.
#include "card/CardAccessible.h"
#include "card/CardWindow.h"
#include "card/Logo.h"
#include "face/TitleBar.h"

// Takes a fresh snapshot of the card on each call and caches nothing, so child ids fit the state
// at the time of the call and may name another part once tiles come or go.
std::vector<AccessiblePart> CardWindow::AccessibleParts() const {
    CardPartsInput in;
    in.clientWidth = ClientWidth();
    in.dpi = dpi;
    in.logoAspect = LogoAspect();
    in.title = record->windowTitle;
    in.renaming = titleEdit != nullptr;
    in.pinned = record->chromePinned;
    in.excludedFromCapture = record->excludeFromScreenCapture;
    in.hoverButton = hoverButton;
    for (int i = 0; i < kTitleButtonCount; ++i) {
        in.buttonNames[i] = TooltipText(i);
    }
    // A panel that is neither of these two kinds leaves the tiles empty and the strip absent.
    if (const auto* tiles = std::get_if<ShortcutPanel>(&panel)) {
        for (size_t i = 0; i < tiles->items.size(); ++i) {
            const int index = static_cast<int>(i);
            in.tiles.push_back({tiles->items[i].displayName, tiles->TileRect(index), tiles->items[i].exists,
                                index == tiles->selectedIndex});
        }
        const ScrollGeometry strip = tiles->ShortcutScrollGeometry();
        in.hasStrip = IsScrollLive(strip);
        in.strip = strip.track;
    } else if (const auto* text = std::get_if<TextPanel>(&panel)) {
        const ScrollGeometry strip = text->MemoScrollGeometry();
        in.hasStrip = IsScrollLive(strip);
        in.strip = strip.track;
    }
    return CardAccessibleParts(in);
}

LRESULT CardWindow::OnGetObject(WPARAM wParam, LPARAM lParam) {
    // Object ids are negative 32-bit values, and the upper half of lParam need not be
    // sign-extended in a 64-bit process, so the comparison is made on the low 32 bits.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT) {
        return DefWindowProcW(window, WM_GETOBJECT, wParam, lParam);
    }
    if (!accessible) {
        // The new object's one reference is the card's.
        accessible = ComPtr<CardAccessible>::Adopt(new CardAccessible(this));
    }
    return LresultFromObject(IID_IAccessible, wParam, accessible.get());
}

LRESULT CardWindow::OnAccessibleAction(WPARAM wParam, LPARAM lParam) {
    const int index = static_cast<int>(lParam);
    // The message was posted, so the card may have changed since: the index is checked against the
    // buttons and tiles of now, and a rename already under way is not started again.
    switch (static_cast<PartKind>(wParam)) {
    case PartKind::Button:
        if (index >= 0 && index < kTitleButtonCount) {
            // Last: the command may delete this card.
            OnTitleButton(index);
        }
        break;
    case PartKind::Title:
        if (titleEdit == nullptr) {
            BeginTitleEdit();
        }
        break;
    case PartKind::Tile:
        if (auto* tiles = std::get_if<ShortcutPanel>(&panel);
            tiles != nullptr && index >= 0 && static_cast<size_t>(index) < tiles->items.size()) {
            tiles->OpenShortcut(index);
        }
        break;
    default:
        break;
    }
    return 0;
}

// Looks the button up in the current list because its id depends on the logo: button 0 is child 3
// with a logo and child 2 without.
void CardWindow::NotifyPartChanged(int button, DWORD event) {
    if (window == nullptr) {
        return;
    }
    const std::vector<AccessiblePart> parts = AccessibleParts();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].kind == PartKind::Button && parts[i].index == button) {
            NotifyWinEvent(event, window, OBJID_CLIENT, static_cast<LONG>(i + 1));
        }
    }
}

void CardWindow::DisconnectAccessible() {
    // Disconnecting comes before letting go: a reader may still hold references, and the object
    // would otherwise keep a pointer to a card that is gone.
    if (accessible) {
        accessible->Disconnect();
        accessible.reset();
    }
}
