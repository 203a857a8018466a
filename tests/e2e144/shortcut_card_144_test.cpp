// Shortcut tiles in a prefix whose system DPI is 144: every length scales by 1.5, the icons too.
#include "e2e.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace e2e;

namespace {
constexpr COLORREF kBase = RGB(51, 50, 88);
constexpr COLORREF kSelectedFill = RGB(105, 105, 133); // base moved toward white by 68/255

std::string PathJson(const std::wstring& path) {
    std::string out = "\"";
    for (wchar_t c : path) {
        if (c == L'\\') {
            out += "\\\\";
        } else {
            out += static_cast<char>(c); // the test's paths are ASCII
        }
    }
    return out + "\"";
}

POINT ToScreen(HWND card, int x, int y) {
    POINT p{x, y};
    ClientToScreen(card, &p);
    return p;
}
} // namespace

TEST(ShortcutCard144, TileAndIconScale) {
    ASSERT_EQ(GetDpiForSystem(), 144u) << "this suite runs in the 144-DPI prefix";
    TempDir temp;
    TempDir files;
    const std::wstring file = files.File(L"a.txt");
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    ASSERT_TRUE(
        WriteFileBytes(temp.File(L"settings.json"),
                       "{\"windows\": [{\"windowId\": \"0123456789abcdef0123456789abcdef\", \"left\": 100, "
                       "\"top\": 100, \"width\": 520, \"height\": 600, \"cardKind\": \"shortcut\", "
                       "\"pinnedPaths\": [" +
                           PathJson(file) + "]}]}"));
    MouseMoveTo(2, 2);
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    // The only tile is selected: 18 px from the left, 63 from the top, 138 wide.
    const POINT inside = ToScreen(card, 18 + 8, 63 + 70);
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixel(inside.x, inside.y) == kSelectedFill; }))
        << "no selected tile at its 144-DPI place";
    const POINT gap = ToScreen(card, 18 + 138 + 3, 63 + 70);
    EXPECT_EQ(ScreenPixel(gap.x, gap.y), kBase);
    const POINT above = ToScreen(card, 18 + 8, 63 - 2);
    EXPECT_EQ(ScreenPixel(above.x, above.y), kBase);

    // The 72-px icon square is centred in the tile, 6 px below its top.
    const POINT icon = ToScreen(card, (18 + 18 + 138 - 72) / 2, 63 + 6);
    const ScreenImage image = CaptureScreen(RECT{icon.x, icon.y, icon.x + 72, icon.y + 72});
    ASSERT_FALSE(image.pixels.empty());
    int differing = 0;
    for (COLORREF c : image.pixels) {
        differing += c != kSelectedFill ? 1 : 0;
    }
    EXPECT_GT(differing, 72 * 72 / 4) << "the icon does not fill its 72-px square";
    const ScreenImage left = CaptureScreen(RECT{icon.x - 8, icon.y, icon.x - 1, icon.y + 72});
    for (COLORREF c : left.pixels) {
        ASSERT_EQ(c, kSelectedFill) << "something drawn left of the icon square";
    }
}
