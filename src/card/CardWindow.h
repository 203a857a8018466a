#pragma once
// The live object of one card: one borderless top-level window of the class "SorvinCardWindow"
// with its chrome (title bar, buttons, hover and press, tooltips, renaming, colours, placement and
// lifecycle) and exactly one panel for the content below the title bar: a TextPanel (src/memo) or
// a ShortcutPanel (src/shortcuts). The card is the panel's PanelHost and hands the content area on
// through the calls listed in face/PanelHost.h; only construction looks at the card's kind.
#include "card/CardAccessible.h"
#include "card/CardOwner.h"
#include "face/PanelHost.h"
#include "memo/TextPanel.h"
#include "shortcuts/ShortcutPanel.h"

#include <windows.h>

#include <memory>
#include <utility>
#include <variant>

// The card's own timer; its panel's timers have small ids (TextPanel.h).
constexpr UINT_PTR kPinnedLayerTimerId = 0x5350;

struct CardWindow final : PanelHost {
    // The application, which outlives every card it owns.
    CardOwner* owner = nullptr;
    HWND tooltip = nullptr;
    HWND titleEdit = nullptr;
    bool isActive = false;
    bool leaveTracked = false;
    int hoverButton = -1;
    int pressedButton = -1;
    bool committingTitle = false;
    // A pinned card's watch of the foreground, and the desktop window it stands above while that
    // window is in front (CardDesktop.cpp).
    WinEventHook desktopHook;
    HWND liftedAbove = nullptr;
    // Until when the card looks again that nothing moved it out of its layer.
    ULONGLONG layerWatchUntil = 0;
    // The screen readers' object, made on their first request; disconnected when the window goes.
    ComPtr<CardAccessible> accessible;
    // Holds a pointer to this card as its host: the card never moves.
    std::variant<ShortcutPanel, TextPanel> panel;

    CardWindow() = default;
    ~CardWindow() = default;
    CardWindow(const CardWindow&) = delete;
    CardWindow& operator=(const CardWindow&) = delete;

    // One of the panel's calls: Content([&](auto& p) { p.Layout(); }).
    template <typename Call> decltype(auto) Content(Call&& call) {
        return std::visit(std::forward<Call>(call), panel);
    }

    // The panel changed the record's content: the owner shows it elsewhere too (the search).
    void RecordChanged() override;

    // Lifecycle and placement. CreateNativeWindow makes the panel for the record's kind first.
    bool CreateNativeWindow();
    void ShowNoActivate();
    void BringToFront();
    // Shows the first card of a start in front: BringToFront's result, cheaper on a hidden window.
    void ShowInFront();
    void ShowFromList();
    void HideToTray();
    void CaptureGeometry();
    // Writes the panel's pending edits (the memo's text) into the record and schedules a save.
    void FlushBeforeSave(FlushRead read);
    // Drops the window without a save of pending edits (the card is being deleted).
    void DetachWindow();
    void DestroyCardWindow();

    // The member window procedure and its handlers, one per message.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnCreate();
    LRESULT OnClose();
    LRESULT OnGetMinMaxInfo(MINMAXINFO* info);
    LRESULT OnWindowPosChanging(WPARAM wParam, LPARAM lParam);
    LRESULT OnWindowPosChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcDestroy(WPARAM wParam, LPARAM lParam);

    // Chrome (CardChrome.cpp): the frameless window, hit test, tooltips, hover and press of the
    // title-bar buttons, the layout, and the mouse, wheel and focus of the content area handed to
    // the panel.
    int ClientWidth() const;
    int HitTestButton(int x, int y) const;
    void CreateTooltips();
    void LayoutCard();
    LRESULT OnSize();
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(LPARAM lParam);
    LRESULT OnNcActivate(WPARAM wParam);
    LRESULT OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcRButton(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(int x, int y);
    LRESULT OnMouseLeave();
    LRESULT OnLButtonDown(int x, int y, bool doubleClick);
    LRESULT OnLButtonUp(int x, int y);
    LRESULT OnCaptureChanged();
    LRESULT OnRButtonUp(int x, int y);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnActivate(WPARAM wParam);
    LRESULT OnSetFocus();

    // Painting (CardPaint.cpp): the title bar, then the panel's content area, in one off-screen
    // bitmap. The title-bar geometry in client coordinates (TitleBar.h).
    LRESULT PaintCard();
    // The whole card into `dc`, within its clip; `update` bounds what is wanted.
    void DrawCard(HDC dc, const RECT& update);
    RECT TitleBarButtonRect(int index) const;
    RECT LogoRect() const;
    RECT TitleTextRect() const;

    // Appearance (CardAppearance.cpp): colours, brushes, fonts, DWM attributes, translucency.
    void ApplyDwmAttributes();
    void ApplyColors();
    void ApplyFonts();
    void ApplyAlpha();
    void ApplyCaptureExclusion();
    // Re-applies what the card settings dialog can change.
    void ApplyAppearance();
    // The record's shared content (title, preset, translucency, memo, pins; never its kind) was
    // replaced from elsewhere, right after a flush; `before` is what it held. The running card shows
    // it: the window, its focus and the memo's caret stay.
    void ShowReplacedContent(const CardRecord& before);
    LRESULT OnCtlColorEdit(WPARAM wParam, LPARAM lParam);

    // Renaming in place (TitleEdit.cpp).
    void BeginTitleEdit();
    void CommitTitleEdit(bool save);
    void UpdateCaption();

    // Pinned cards through Show Desktop (CardDesktop.cpp): the style and the foreground watch follow
    // the pin; the z-order slot a pinned card's position change is given (keepPlace: none at all).
    void ApplyPinnedLayer();
    void OnForegroundChanged(HWND foreground);
    // Puts the card in its layer and watches a while that it stays there.
    void PlaceInPinnedLayer();
    void CheckPinnedLayer();
    HWND PinnedInsertAfter(bool& keepPlace) const;

    // Screen readers (CardAccessibility.cpp): the painted parts as MSAA children.
    std::vector<AccessiblePart> AccessibleParts() const;
    LRESULT OnGetObject(WPARAM wParam, LPARAM lParam);
    LRESULT OnAccessibleAction(WPARAM wParam, LPARAM lParam);
    // Tells readers that a title-bar button's state or name changed.
    void NotifyPartChanged(int button, DWORD event);
    void DisconnectAccessible();

    // Title-bar commands and menus (CardCommands.cpp). Button 3 opens the card settings dialog.
    void OnTitleButton(int index);
    void TogglePinned();
    void ToggleCaptureExclusion();
    void UpdateTooltipTexts();
    const wchar_t* TooltipText(int index) const;
};

void RegisterCardWindowClass();
// Creates the card's (hidden) window for the owner to keep; null on failure.
std::unique_ptr<CardWindow> MakeCardWindow(CardRecord* record, CardOwner& owner);
