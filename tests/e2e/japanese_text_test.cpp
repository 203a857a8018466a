// Japanese in a memo draws as Japanese: the memo's face has no kana or kanji, so each of them must come
// from the Japanese font linked behind it, not as the box a face draws for a glyph it lacks.
#include "text_card_e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace text_e2e;

namespace {

// The pixels of one character's cell on the screen.
struct Cell {
    RECT area{};
    std::vector<COLORREF> pixels;
    bool operator==(const Cell& other) const {
        return area.right - area.left == other.area.right - other.area.left &&
               area.bottom - area.top == other.area.bottom - other.area.top && pixels == other.pixels;
    }
};

// Cells of characters [first, first + count) of one memo line, each from its own left edge to the next
// character's and as high as the line (down to where the line below starts, at character `below`).
std::vector<Cell> CellsOf(HWND memo, int first, int count, int below) {
    std::vector<Cell> cells;
    const auto top = MemoCharPoint(memo, first);
    const auto bottom = MemoCharPoint(memo, below);
    if (!top || !bottom || bottom->y <= top->y) {
        return cells;
    }
    for (int i = first; i < first + count; ++i) {
        const auto left = MemoCharPoint(memo, i);
        const auto right = MemoCharPoint(memo, i + 1);
        if (!left || !right || right->x <= left->x) {
            return {};
        }
        const RECT area{left->x, top->y, right->x, bottom->y};
        cells.push_back(Cell{area, CaptureScreen(area).pixels});
    }
    return cells;
}

// Whether anything besides the cell's background (its top-left pixel) is drawn in it.
bool HasInk(const Cell& cell) {
    for (const COLORREF pixel : cell.pixels) {
        if (pixel != cell.pixels.front()) {
            return true;
        }
    }
    return false;
}
} // namespace

// U+0378 and U+0379 are unassigned, so no font has them: both draw as the memo face's missing-glyph box,
// and alike. A Japanese character that drew as that same box would have no font behind the face. The
// Japanese stands on a line of its own, as a user would type it.
TEST(JapaneseText, KanaAndKanjiInAMemoDrawAsGlyphsNotAsTheMissingGlyphBox) {
    const std::wstring japanese = L"日本語のメモ";
    const std::wstring missing = L"\u0378\u0379";
    const std::wstring text = japanese + L"\r" + missing + L"\rA";
    const int count = static_cast<int>(japanese.size());
    const int missingLine = count + 1;
    const int lastLine = missingLine + 3;
    TextCardSession s;
    ASSERT_TRUE(s.Start(text));
    // The caret stays in the filter, out of the cells.
    const POINT filter = CentreOf(s.card.filter);
    MouseClick(filter.x, filter.y);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(s.card.card) == s.card.filter; }, 5s));

    std::vector<Cell> cells;
    std::vector<Cell> boxes;
    // Until two looks in a row agree: the card has painted all of it.
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::vector<Cell> next = CellsOf(s.card.memo, 0, count, missingLine);
            std::vector<Cell> nextBoxes = CellsOf(s.card.memo, missingLine, 2, lastLine);
            const bool settled = next.size() == static_cast<size_t>(count) && nextBoxes.size() == 2 &&
                                 next == cells && nextBoxes == boxes;
            cells = std::move(next);
            boxes = std::move(nextBoxes);
            return settled;
        },
        10s, 100ms));
    RECT all = cells.front().area;
    all.right = std::max(cells.back().area.right, boxes.back().area.right);
    all.bottom = boxes.back().area.bottom;
    SaveScreenshot(ScreenshotPath(L"japanese_memo.bmp"), &all);

    const Cell& box = boxes[0];
    ASSERT_TRUE(HasInk(box)) << "the missing-glyph box draws nothing to compare with";
    ASSERT_TRUE(boxes[1] == box) << "two missing code points draw differently: the box is not recognised";
    for (int i = 0; i < count; ++i) {
        const std::string which = "character " + std::to_string(i) + " of " + WideToUtf8(japanese);
        EXPECT_TRUE(HasInk(cells[i])) << which << " draws nothing";
        EXPECT_FALSE(cells[i] == box) << which << " draws as the missing-glyph box";
        for (int j = 0; j < i; ++j) {
            EXPECT_FALSE(cells[i] == cells[j]) << which << " draws like character " << j;
        }
    }
}
