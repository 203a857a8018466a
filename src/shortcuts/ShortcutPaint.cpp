// The content area of a shortcut card: tiles with icons and two-line labels, highlights, the veil
// over missing items, the hint of an empty card and the floating scroll thumb.
#include "draw/Drawing.h"
#include "draw/FontSet.h"
#include "shortcuts/ShortcutIcons.h"
#include "shortcuts/ShortcutLayout.h"
#include "shortcuts/ShortcutPanel.h"

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kLabelColor = RGB(240, 240, 240);
constexpr wchar_t kEmptyHint[] = L"ここにフォルダやファイルをドロップしてピン留め";

int Scale(int value, UINT dpi) {
    return MulDiv(value, static_cast<int>(dpi), 96);
}

// The drawing objects one paint shares between its tiles, made on first use and freed at the end.
class TilePainter {
  public:
    explicit TilePainter(HDC target) : target_(target) {}
    TilePainter(const TilePainter&) = delete;
    TilePainter& operator=(const TilePainter&) = delete;

    void DrawIcon(HBITMAP icon, int x, int y, int edge) {
        if (!iconDc_) {
            iconDc_.reset(CreateCompatibleDC(target_));
        }
        const SelectedObject selected(iconDc_.get(), icon);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(target_, x, y, edge, edge, iconDc_.get(), 0, 0, edge, edge, blend);
    }

    // Dims the icon toward the tile's own fill, so a missing item matches its highlight.
    void DrawVeil(COLORREF fill, int x, int y, int edge) {
        if (!veilDc_) {
            veilDc_.reset(CreateCompatibleDC(target_));
            veilBitmap_.reset(CreateCompatibleBitmap(target_, 1, 1));
        }
        const SelectedObject selected(veilDc_.get(), veilBitmap_.get());
        SetPixel(veilDc_.get(), 0, 0, fill);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 170, 0};
        AlphaBlend(target_, x, y, edge, edge, veilDc_.get(), 0, 0, 1, 1, blend);
    }

  private:
    HDC target_;
    MemoryDc iconDc_;
    MemoryDc veilDc_;
    BitmapHandle veilBitmap_;
};

void DrawLabel(HDC dc, const std::wstring& name, const RECT& tile, int top, int lineHeight, UINT dpi) {
    const int left = tile.left + Scale(2, dpi);
    const int right = tile.right - Scale(2, dpi);
    RECT line1{left, top, right, top + lineHeight};
    RECT line2{left, top + lineHeight, right, top + 2 * lineHeight};
    int fit = 0;
    SIZE extent{};
    GetTextExtentExPointW(dc, name.c_str(), static_cast<int>(name.size()), right - left, &fit, nullptr,
                          &extent);
    const size_t first = tiles::LabelBreak(name, fit);
    DrawTextW(dc, name.c_str(), static_cast<int>(first), &line1, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (first < name.size()) {
        DrawTextW(dc, name.c_str() + first, static_cast<int>(name.size() - first), &line2,
                  DT_END_ELLIPSIS | DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}
} // namespace

void ShortcutPanel::PaintShortcutList(HDC hdc) {
    const UINT dpi = host->dpi;
    RECT client{};
    GetClientRect(host->window, &client);
    const FontSet& fonts = FontSetForDpi(static_cast<int>(dpi));
    const int top = tiles::ListTop(static_cast<int>(dpi));

    if (items.empty()) {
        const SelectedObject font(hdc, fonts.uiFont);
        SetTextColor(hdc, BlendColor(host->baseColor, kWhite, 136));
        const int inset = Scale(24, dpi);
        RECT measure{client.left + inset, top + inset, client.right - inset, client.bottom - inset};
        DrawTextW(hdc, kEmptyHint, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        const int height = measure.bottom - measure.top;
        // Centred in the whole area below the title bar, not in the inset rectangle.
        RECT text{client.left + inset, 0, client.right - inset, 0};
        text.top = top + (client.bottom - top - height) / 2;
        text.bottom = text.top + height;
        DrawTextW(hdc, kEmptyHint, -1, &text, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
        return;
    }

    // Within the card's clip (the part being repainted): tiles outside it are not drawn at all.
    const int saved = SaveDC(hdc);
    IntersectClipRect(hdc, client.left, top, client.right, client.bottom);
    {
        const SelectedObject font(hdc, fonts.labelFont);
        const int edge = Scale(48, dpi);
        const int radius = Scale(6, dpi);
        const COLORREF selectedFill = BlendColor(host->baseColor, kWhite, 68);
        const COLORREF selectedOutline = BlendColor(host->baseColor, kWhite, 230);
        const COLORREF hoverFill = BlendColor(host->baseColor, kWhite, 34);
        const COLORREF missingLabel = BlendColor(host->baseColor, kLabelColor, 112);
        const tiles::TileLayout layout = CurrentTileLayout();
        TilePainter painter(hdc);
        bool unasked = false;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            const RECT r = tiles::TileRect(layout, i);
            // The highlight's fill reaches one pixel past the right and bottom edges.
            const RECT drawn{r.left, r.top, r.right + 1, r.bottom + 1};
            if (r.bottom < top || r.top > client.bottom || !RectVisible(hdc, &drawn)) {
                continue;
            }
            const ShortcutItem& item = items[static_cast<size_t>(i)];
            if (!item.icon && !genericInline && !fallbackIcons.Knows(item.path)) {
                // Drawn whole once its type's icon is here, as it would have been drawn at once.
                unasked = unasked || askedTypes.count(FallbackIconKey(item.path)) == 0;
                continue;
            }
            COLORREF fill = host->baseColor;
            if (i == selectedIndex) {
                fill = selectedFill;
                FillRoundRect(hdc, r, radius, selectedFill);
                StrokeRoundRect(hdc, r, radius, Scale(2, dpi), selectedOutline);
            } else if (i == hoverIndex) {
                fill = hoverFill;
                FillRoundRect(hdc, r, radius, hoverFill);
            }
            const int x = (r.left + r.right - edge) / 2;
            const int y = r.top + Scale(4, dpi);
            if (item.icon) {
                painter.DrawIcon(item.icon.get(), x, y, edge);
            } else {
                fallbackIcons.Draw(hdc, item.path, x, y, edge, fill);
            }
            if (!item.exists) {
                painter.DrawVeil(fill, x, y, edge);
            }
            SetTextColor(hdc, item.exists ? kLabelColor : missingLabel);
            DrawLabel(hdc, item.displayName, r, y + edge + Scale(4, dpi), fonts.labelLineHeight, dpi);
        }
        if (unasked) {
            QueueGenericIcons();
        }
    }
    RestoreDC(hdc, saved);

    DrawScrollThumb(tiles::StripGeometry(CurrentTileLayout()), hdc, host->baseColor,
                    scrollbarHover || thumbDragging, static_cast<int>(dpi));
}
