// The card's title bar seen and driven from outside: hit test, preset colours, hover, presses that
// leave their button, and the pinned card's z-order.
#include "card_layout.h"
#include "e2e.h"
#include "glyph_ink.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {
constexpr COLORREF kDefaultBase = RGB(51, 50, 88);
constexpr COLORREF kDefaultHover = RGB(92, 91, 121);
constexpr COLORREF kDefaultFilterRow = RGB(44, 43, 76);

// A pixel of the button's hover background, clear of the glyph in its middle.
POINT HoverSample(const RECT& button) {
    return POINT{button.left + 5, button.top + 16};
}

// Input is handled in order: once a later hover shows, every earlier click has been handled.
bool InputDrained(HWND card) {
    const RECT b2 = CardButtonRect(card, 2);
    const POINT c = CenterOf(b2);
    MouseMoveTo(c.x, c.y);
    const POINT s = HoverSample(b2);
    return WaitUntil([&] { return ScreenPixel(s.x, s.y) == kDefaultHover; });
}

// The ink on the screen within the area, against its background colour.
GlyphInk ScreenInk(const RECT& area, COLORREF background) {
    const ScreenImage image = CaptureScreen(area);
    if (image.pixels.empty()) {
        return {};
    }
    return InkOf(
        area.right - area.left, area.bottom - area.top,
        [&](int x, int y) { return image.At(area.left + x, area.top + y); }, background);
}

void KeepScreenshot(const wchar_t* name) {
    wchar_t dir[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"SORVIN_SCREENSHOT_DIR", dir, MAX_PATH) > 0) {
        SaveScreenshot(std::wstring(dir) + L"\\" + name);
    }
}
} // namespace

TEST(CardChrome, HitTestIsAnsweredFromOutside) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const RECT r = WindowRectOf(card);
    struct Case {
        int dx, dy; // from the top-left corner; negative from the bottom-right
        LRESULT expected;
    } cases[] = {
        {20, 6, HTCAPTION},   {20, 4, HTTOP},      {0, 0, HTTOPLEFT},       {7, 4, HTTOPLEFT},
        {-8, 4, HTTOPRIGHT},  {-9, 4, HTTOP},      {-1, -1, HTBOTTOMRIGHT}, {0, -8, HTBOTTOMLEFT},
        {3, 300, HTLEFT},     {-3, 300, HTRIGHT},  {200, -2, HTBOTTOM},     {200, 300, HTCLIENT},
        {200, 39, HTCAPTION}, {200, 40, HTCLIENT},
    };
    for (const Case& c : cases) {
        const int x = c.dx >= 0 ? r.left + c.dx : r.right + c.dx;
        const int y = c.dy >= 0 ? r.top + c.dy : r.bottom + c.dy;
        EXPECT_EQ(NcHitTestAt(card, x, y), c.expected) << c.dx << "," << c.dy;
    }
    for (int i = 0; i < 5; ++i) {
        const POINT p = CenterOf(CardButtonRect(card, i));
        EXPECT_EQ(NcHitTestAt(card, p.x, p.y), HTCLIENT) << "button " << i;
    }
}

TEST(CardChrome, PaintsThePresetAndLightensTheHoveredButton) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const RECT r = WindowRectOf(card);
    MouseMoveTo(r.left + 200, r.top + 300);
    const POINT gap = CardTitleGap(card);
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixel(gap.x, gap.y) == kDefaultBase; }));
    EXPECT_EQ(ScreenPixel(r.left + 200, r.top + 300), kDefaultBase);
    EXPECT_EQ(ScreenPixel(r.left + 2, r.top + 2), kDefaultBase);

    const RECT b2 = CardButtonRect(card, 2);
    const POINT s = HoverSample(b2);
    EXPECT_EQ(ScreenPixel(s.x, s.y), kDefaultBase);
    const POINT c = CenterOf(b2);
    EXPECT_TRUE(MoveMouseUntil(c.x, c.y, [&] { return ScreenPixel(s.x, s.y) == kDefaultHover; }));
    KeepScreenshot(L"hover.bmp");
    // Only the hovered button is lit; its rounded corner stays in the base colour.
    const POINT s1 = HoverSample(CardButtonRect(card, 1));
    EXPECT_EQ(ScreenPixel(s1.x, s1.y), kDefaultBase);
    EXPECT_EQ(ScreenPixel(b2.left, b2.top), kDefaultBase);
    EXPECT_EQ(ScreenPixel(b2.left + 4, b2.top + 1), kDefaultHover);

    // Leaving the button, and then the card, puts the base colour back.
    EXPECT_TRUE(
        MoveMouseUntil(r.left + 200, r.top + 300, [&] { return ScreenPixel(s.x, s.y) == kDefaultBase; }));
    ASSERT_TRUE(MoveMouseUntil(c.x, c.y, [&] { return ScreenPixel(s.x, s.y) == kDefaultHover; }));
    EXPECT_TRUE(
        MoveMouseUntil(r.right + 30, r.top + 20, [&] { return ScreenPixel(s.x, s.y) == kDefaultBase; }));
}

// The tooltips are made when the pointer first reaches a button, not with the card.
TEST(CardChrome, AButtonsTooltipShowsWhenThePointerRestsOnIt) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const auto shownTip = [&] {
        const auto tips = sorvin.Windows(L"tooltips_class32");
        return tips.empty() ? std::wstring() : WindowText(tips.front());
    };
    EXPECT_TRUE(sorvin.Windows(L"tooltips_class32", false).empty()) << "made with the card";
    const POINT close = CenterOf(CardButtonRect(card, 4));
    EXPECT_TRUE(
        MoveMouseUntil(close.x, close.y, [&] { return shownTip() == L"隠すか、完全に削除するかを選びます"; }))
        << "shown: " << ::testing::PrintToString(shownTip());
    const POINT add = CenterOf(CardButtonRect(card, 0));
    EXPECT_TRUE(MoveMouseUntil(add.x, add.y, [&] { return shownTip() == L"カードを追加"; }))
        << "shown: " << ::testing::PrintToString(shownTip());
}

// The button's own capture during a click must not leave its highlight behind when the pointer goes on
// into the memo, which takes the mouse messages from then on.
TEST(CardChrome, AClickedButtonGoesDarkWhenThePointerMovesOnIntoTheMemo) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const RECT r = WindowRectOf(card);
    const RECT b2 = CardButtonRect(card, 2);
    const POINT c = CenterOf(b2);
    const POINT s = HoverSample(b2);
    for (int round = 0; round < 2; ++round) { // the capture exclusion on, then off again
        ASSERT_TRUE(MoveMouseUntil(c.x, c.y, [&] { return ScreenPixel(s.x, s.y) == kDefaultHover; }));
        MouseClick(c.x, c.y);
        EXPECT_TRUE(MoveMouseUntil(
            r.left + 200, r.top + 300, [&] { return ScreenPixel(s.x, s.y) == kDefaultBase; }, 5s))
            << "round " << round;
    }
}

TEST(CardChrome, APressReleasedOffItsButtonDoesNothing) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const RECT r = WindowRectOf(card);
    const int edgeX = r.left + 2;
    const int edgeY = r.top + 300;
    ASSERT_EQ(NcHitTestAt(card, edgeX, edgeY), HTLEFT);

    // Pin: pressed, dragged into the content, released there.
    const POINT pin = CenterOf(CardButtonRect(card, 1));
    MouseDown(pin.x, pin.y);
    MouseMoveTo(r.left + 200, r.top + 300);
    MouseUp(r.left + 200, r.top + 300);
    // Settings: released off the button, and released on the close button.
    const POINT settings = CenterOf(CardButtonRect(card, 3));
    MouseDown(settings.x, settings.y);
    MouseMoveTo(r.left + 200, r.top + 300);
    MouseUp(r.left + 200, r.top + 300);
    const POINT close = CenterOf(CardButtonRect(card, 4));
    MouseDown(settings.x, settings.y);
    MouseMoveTo(close.x, close.y);
    MouseUp(close.x, close.y);
    ASSERT_TRUE(InputDrained(card));

    EXPECT_EQ(NcHitTestAt(card, edgeX, edgeY), HTLEFT) << "the card got pinned";
    EXPECT_TRUE(MenusOf(sorvin.Id()).empty());
    EXPECT_TRUE(DialogsOf(sorvin.Id()).empty());
    EXPECT_EQ(sorvin.Cards().size(), 1u);

    // The same press released on its button does act.
    ClickAt(pin);
    EXPECT_TRUE(WaitUntil([&] { return NcHitTestAt(card, edgeX, edgeY) == HTCLIENT; }));
}

TEST(CardChrome, APinnedCardStaysBelowOtherWindowsWhenClicked) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const RECT r = WindowRectOf(card);
    ClickAt(CenterOf(CardButtonRect(card, 1)));
    ASSERT_TRUE(WaitUntil([&] { return NcHitTestAt(card, r.left + 2, r.top + 300) == HTCLIENT; }));
    // A pinned card cannot be moved or resized with the mouse: even its edges are client area.
    EXPECT_EQ(NcHitTestAt(card, r.left, r.top), HTCLIENT);
    EXPECT_EQ(NcHitTestAt(card, r.left + 200, r.top + 20), HTCLIENT);

    // Another window over the left half of the card, then a click on the card's free right half.
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, r.left - 50, r.top + 60,
                                       300, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(BringToFront(other));
    ASSERT_TRUE(IsAboveInZOrder(other, card));
    MouseClick(r.right - 100, r.top + 400);
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == card; }));
    PumpMessagesFor(200ms);
    EXPECT_TRUE(IsAboveInZOrder(other, card));
    // The title-bar buttons still work: hover shows.
    EXPECT_TRUE(InputDrained(card));
    EXPECT_TRUE(IsAboveInZOrder(other, card));
    DestroyWindow(other);
    // The title bar is client area now, and a double click on it still renames.
    const HWND box = OpenRenameBox(card);
    ASSERT_NE(box, nullptr);
    KeyPress(VK_ESCAPE);
    EXPECT_TRUE(RenameBoxClosed(card));
}

TEST(CardChrome, RightClickOnTheTitleBarShowsNoMenu) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const POINT gap = CardTitleGap(card);
    MouseClick(gap.x, gap.y, true);
    ASSERT_TRUE(InputDrained(card));
    EXPECT_FALSE(WaitUntil([&] { return !MenusOf(sorvin.Id()).empty(); }, 300ms));
}

TEST(CardChrome, TitleBarAndFilterGlyphsAreSymbolsNeverBoxes) {
    // Under Wine no symbol font is installed: the card must draw its own symbols.
    TempDir temp;
    SeedCard seed;
    seed.text = true;
    ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"), {seed}));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const RECT r = WindowRectOf(card);
    MouseMoveTo(r.left + 200, r.top + 300);
    const POINT gap = CardTitleGap(card);
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixel(gap.x, gap.y) == kDefaultBase; }));

    std::vector<GlyphInk> buttons;
    ASSERT_TRUE(WaitUntil([&] {
        buttons.clear();
        for (int i = 0; i < 5; ++i) {
            buttons.push_back(ScreenInk(CardButtonRect(card, i), kDefaultBase));
        }
        return buttons.back().Count() > 0;
    }));
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_GT(buttons[i].Count(), 0) << "button " << i;
        EXPECT_FALSE(LooksLikeABox(buttons[i])) << "button " << i;
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            EXPECT_FALSE(buttons[i] == buttons[j]) << "buttons " << i << " and " << j << " look the same";
        }
    }
    const RECT search{r.left + 8, r.top + 40, r.left + 28, r.top + 68};
    const GlyphInk lens = ScreenInk(search, kDefaultFilterRow);
    EXPECT_GT(lens.Count(), 0);
    EXPECT_FALSE(LooksLikeABox(lens));

    // Pinned, the pin button shows its other symbol.
    ClickAt(CenterOf(CardButtonRect(card, 1)));
    MouseMoveTo(gap.x, gap.y);
    GlyphInk pinned;
    const POINT unlit = HoverSample(CardButtonRect(card, 1));
    EXPECT_TRUE(WaitUntil([&] {
        if (ScreenPixel(unlit.x, unlit.y) != kDefaultBase) {
            return false;
        }
        pinned = ScreenInk(CardButtonRect(card, 1), kDefaultBase);
        return pinned.Count() > 0 && !(pinned == buttons[1]);
    })) << "pinned: "
        << (NcHitTestAt(card, r.left + 2, r.top + 300) == HTCLIENT) << " unlit: " << std::hex
        << ScreenPixel(unlit.x, unlit.y) << " ink " << std::dec << pinned.Count() << " was "
        << buttons[1].Count();
    EXPECT_FALSE(LooksLikeABox(pinned));
    KeepScreenshot(L"glyphs.bmp");
}
