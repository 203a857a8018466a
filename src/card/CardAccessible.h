#pragma once
// The card's MSAA server: the object a screen reader gets for the card's client area (WM_GETOBJECT,
// OBJID_CLIENT). Its children are the painted parts (AccessibleParts.h). The card holds one reference
// and disconnects the object when its window goes; the reader's references then answer every call
// with RPC_E_DISCONNECTED.
#include "card/AccessibleParts.h"

#include <oleacc.h>

struct CardWindow;

// Posted to the card by a default action: wParam is the part's kind, lParam its index. The action
// runs from the card's own loop, not inside the reader's call (a menu would hold the reader).
constexpr UINT WM_APP_ACCESSIBLE_ACTION = WM_APP + 0x40;

class CardAccessible final : public IAccessible {
  public:
    explicit CardAccessible(CardWindow* card);
    CardAccessible(const CardAccessible&) = delete;
    CardAccessible& operator=(const CardAccessible&) = delete;
    void Disconnect();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch: no type information; readers use the IAccessible methods.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override;
    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** dispatch) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

  private:
    ~CardAccessible() = default;
    // The parts now and the one a child id names (null for CHILDID_SELF); false when the id is bad or
    // the card is gone, `result` saying which.
    struct Lookup {
        std::vector<AccessiblePart> parts;
        const AccessiblePart* part = nullptr;
        HRESULT result = S_OK;
    };
    bool Resolve(const VARIANT& child, Lookup& found) const;
    // The first part in that state (or the card itself, when asked, while it is in front).
    HRESULT FirstPartWith(long state, bool orCard, VARIANT* out) const;

    LONG references_ = 1;
    CardWindow* card_;
};
