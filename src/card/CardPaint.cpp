// The card's WM_PAINT: the title bar and then the panel's content area, all drawn into one off-screen
// bitmap and copied once, so nothing flickers.
#include "card/CardWindow.h"
#include "card/Logo.h"
#include "face/TitleBar.h"
#include "draw/FontSet.h"
#include "settings/ShownTitle.h"

namespace {
constexpr COLORREF kTitleTextColor = RGB(245, 245, 245);
constexpr COLORREF kGlyphColor = RGB(240, 240, 240);
constexpr COLORREF kWhite = RGB(255, 255, 255);
} // namespace

RECT CardWindow::TitleBarButtonRect(int index) const {
    return TitleButtonRectFor(ClientWidth(), dpi, index);
}

RECT CardWindow::LogoRect() const {
    return LogoRectFor(dpi, LogoAspect());
}

RECT CardWindow::TitleTextRect() const {
    return TitleTextRectFor(ClientWidth(), dpi, LogoAspect());
}

LRESULT CardWindow::PaintCard() {
    // The update region, not just its bounding box: what changed may be two tiles far apart.
    const RegionHandle update(CreateRectRgn(0, 0, 0, 0));
    const bool haveRegion = update && GetUpdateRgn(window, update.get(), FALSE) > NULLREGION;
    PAINTSTRUCT ps{};
    HDC target = BeginPaint(window, &ps);
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right > 1 ? client.right : 1;
    const int height = client.bottom > 1 ? client.bottom : 1;
    // A shortcut card keeps its picture: its scroll moves it (ShortcutGeometry.cpp). A text card's
    // children paint themselves, so its own picture is small and made anew each time.
    const bool keep = std::holds_alternative<ShortcutPanel>(panel);
    KeptPicture once;
    bool fresh = true;
    HDC dc = (keep ? picture : once).Prepare(target, width, height, fresh);
    if (dc == nullptr) {
        EndPaint(window, &ps);
        return 0;
    }
    // Only the update region is copied to the screen, so drawing elsewhere would be wasted: each
    // piece outside it is skipped, the rest is cut to it. A kept picture just made is drawn whole.
    const bool whole = keep && fresh;
    const int saved = SaveDC(dc);
    if (!whole) {
        if (haveRegion) {
            SelectClipRgn(dc, update.get());
        }
        IntersectClipRect(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
    }
    DrawCard(dc, whole ? client : ps.rcPaint);
    RestoreDC(dc, saved);
    BitBlt(target, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
           ps.rcPaint.bottom - ps.rcPaint.top, dc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    EndPaint(window, &ps);
    return 0;
}

void CardWindow::DrawCard(HDC dc, const RECT& update) {
    RECT client{};
    GetClientRect(window, &client);
    const FontSet& fonts = FontSetForDpi(static_cast<int>(dpi));
    FillRectOpaque(dc, client, baseColor);
    SetBkMode(dc, TRANSPARENT);

    RECT text = TitleTextRect();
    if (titleEdit == nullptr && RectVisible(dc, &text)) {
        SelectObject(dc, fonts.titleFont);
        SetTextColor(dc, kTitleTextColor);
        const std::wstring title = ShownTitle(record->windowTitle);
        DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }

    const RECT logo = LogoRect();
    if (RectVisible(dc, &logo)) {
        DrawLogo(dc, logo);
    }

    const int em = ScaleForDpi(kGlyphEm, dpi);
    for (int i = 0; i < kTitleButtonCount; ++i) {
        RECT r = TitleButtonRectFor(client.right, dpi, i);
        if (!RectVisible(dc, &r)) {
            continue;
        }
        if (i == hoverButton) {
            FillRoundRect(dc, r, ScaleForDpi(4, dpi), BlendColor(baseColor, kWhite, 51));
        }
        DrawGlyph(dc, r, TitleButtonGlyph(i, record->chromePinned, record->excludeFromScreenCapture),
                  fonts.glyphFont, em, static_cast<int>(dpi), kGlyphColor);
    }

    Content([&](auto& p) { p.Paint(dc, update); });
}
