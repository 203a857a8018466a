// How a card looks beyond its painting: preset colours and brushes pushed to the children, fonts,
// the window manager's corners and border, translucency and the exclusion from screen capture.
#include "card/CardWindow.h"
#include "card/LineListView.h"
#include "draw/FontSet.h"

#include <dwmapi.h>
#include <richedit.h>

namespace {
constexpr COLORREF kTextColor = RGB(245, 245, 245);

// Window-manager attributes of Windows 11, by value: older SDK headers do not name them.
constexpr DWORD kAttributeCornerPreference = 33;
constexpr DWORD kAttributeBorderColor = 34;
constexpr DWORD kAttributeSystemBackdrop = 38;
constexpr DWORD kCornerRound = 2;
constexpr DWORD kColorNone = 0xFFFFFFFE;
constexpr DWORD kBackdropNone = 1;

constexpr BYTE kAlphaActive = 224;
constexpr BYTE kAlphaInactive = 175;

void SetDwmValue(HWND window, DWORD attribute, DWORD value) {
    DwmSetWindowAttribute(window, attribute, &value, sizeof(value));
}

// The memo's text colour, for everything already typed and for what is typed next.
void SetMemoTextColor(HWND memo) {
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR;
    format.crTextColor = kTextColor;
    SendMessageW(memo, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    SendMessageW(memo, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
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
    baseBrush.reset(CreateSolidBrush(baseColor));
    darkBrush.reset(CreateSolidBrush(darkColor));
    if (memoEdit != nullptr) {
        SendMessageW(memoEdit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(baseColor));
        SetMemoTextColor(memoEdit);
    }
    if (lineList != nullptr) {
        SetLineListStyle(lineList, FontSetForDpi(static_cast<int>(dpi)).memoFont, baseColor, kTextColor);
    }
    InvalidateRect(window, nullptr, TRUE);
    if (filterEdit != nullptr) {
        InvalidateRect(filterEdit, nullptr, TRUE);
    }
}

void CardWindow::ApplyFonts() {
    const FontSet& fonts = FontSetForDpi(static_cast<int>(dpi));
    if (filterEdit != nullptr) {
        SendMessageW(filterEdit, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.uiFont), TRUE);
    }
    if (memoEdit != nullptr) {
        // Setting a font fires change notifications that are no edit of the user's.
        suppressChange = true;
        SendMessageW(memoEdit, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.memoFont), TRUE);
        SetMemoTextColor(memoEdit);
        suppressChange = false;
    }
    if (lineList != nullptr) {
        SetLineListStyle(lineList, fonts.memoFont, baseColor, kTextColor);
    }
    if (titleEdit != nullptr) {
        SendMessageW(titleEdit, WM_SETFONT, reinterpret_cast<WPARAM>(fonts.titleFont), TRUE);
    }
}

void CardWindow::ApplyAlpha() {
    if (window == nullptr) {
        return;
    }
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (record->semiTransparent) {
        if ((exStyle & WS_EX_LAYERED) == 0) {
            SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
        }
        const BYTE alpha = record->chromePinned || isActive ? kAlphaActive : kAlphaInactive;
        SetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA);
    } else if ((exStyle & WS_EX_LAYERED) != 0) {
        SetWindowLongPtrW(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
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

LRESULT CardWindow::OnCtlColorEdit(HDC dc, HWND control) {
    SetTextColor(dc, kTextColor);
    if (control != nullptr && control == filterEdit) {
        SetBkColor(dc, darkColor);
        return reinterpret_cast<LRESULT>(darkBrush.get());
    }
    SetBkColor(dc, baseColor);
    return reinterpret_cast<LRESULT>(baseBrush.get());
}
