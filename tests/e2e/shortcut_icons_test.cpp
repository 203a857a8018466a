// A shortcut card with 2,000 pins through the real sorvin.exe: it paints and answers at once while
// the shell is asked for every icon, it scrolls while they come, every tile shows an icon, and the
// program ends cleanly in the middle of the loading.
#include "shortcut_e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace e2e;
using shortcut_e2e::Contrast;
using shortcut_e2e::ShortcutSettings;
using shortcut_e2e::ToScreen;

namespace {
constexpr COLORREF kBase = RGB(51, 50, 88); // the "sorvin" preset
constexpr int kPins = 2000;

// Files of several types and folders, so that the shell's answers come from several handlers.
std::vector<std::wstring> MakePins(const TempDir& dir) {
    const wchar_t* kinds[] = {L".txt", L".exe", L".bmp", L".lnk", L""};
    std::vector<std::wstring> pins;
    for (int i = 0; i < kPins; ++i) {
        const wchar_t* kind = kinds[i % 5];
        const std::wstring path = dir.File(L"item " + std::to_wstring(i) + kind);
        if (*kind == 0) {
            CreateDirectoryW(path.c_str(), nullptr);
        } else {
            WriteFileBytes(path, "x");
        }
        pins.push_back(path);
    }
    return pins;
}

// The icon square of tile `column` of the row whose icons start `iconTop` pixels down the client
// area, at 96 DPI (tiles 92 wide on a pitch of 100 from x = 12).
RECT IconSquare(HWND card, int column, int iconTop) {
    const int left = 12 + 100 * column;
    const POINT p = ToScreen(card, (left + left + 92 - 48) / 2, iconTop);
    return RECT{p.x, p.y, p.x + 48, p.y + 48};
}
} // namespace

TEST(ShortcutIconsE2E, TwoThousandPinsPaintAndAnswerAtOnceWhileTheirIconsLoad) {
    TempDir data;
    TempDir files;
    const std::vector<std::wstring> pins = MakePins(files);
    ASSERT_TRUE(WriteFileBytes(data.File(L"settings.json"), ShortcutSettings(pins)));
    MouseMoveTo(2, 2);
    Sorvin sorvin(data.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();

    // Fetching every icon on the card's own thread took about 20 s under Wine; the card must
    // answer well inside a second all along and be painted meanwhile.
    const ULONGLONG started = GetTickCount64();
    ULONGLONG longest = 0;
    int answers = 0;
    while (GetTickCount64() - started < 3000) {
        const ULONGLONG sent = GetTickCount64();
        const std::optional<LRESULT> answer = Send(card, WM_NULL, 0, 0, 5000);
        ASSERT_TRUE(answer.has_value()) << "no answer within 5 s after " << answers << " answers";
        longest = std::max(longest, GetTickCount64() - sent);
        ++answers;
    }
    EXPECT_LT(longest, 1000u) << "the card stalled while its icons loaded";
    RECT client{};
    GetClientRect(card, &client);
    const POINT corner = ToScreen(card, client.right - 20, client.bottom - 20);
    EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(corner.x, corner.y) == kBase; }, 5s))
        << "not painted while the icons load";

    // Every tile of the first row (the first one is selected, on a lighter fill) and of the last
    // one, reached with the wheel while the icons are still being fetched, shows an icon.
    for (int column = 1; column < 5; ++column) {
        EXPECT_GT(Contrast(IconSquare(card, column, 42 + 4), kBase), 20) << "first row, tile " << column;
    }
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Send(card, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-32760)), 0, 2000).has_value());
    }
    // Scrolled to the end, the last row's tiles end 8 pixels above the bottom and are 94 high.
    const int lastIconTop = client.bottom - 8 - 94 + 4;
    const bool drawn = WaitUntil([&] {
        for (int column = 0; column < 5; ++column) {
            if (Contrast(IconSquare(card, column, lastIconTop), kBase) <= 20) {
                return false;
            }
        }
        return true;
    });
    if (!drawn) {
        const RECT area{corner.x - client.right + 20, corner.y - client.bottom + 20, corner.x + 20,
                        corner.y + 20};
        SaveScreenshot(ScreenshotPath(L"shortcut_icons_last_row.bmp"), &area);
    }
    EXPECT_TRUE(drawn) << "a tile of the last row without an icon";

    // Ending the program while the shell is still being asked ends it cleanly.
    EXPECT_TRUE(sorvin.Exit());
}
