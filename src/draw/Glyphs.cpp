/*
 * Draws the small icons as characters of a symbol font or, when DrawGlyph is given no font, as
 * line figures. InstalledSymbolFace finds the face from which such a font can be made. The figures
 * are written in fractions of a square, and Square::At turns them into pixels, so one description
 * serves every size. They draw with the pen and brush already selected, which DrawGlyph must set
 * up before it calls DrawLines.
 */
#include "draw/Glyphs.h"

#include "draw/Handles.h"

#include <cmath>
#include <cwchar>
#include <initializer_list>

namespace {
// Asks by enumeration because creating a font never reveals a missing face: Windows silently
// substitutes another.
bool FaceInstalled(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    const WindowDc screen(nullptr);
    EnumFontFamiliesExW(
        screen.get(), &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
            *reinterpret_cast<bool*>(data) = true;
            // One match is enough; returning 0 ends the enumeration.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// Points of a drawing given in fractions of its em square, optionally turned about the centre.
struct Square {
    double left = 0;
    double top = 0;
    double em = 0;
    double turn = 0; // radians, clockwise on the screen

    // Turns the point about the centre (0.5, 0.5) first and scales it afterwards, so the figures
    // need not allow for the turn.
    POINT At(double fx, double fy) const {
        const double dx = fx - 0.5;
        const double dy = fy - 0.5;
        const double c = std::cos(turn);
        const double s = std::sin(turn);
        const double x = 0.5 + dx * c - dy * s;
        const double y = 0.5 + dx * s + dy * c;
        return POINT{static_cast<LONG>(std::lround(left + x * em)),
                     static_cast<LONG>(std::lround(top + y * em))};
    }
};

void Line(HDC dc, const Square& q, double x0, double y0, double x1, double y1) {
    const POINT a = q.At(x0, y0);
    const POINT b = q.At(x1, y1);
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
}

void Ring(HDC dc, const Square& q, double cx, double cy, double radius) {
    const POINT a = q.At(cx - radius, cy - radius);
    const POINT b = q.At(cx + radius, cy + radius);
    // Ellipse leaves out the right and bottom edges of its box, hence the +1. Only two corners are
    // mapped, so the square must not be turned.
    Ellipse(dc, a.x, a.y, b.x + 1, b.y + 1);
}

void Eye(HDC dc, const Square& q) {
    const POINT lids[] = {q.At(0.04, 0.5), q.At(0.3, 0.1), q.At(0.7, 0.1), q.At(0.96, 0.5),
                          q.At(0.7, 0.9),  q.At(0.3, 0.9), q.At(0.04, 0.5)};
    // Two curves share seven points: a start, then two control points and an end for each. The
    // lids do not reach their control points; the upper one, pulled toward 0.1, peaks at 0.2.
    PolyBezier(dc, lids, 7);
    Ring(dc, q, 0.5, 0.5, 0.15);
}

// The square is taken by value, so the turn stays here and the stroke that Unpin adds afterwards
// runs through an unturned square.
void Pin(HDC dc, Square q) {
    // Upright, needle down, then turned so that the needle points to the lower left.
    q.turn = std::atan(1.0);
    const POINT head[] = {q.At(0.34, 0.04), q.At(0.66, 0.04), q.At(0.6, 0.12), q.At(0.6, 0.4),
                          q.At(0.76, 0.54), q.At(0.24, 0.54), q.At(0.4, 0.4),  q.At(0.4, 0.12)};
    Polygon(dc, head, 8);
    // Turned by 45 degrees, the tip (0.5, 0.98) lands near (0.16, 0.84), at the lower left.
    Line(dc, q, 0.5, 0.54, 0.5, 0.98);
}

void Gear(HDC dc, const Square& q) {
    constexpr int kTeeth = 8;
    constexpr double kPi = 3.14159265358979323846;
    POINT outline[kTeeth * 4];
    for (int i = 0; i < kTeeth; ++i) {
        // Teeth sit 45 degrees apart. Each has its foot at 18 degrees either side of its centre
        // with radius 0.36, and its top at 9 degrees with radius 0.48. The line from 18 degrees to
        // the next foot at 27 forms the gap, and Polygon joins the last point to the first.
        const double centre = i * 2 * kPi / kTeeth;
        const double step = kPi / kTeeth;
        const struct {
            double angle;
            double radius;
        } corners[] = {{centre - step * 0.8, 0.36},
                       {centre - step * 0.4, 0.48},
                       {centre + step * 0.4, 0.48},
                       {centre + step * 0.8, 0.36}};
        for (int k = 0; k < 4; ++k) {
            outline[i * 4 + k] = q.At(0.5 + corners[k].radius * std::cos(corners[k].angle),
                                      0.5 + corners[k].radius * std::sin(corners[k].angle));
        }
    }
    Polygon(dc, outline, kTeeth * 4);
    Ring(dc, q, 0.5, 0.5, 0.14);
}

void DrawLines(HDC dc, const Square& q, Glyph glyph) {
    switch (glyph) {
    case Glyph::Add:
        Line(dc, q, 0.04, 0.5, 0.96, 0.5);
        Line(dc, q, 0.5, 0.04, 0.5, 0.96);
        break;
    case Glyph::Close:
        Line(dc, q, 0.1, 0.1, 0.9, 0.9);
        Line(dc, q, 0.9, 0.1, 0.1, 0.9);
        break;
    case Glyph::Settings:
        Gear(dc, q);
        break;
    case Glyph::Pin:
        Pin(dc, q);
        break;
    case Glyph::Unpin:
        Pin(dc, q);
        Line(dc, q, 0.08, 0.08, 0.94, 0.94);
        break;
    case Glyph::Visible:
        Eye(dc, q);
        break;
    case Glyph::Hidden:
        Eye(dc, q);
        Line(dc, q, 0.1, 0.1, 0.92, 0.92);
        break;
    case Glyph::Search:
        Ring(dc, q, 0.6, 0.4, 0.32);
        Line(dc, q, 0.37, 0.63, 0.04, 0.96);
        break;
    }
}
} // namespace

const wchar_t* InstalledSymbolFace() {
    // The first face found wins. The names are string literals, so the returned pointer stays
    // valid.
    for (const wchar_t* face : {L"Segoe MDL2 Assets", L"Segoe Fluent Icons"}) {
        if (FaceInstalled(face)) {
            return face;
        }
    }
    return nullptr;
}

void DrawGlyph(HDC dc, const RECT& box, Glyph glyph, HFONT symbolFont, int em, int dpi, COLORREF color) {
    if (symbolFont != nullptr) {
        const SelectedObject font(dc, symbolFont);
        const COLORREF oldColor = SetTextColor(dc, color);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        // The enumerator's value is itself the character code in the symbol font, so the values of
        // Glyph cannot be renumbered freely. The font already carries its size; em matters only
        // for the line drawing.
        const wchar_t text[] = {static_cast<wchar_t>(glyph), L'\0'};
        RECT r = box;
        DrawTextW(dc, text, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetBkMode(dc, oldMode);
        SetTextColor(dc, oldColor);
        return;
    }
    // The symbol font's strokes are one pixel wide at 96 DPI.
    const int weight = MulDiv(1, dpi, 96) > 1 ? MulDiv(1, dpi, 96) : 1;
    // The stroke width follows the DPI but is at least 1: 144 DPI gives 2.
    LOGBRUSH ink{BS_SOLID, color, 0};
    const PenHandle pen(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                                     static_cast<DWORD>(weight), &ink, 0, nullptr));
    const SelectedObject selectedPen(dc, pen.get());
    // Without a fill, rings and polygons stay outlines and the background shows through.
    const SelectedObject selectedBrush(dc, GetStockObject(NULL_BRUSH));
    // Lines are centred on their coordinates: the points keep half a stroke inside the em square.
    Square q;
    // For em 28 and weight 2 in a box 60 wide, the square is 26 wide and starts at 16 + 1 = 17.
    // Points run from 17 to 43, and their strokes cover 16 to 44, exactly the em square.
    q.em = em - weight;
    q.left = box.left + ((box.right - box.left) - em) / 2 + weight / 2;
    q.top = box.top + ((box.bottom - box.top) - em) / 2 + weight / 2;
    DrawLines(dc, q, glyph);
}
