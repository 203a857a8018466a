// A scrolled shortcut card shows, pixel for pixel, what a repaint of the whole card shows: scroll
// frames repaint only the part below the title bar, cut to what was marked for painting, so
// anything they miss or misplace shows up against a full repaint read back from the same window.
#include "app/AppShell.h"
#include "card/CardWindow.h"
#include "draw/Drawing.h"
#include "icon_settle.h"
#include "pin_folder.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
using Folder = e2e::PinFolder;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// What the window shows now, read back through its own device context.
Picture Capture(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    Picture picture;
    picture.width = client.right;
    picture.height = client.bottom;
    const WindowDc source(window);
    const MemoryDc dc(CreateCompatibleDC(source.get()));
    BITMAPINFO info = Dib32Info(picture.width, picture.height);
    void* bits = nullptr;
    const BitmapHandle target(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc || !target || bits == nullptr) {
        return picture;
    }
    const SelectedObject selected(dc.get(), target.get());
    BitBlt(dc.get(), 0, 0, picture.width, picture.height, source.get(), 0, 0, SRCCOPY);
    GdiFlush();
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    std::memcpy(picture.pixels.data(), bits, picture.pixels.size() * sizeof(uint32_t));
    for (uint32_t& p : picture.pixels) {
        p &= 0x00FFFFFFu; // what a device context gives back in the unused byte varies
    }
    return picture;
}

// Empty when equal, else how many pixels differ and where the first one is.
std::string Difference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
        return "sizes differ";
    }
    size_t count = 0;
    size_t first = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] != b.pixels[i]) {
            first = count == 0 ? i : first;
            ++count;
        }
    }
    if (count == 0) {
        return {};
    }
    const int x = static_cast<int>(first % static_cast<size_t>(a.width));
    const int y = static_cast<int>(first / static_cast<size_t>(a.width));
    return std::to_string(count) + " pixels differ, the first at (" + std::to_string(x) + ", " +
           std::to_string(y) + ")";
}

struct Look {
    const char* name;
    UINT dpi;
    bool semiTransparent;
};

class ShortcutScrollPaint : public ::testing::TestWithParam<Look> {
  protected:
    static void SetUpTestSuite() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        SetAppInstance(GetModuleHandleW(nullptr));
        RegisterCardWindowClass();
    }

    void TearDown() override {
        card_.DestroyCardWindow();
        CancelScheduledSave();
    }

    ShortcutPanel& Tiles() { return std::get<ShortcutPanel>(card_.panel); }

    // Runs the card's messages until its icons have settled and nothing waits to be painted.
    bool Settle() {
        if (!e2e::PumpUntilIconsSettle(card_.window, Tiles())) {
            return false;
        }
        UpdateWindow(card_.window);
        return true;
    }

    void Wheel(int delta) {
        SendMessageW(card_.window, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(300, 300));
    }

    // The picture after the scroll frames, then after a repaint of everything: the same.
    void ExpectFullRepaintLooksTheSame(const std::string& step) {
        UpdateWindow(card_.window);
        const Picture fast = Capture(card_.window);
        ASSERT_FALSE(fast.pixels.empty());
        EXPECT_NE(Difference(fast, before_), "") << step << ": the frames changed nothing";
        InvalidateRect(card_.window, nullptr, FALSE);
        UpdateWindow(card_.window);
        const Picture full = Capture(card_.window);
        EXPECT_EQ(Difference(fast, full), "") << step;
        before_ = full;
    }

    Folder folder_;
    CardRecord record_;
    CardWindow card_;
    Picture before_;
};
} // namespace

TEST_P(ShortcutScrollPaint, ScrollFramesShowWhatAFullRepaintShows) {
    const Look look = GetParam();
    std::vector<std::wstring> pins;
    const wchar_t* names[] = {L"a.txt", L"b.exe", L"c.lnk", L"plain", L"Long name with spaces to break.txt"};
    for (int i = 0; i < 80; ++i) {
        const std::wstring name = std::to_wstring(i) + names[i % 5];
        pins.push_back(i % 7 == 3 ? folder_.Missing(name) : folder_.File(name));
    }
    pins.push_back(folder_.Subfolder(L"folder"));
    record_.kind = CardKind::Shortcut;
    record_.pinnedPaths = pins;
    record_.hasPosition = true;
    record_.left = 40;
    record_.top = 40;
    record_.width = 520;
    record_.height = 600;
    record_.semiTransparent = look.semiTransparent;
    card_.record = &record_;
    ASSERT_TRUE(card_.CreateNativeWindow());
    CancelScheduledSave();
    ShowWindow(card_.window, SW_SHOWNOACTIVATE);
    if (look.dpi != card_.dpi) {
        RECT r{40, 40, 40 + MulDiv(520, static_cast<int>(look.dpi), 96),
               40 + MulDiv(600, static_cast<int>(look.dpi), 96)};
        SendMessageW(card_.window, WM_DPICHANGED, MAKEWPARAM(look.dpi, look.dpi),
                     reinterpret_cast<LPARAM>(&r));
        ASSERT_EQ(card_.dpi, look.dpi);
    }
    ASSERT_TRUE(Settle());
    Tiles().selectedIndex = 7;
    Tiles().hoverIndex = 12;
    InvalidateRect(card_.window, nullptr, FALSE);
    UpdateWindow(card_.window);
    before_ = Capture(card_.window);

    Wheel(-WHEEL_DELTA);
    ExpectFullRepaintLooksTheSame("one notch down");
    for (int i = 0; i < 4; ++i) {
        Wheel(-WHEEL_DELTA);
        UpdateWindow(card_.window);
    }
    ExpectFullRepaintLooksTheSame("four notches down, each painted");
    Wheel(WHEEL_DELTA);
    ExpectFullRepaintLooksTheSame("one notch up");
    Wheel(WHEEL_DELTA);
    Wheel(-WHEEL_DELTA / 4);
    Wheel(WHEEL_DELTA / 2);
    ExpectFullRepaintLooksTheSame("three steps of different sizes before one paint");

    // A part waiting to be painted when the list moves (a hover that changed, an icon that came)
    // must be painted where its tile has moved to.
    // (A highlight's fill reaches a pixel past its tile.)
    Tiles().hoverIndex = 16;
    for (const int tile : {16, 12}) {
        RECT r = Tiles().TileRect(tile);
        InflateRect(&r, 1, 1);
        InvalidateRect(card_.window, &r, FALSE);
    }
    Wheel(-WHEEL_DELTA);
    Wheel(-WHEEL_DELTA);
    ExpectFullRepaintLooksTheSame("two notches while tiles wait to be painted");

    // A move of more than the visible height, and the thumb dragged to the end and back.
    Tiles().SetScrollOffset(Tiles().scrollOffset + 2000);
    ExpectFullRepaintLooksTheSame("a jump past the visible height");
    const ScrollGeometry strip = Tiles().ShortcutScrollGeometry();
    const RECT thumb = ThumbRect(strip, static_cast<int>(card_.dpi));
    const int x = strip.track.right - 3;
    const int y = (thumb.top + thumb.bottom) / 2;
    SendMessageW(card_.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    for (int dy = -3; dy >= -60; dy -= 19) {
        SendMessageW(card_.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + dy));
        UpdateWindow(card_.window);
    }
    SendMessageW(card_.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y - 60));
    ExpectFullRepaintLooksTheSame("a thumb drag");
    Tiles().SetScrollOffset(0);
    ExpectFullRepaintLooksTheSame("back to the top");
}

INSTANTIATE_TEST_SUITE_P(Looks, ShortcutScrollPaint,
                         ::testing::Values(Look{"Opaque96", 96, false}, Look{"Translucent96", 96, true},
                                           Look{"Opaque144", 144, false}, Look{"Translucent144", 144, true}),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             return std::string(info.param.name);
                         });
