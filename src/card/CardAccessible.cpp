/*
 * Answers a screen reader's IAccessible calls about one card by asking the card for its current
 * parts each time. Most methods pass the child id through Resolve, which checks that the card is
 * still there, fetches the parts and picks the one meant; the method then reads a single property
 * from it. Child 0 is the card itself and 1 to n are the parts. Disconnect clears the pointer to
 * the card, after which the object lives on only for the references still held. Default actions
 * are posted to the card's window instead of being run here.
 */
#include "card/CardAccessible.h"

#include "card/CardWindow.h"

namespace {
// Hands out a new BSTR that the caller must free. Empty text gives S_FALSE and a null string,
// which tells the reader that there is nothing to say.
HRESULT Text(const std::wstring& text, BSTR* out) {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    *out = nullptr;
    if (text.empty()) {
        return S_FALSE;
    }
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Initialises without clearing, since an out parameter may hold garbage on entry.
void SetLong(VARIANT* out, long value) {
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = value;
}
} // namespace

// The pointer does not own the card, so the card has to call Disconnect before it goes away. The
// reference count starts at 1, and that reference belongs to whoever created the object.
CardAccessible::CardAccessible(CardWindow* card) : card_(card) {}

void CardAccessible::Disconnect() {
    card_ = nullptr;
}

HRESULT CardAccessible::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all three.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CardAccessible::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG CardAccessible::Release() {
    // The count is kept in a local because the member no longer exists after the delete.
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) {
        delete this;
    }
    return static_cast<ULONG>(left);
}

HRESULT CardAccessible::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_INVALIDARG;
    }
    *count = 0;
    return S_OK;
}
HRESULT CardAccessible::GetTypeInfo(UINT, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}
HRESULT CardAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}
HRESULT CardAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}

// Fills `found` for the other methods. On failure its result holds the code to return; on success
// a null part means the card itself. The part points into the vector of the same Lookup, so it
// must not be used after that Lookup is gone.
bool CardAccessible::Resolve(const VARIANT& child, Lookup& found) const {
    if (card_ == nullptr || card_->window == nullptr) {
        found.result = RPC_E_DISCONNECTED;
        return false;
    }
    if (child.vt != VT_I4) {
        found.result = E_INVALIDARG;
        return false;
    }
    found.parts = card_->AccessibleParts();
    if (child.lVal == CHILDID_SELF) {
        return true;
    }
    // With 7 parts, ids 1 to 7 are accepted and map to indexes 0 to 6; 8 or a negative id is
    // refused.
    if (child.lVal < 1 || static_cast<size_t>(child.lVal) > found.parts.size()) {
        found.result = E_INVALIDARG;
        return false;
    }
    found.part = &found.parts[static_cast<size_t>(child.lVal) - 1];
    return true;
}

// Serves both focus and selection, reporting a child id, or S_FALSE with an empty variant when
// nothing matches. If several parts carry the state, the earliest in the list wins.
HRESULT CardAccessible::FirstPartWith(long state, bool orCard, VARIANT* out) const {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    VariantInit(out);
    if (card_ == nullptr || card_->window == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    const std::vector<AccessiblePart> parts = card_->AccessibleParts();
    for (size_t i = 0; i < parts.size(); ++i) {
        if ((parts[i].state & state) != 0) {
            SetLong(out, static_cast<long>(i + 1));
            return S_OK;
        }
    }
    // Reached when no part matched, so a focused tile takes precedence over the card.
    if (orCard && GetForegroundWindow() == card_->window) {
        SetLong(out, CHILDID_SELF);
        return S_OK;
    }
    return S_FALSE;
}

HRESULT CardAccessible::get_accParent(IDispatch** parent) {
    if (parent == nullptr) {
        return E_INVALIDARG;
    }
    *parent = nullptr;
    if (card_ == nullptr || card_->window == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    // The client object's parent is the standard object of the same window, not that of another
    // window.
    return AccessibleObjectFromWindow(card_->window, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                      reinterpret_cast<void**>(parent));
}

HRESULT CardAccessible::get_accChildCount(long* count) {
    if (count == nullptr) {
        return E_INVALIDARG;
    }
    // Resolving the card itself is a way to get the connection check and the part list in one
    // step.
    VARIANT self;
    SetLong(&self, CHILDID_SELF);
    Lookup found;
    if (!Resolve(self, found)) {
        return found.result;
    }
    *count = static_cast<long>(found.parts.size());
    return S_OK;
}

HRESULT CardAccessible::get_accChild(VARIANT child, IDispatch** dispatch) {
    if (dispatch == nullptr) {
        return E_INVALIDARG;
    }
    *dispatch = nullptr;
    Lookup found;
    // The id is still checked, so that a bad one gives an error and not the S_FALSE of a valid
    // simple element.
    if (!Resolve(child, found)) {
        return found.result;
    }
    // The parts are simple elements, answered through their child ids.
    return S_FALSE;
}

HRESULT CardAccessible::get_accName(VARIANT child, BSTR* name) {
    Lookup found;
    if (!Resolve(child, found)) {
        return found.result;
    }
    return Text(found.part != nullptr ? found.part->name : card_->record->windowTitle, name);
}

HRESULT CardAccessible::get_accValue(VARIANT child, BSTR* value) {
    // Cleared before the lookup so that the caller sees null on the failure paths too.
    if (value != nullptr) {
        *value = nullptr;
    }
    Lookup found;
    if (!Resolve(child, found)) {
        return found.result;
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CardAccessible::get_accDescription(VARIANT child, BSTR* description) {
    if (description != nullptr) {
        *description = nullptr;
    }
    Lookup found;
    // No part has a description; S_FALSE says so for a valid id. Help and keyboard shortcut are
    // answered through this method as well.
    return Resolve(child, found) ? S_FALSE : found.result;
}

HRESULT CardAccessible::get_accRole(VARIANT child, VARIANT* role) {
    if (role == nullptr) {
        return E_INVALIDARG;
    }
    Lookup found;
    if (!Resolve(child, found)) {
        return found.result;
    }
    SetLong(role, found.part != nullptr ? found.part->role : ROLE_SYSTEM_CLIENT);
    return S_OK;
}

HRESULT CardAccessible::get_accState(VARIANT child, VARIANT* state) {
    if (state == nullptr) {
        return E_INVALIDARG;
    }
    Lookup found;
    if (!Resolve(child, found)) {
        return found.result;
    }
    // The card itself is focusable and counts as focused while in front; a part brings its
    // complete state from the list.
    long value = STATE_SYSTEM_FOCUSABLE;
    if (found.part != nullptr) {
        value = found.part->state;
    } else if (GetForegroundWindow() == card_->window) {
        value |= STATE_SYSTEM_FOCUSED;
    }
    SetLong(state, value);
    return S_OK;
}

HRESULT CardAccessible::get_accHelp(VARIANT child, BSTR* help) {
    return get_accDescription(child, help);
}

HRESULT CardAccessible::get_accHelpTopic(BSTR* file, VARIANT, long*) {
    if (file != nullptr) {
        *file = nullptr;
    }
    return card_ == nullptr ? RPC_E_DISCONNECTED : S_FALSE;
}

HRESULT CardAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
    return get_accDescription(child, shortcut);
}

HRESULT CardAccessible::get_accFocus(VARIANT* focus) {
    return FirstPartWith(STATE_SYSTEM_FOCUSED, true, focus);
}

HRESULT CardAccessible::get_accSelection(VARIANT* selection) {
    return FirstPartWith(STATE_SYSTEM_SELECTED, false, selection);
}

HRESULT CardAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
    Lookup found;
    if (!Resolve(child, found)) {
        return found.result;
    }
    // The card itself has no default action, so it gets the S_FALSE of empty text.
    return Text(found.part != nullptr ? found.part->defaultAction : L"", action);
}

HRESULT CardAccessible::accSelect(long, VARIANT child) {
    Lookup found;
    return Resolve(child, found) ? DISP_E_MEMBERNOTFOUND : found.result;
}

HRESULT CardAccessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
        return E_INVALIDARG;
    }
    Lookup found;
    if (!Resolve(child, found)) {
        return found.result;
    }
    RECT r{};
    if (found.part != nullptr) {
        r = found.part->rect;
    } else {
        GetClientRect(card_->window, &r);
    }
    // Both corners are converted from client to screen coordinates in one call, and the size is
    // taken from the result.
    MapWindowPoints(card_->window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
}

// Moves along the list order, whatever the parts' places on screen: right and down mean next, left
// and up mean previous.
HRESULT CardAccessible::accNavigate(long direction, VARIANT start, VARIANT* end) {
    if (end == nullptr) {
        return E_INVALIDARG;
    }
    VariantInit(end);
    Lookup found;
    if (!Resolve(start, found)) {
        return found.result;
    }
    const long count = static_cast<long>(found.parts.size());
    long target = 0;
    if (found.part == nullptr) {
        // From the card only the first and last child can be reached; any other direction leaves
        // 0, which ends in S_FALSE below.
        target = direction == NAVDIR_FIRSTCHILD ? 1 : direction == NAVDIR_LASTCHILD ? count : 0;
    } else if (direction == NAVDIR_NEXT || direction == NAVDIR_RIGHT || direction == NAVDIR_DOWN) {
        target = start.lVal + 1;
    } else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_LEFT || direction == NAVDIR_UP) {
        target = start.lVal - 1;
    }
    // Stepping past either end finds nothing: with 7 parts, next from 7 gives 8 and previous from
    // 1 gives 0.
    if (target < 1 || target > count) {
        return S_FALSE;
    }
    SetLong(end, target);
    return S_OK;
}

HRESULT CardAccessible::accHitTest(long x, long y, VARIANT* child) {
    if (child == nullptr) {
        return E_INVALIDARG;
    }
    VariantInit(child);
    if (card_ == nullptr || card_->window == nullptr) {
        return RPC_E_DISCONNECTED;
    }
    POINT point{x, y};
    ScreenToClient(card_->window, &point);
    RECT client{};
    GetClientRect(card_->window, &client);
    if (!PtInRect(&client, point)) {
        return S_FALSE;
    }
    const int index = AccessiblePartAt(card_->AccessibleParts(), point.x, point.y);
    // Index 0 becomes child 1, while -1, a point on no part, becomes the card itself.
    SetLong(child, index < 0 ? CHILDID_SELF : index + 1);
    return S_OK;
}

HRESULT CardAccessible::accDoDefaultAction(VARIANT child) {
    Lookup found;
    if (!Resolve(child, found)) {
        return found.result;
    }
    if (found.part == nullptr || found.part->defaultAction.empty()) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // S_OK means that the request was queued, not that the action has run.
    return PostMessageW(card_->window, WM_APP_ACCESSIBLE_ACTION, static_cast<WPARAM>(found.part->kind),
                        found.part->index)
               ? S_OK
               : E_FAIL;
}

// Names and values cannot be set from outside; the two codes separate a refusal from a card that
// is gone.
HRESULT CardAccessible::put_accName(VARIANT, BSTR) {
    return card_ == nullptr ? RPC_E_DISCONNECTED : DISP_E_MEMBERNOTFOUND;
}

HRESULT CardAccessible::put_accValue(VARIANT, BSTR) {
    return card_ == nullptr ? RPC_E_DISCONNECTED : DISP_E_MEMBERNOTFOUND;
}
