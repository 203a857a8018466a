// How a card looks beyond its painting: preset colours and brushes (handed on to the panel), fonts,
// the window manager's corners and border, translucency and the exclusion from screen capture.
#include "card/CardWindow.h"
#include "face/EditFont.h"

#include <dwmapi.h>

namespace {
constexpr COLORREF kTextColor = RGB(245, 245, 245);

// Window-manager attributes of Windows 11, by value: older SDK headers do not name them.
constexpr DWORD kAttributeCornerPreference = 33;
constexpr DWORD kAttributeBorderColor = 34;
constexpr DWORD kAttributeSystemBackdrop = 38;
constexpr DWORD kCornerRound = 2;
constexpr DWORD kColorNone = 0xFFFFFFFE;
constexpr DWORD kBackdropNone = 1;

// Out of 255: about 88 % opaque for an active or pinned card and about 69 % for the rest.
constexpr BYTE kAlphaActive = 224;
constexpr BYTE kAlphaInactive = 175;

// The result is dropped: a system that does not know an attribute rejects it, and the card goes on
// without that effect.
void SetDwmValue(HWND window, DWORD attribute, DWORD value) {
    DwmSetWindowAttribute(window, attribute, &value, sizeof(value));
}
} // namespace

void CardWindow::ApplyDwmAttributes() {
    SetDwmValue(window, kAttributeCornerPreference, kCornerRound);
    SetDwmValue(window, kAttributeBorderColor, kColorNone);
    SetDwmValue(window, kAttributeSystemBackdrop, kBackdropNone);
}

void CardWindow::ApplyColors() {
    baseColor = GetPreset(record->colorPresetId).color;
    darkColor = BlendColor(baseColor, RGB(0, 0, 0), 34);
    // Both brushes are renewed before the panel is told and the window invalidated, so the repaint
    // finds colours and brushes that match.
    baseBrush.reset(CreateSolidBrush(baseColor));
    darkBrush.reset(CreateSolidBrush(darkColor));
    Content([](auto& p) { p.ApplyColors(); });
    InvalidateRect(window, nullptr, TRUE);
}

void CardWindow::ApplyFonts() {
    Content([](auto& p) { p.ApplyFonts(); });
    // The rename box belongs to the card and not to the panel, so it gets its font here.
    if (titleEdit != nullptr) {
        SetEditFont(titleEdit, Fonts().titleFont);
    }
}

// Called again whenever activation changes, because the opacity depends on it. Without
// translucency the layered style is taken off altogether, not just set to full opacity.
void CardWindow::ApplyAlpha() {
    if (window == nullptr) {
        return;
    }
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (record->semiTransparent) {
        // SetLayeredWindowAttributes works only on a window that already has the layered style, so
        // the style goes on first.
        if ((exStyle & WS_EX_LAYERED) == 0) {
            SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
        }
        // Pinning counts like activity: a pinned card keeps 224 when it loses activation, an
        // unpinned one drops to 175.
        const BYTE alpha = record->chromePinned || isActive ? kAlphaActive : kAlphaInactive;
        SetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA);
    } else if ((exStyle & WS_EX_LAYERED) != 0) {
        SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
        // A window that stops being layered has to be painted anew, child controls included.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

void CardWindow::ApplyCaptureExclusion() {
    // Fails on systems without capture exclusion; the card then simply stays capturable.
    SetWindowDisplayAffinity(window, record->excludeFromScreenCapture ? WDA_EXCLUDEFROMCAPTURE : WDA_NONE);
}

void CardWindow::ApplyAppearance() {
    ApplyColors();
    UpdateCaption();
    ApplyAlpha();
    ApplyCaptureExclusion();
    if (tooltip != nullptr) {
        UpdateTooltipTexts();
    }
    InvalidateRect(window, nullptr, FALSE);
}

// Compares the record with its earlier state and refreshes just what differs, so that an unchanged
// colour or text costs no rebuilding. The record must already hold the new values when this is
// called.
void CardWindow::ShowReplacedContent(const CardRecord& before) {
    if (window == nullptr) {
        return;
    }
    if (before.colorPresetId != record->colorPresetId) {
        ApplyColors();
    }
    if (before.windowTitle != record->windowTitle) {
        UpdateCaption();
    }
    if (before.semiTransparent != record->semiTransparent) {
        ApplyAlpha();
    }
    if (!before.textContent.SharesWith(record->textContent) || before.pinnedPaths != record->pinnedPaths) {
        Content([&before](auto& p) { p.ContentReplaced(before); });
    }
    InvalidateRect(window, nullptr, FALSE);
}

LRESULT CardWindow::OnCtlColorEdit(WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The panel is asked first; when it claims the box, it has put its own brush in `result`.
    if (Content([&](auto& p) { return p.OwnMessage(WM_CTLCOLOREDIT, wParam, lParam, result); })) {
        return result; // a box of the panel's with colours of its own
    }
    const HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, kTextColor);
    SetBkColor(dc, baseColor);
    // The system fills the box's background with this brush, which stays the card's property; the
    // text background set above has the same colour, so no patches show behind the letters.
    return reinterpret_cast<LRESULT>(baseBrush.get());
}
