// The pure rules of the window list and the card settings dialog: entry order and text, and
// the pixel arithmetic of layout and placement.
#include "dialogs/CardSettingsValues.h"
#include "dialogs/DialogLayout.h"
#include "dialogs/WindowListEntries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// WindowListOrder returns indices, so this turns them back into titles and lets the expectations
// be read as the list the user sees.
std::vector<std::wstring> Ordered(const std::vector<std::wstring>& titles) {
    std::vector<std::wstring> result;
    for (size_t index : WindowListOrder(titles)) {
        result.push_back(titles[index]);
    }
    return result;
}

// RECT has no comparison of its own; checking edge by edge also names the edge that is off.
void ExpectRect(const RECT& actual, const RECT& expected, const char* what) {
    EXPECT_EQ(actual.left, expected.left) << what;
    EXPECT_EQ(actual.top, expected.top) << what;
    EXPECT_EQ(actual.right, expected.right) << what;
    EXPECT_EQ(actual.bottom, expected.bottom) << what;
}
} // namespace

TEST(WindowListOrder, IgnoresCaseAndKeepsRegistryOrderForEqualTitles) {
    EXPECT_EQ(Ordered({L"beta", L"Alpha", L"alpha"}),
              (std::vector<std::wstring>{L"Alpha", L"alpha", L"beta"}));
    // The same titles with the two spellings swapped: their order swaps too, which a tie broken by
    // upper or lower case would not do.
    EXPECT_EQ(Ordered({L"beta", L"alpha", L"Alpha"}),
              (std::vector<std::wstring>{L"alpha", L"Alpha", L"beta"}));
    // The indices point back at the registry entries, equal titles in their given order.
    EXPECT_EQ(WindowListOrder({L"b", L"A", L"a", L"B"}), (std::vector<size_t>{1, 2, 0, 3}));
    EXPECT_TRUE(WindowListOrder({}).empty());
}

// Digits are compared as characters, not as numbers, so "Memo 10" comes before "memo 2".
TEST(WindowListOrder, ComparesWholeTitlesIncludingEmbeddedAndEmptyOnes) {
    // An empty title sorts first; a prefix sorts before its longer form.
    EXPECT_EQ(Ordered({L"memo 2", L"", L"memo", L"Memo 10"}),
              (std::vector<std::wstring>{L"", L"memo", L"Memo 10", L"memo 2"}));
    // The explicit length keeps what follows the NUL. Without it the title would be just "a",
    // equal to the other one, and the test would show nothing.
    const std::wstring withNul(L"a\0b", 3);
    EXPECT_EQ(Ordered({withNul, L"a"}), (std::vector<std::wstring>{L"a", withNul}));
}

TEST(WindowListEntry, MarksHiddenCardsDirectlyAfterTheTitle) {
    EXPECT_EQ(WindowListEntryText(L"Notes", false), L"Notes");
    EXPECT_EQ(WindowListEntryText(L"Notes", true), L"Notes（非表示）");
    // The mark follows without a space, and an empty title shows the mark alone.
    EXPECT_EQ(WindowListEntryText(L"", true), L"（非表示）");
    EXPECT_EQ(WindowListEntryText(L"", false), L"");
}

// The layout is built from the bottom up: the close button sits on the lower margin, the show and
// delete buttons above it, and the list takes what is left under the label.
TEST(WindowListLayout, PlacesEveryControlFromTheClientSize) {
    struct Case {
        int width, height;
        UINT dpi;
        RECT label, list, show, remove, close;
    };
    // For 344x281 at 96 DPI with a margin of 12, close ends at 332 and 269 and is 88 by 28, so it
    // starts at 244 and 241. The row above ends 12 higher at 229. Delete is 130 wide from 202, and
    // show ends 8 before it at 194. The list runs from 54, which is 4 below the label, to 193,
    // which is 8 above the buttons.
    const Case cases[] = {
        {344,
         281,
         96,
         {12, 12, 332, 50},
         {12, 54, 332, 193},
         {106, 201, 194, 229},
         {202, 201, 332, 229},
         {244, 241, 332, 269}},
        {500,
         400,
         144,
         {18, 18, 482, 75},
         {18, 81, 482, 268},
         {143, 280, 275, 322},
         {287, 280, 482, 322},
         {350, 340, 482, 382}},
        // 120 DPI: 38 → 48, 130 → 163 and 4 → 5 are rounded one by one.
        {430,
         350,
         120,
         {15, 15, 415, 63},
         {15, 68, 415, 240},
         {132, 250, 242, 285},
         {252, 250, 415, 285},
         {305, 300, 415, 335}},
        // A short client keeps the list 40 pixels tall even if it then overlaps the buttons.
        {284,
         150,
         96,
         {12, 12, 272, 50},
         {12, 54, 272, 94},
         {46, 70, 134, 98},
         {142, 70, 272, 98},
         {184, 110, 272, 138}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.dpi);
        const WindowListLayout layout = LayoutWindowList(c.width, c.height, c.dpi);
        ExpectRect(layout.label, c.label, "label");
        ExpectRect(layout.list, c.list, "list");
        ExpectRect(layout.show, c.show, "show");
        ExpectRect(layout.remove, c.remove, "delete");
        ExpectRect(layout.close, c.close, "close");
    }
}

TEST(WindowListLayout, InitialAndMinimumSizesScaleWithTheDpi) {
    EXPECT_EQ(WindowListInitialSize(96).cx, 360);
    EXPECT_EQ(WindowListInitialSize(96).cy, 320);
    EXPECT_EQ(WindowListInitialSize(144).cx, 540);
    EXPECT_EQ(WindowListInitialSize(144).cy, 480);
    EXPECT_EQ(WindowListMinimumSize(96).cx, 300);
    EXPECT_EQ(WindowListMinimumSize(96).cy, 240);
    EXPECT_EQ(WindowListMinimumSize(144).cx, 450);
    EXPECT_EQ(WindowListMinimumSize(144).cy, 360);
    // 120 DPI is a factor of 1.25: 300 by 240 becomes 375 by 300.
    EXPECT_EQ(WindowListMinimumSize(120).cx, 375);
    EXPECT_EQ(WindowListMinimumSize(120).cy, 300);
}

TEST(DialogPlacement, CentresInTheWorkArea) {
    const POINT p = CentreInWorkArea(RECT{0, 0, 1600, 1000}, SIZE{360, 320});
    EXPECT_EQ(p.x, 620);
    EXPECT_EQ(p.y, 340);
    // The work area's own origin is added, and half pixels are dropped: 1920 - 541 leaves 1379,
    // half of it is 689, and 1600 + 689 gives 2289. Downwards, 40 + (1040 - 480) / 2 gives 320.
    const POINT q = CentreInWorkArea(RECT{1600, 40, 3520, 1080}, SIZE{541, 480});
    EXPECT_EQ(q.x, 2289);
    EXPECT_EQ(q.y, 320);
}

// The dialog's centre goes on the owner's centre, then the position is held inside the work area.
// An owner at 100, 100 to 600, 700 has its centre at 350, 400; less half of 400 by 300 that is
// 150, 250. For the owner at the bottom right, 1450, 900 is pulled back to 1600 - 400 and 1000 -
// 300.
TEST(DialogPlacement, CentresOnTheOwnerAndStaysInsideTheWorkArea) {
    struct Case {
        const char* what;
        RECT owner;
        SIZE dialog;
        RECT work;
        POINT expected;
    };
    const RECT screen{0, 0, 1600, 1000};
    // When the dialog is larger than the work area, both limits cannot hold: the right edge would
    // ask for 300 - 400 = -100. The left and top limits win, so the result is 0, 0.
    const Case cases[] = {
        {"centred on the owner", {100, 100, 600, 700}, {400, 300}, screen, {150, 250}},
        {"owner off the bottom right", {1400, 800, 1900, 1300}, {400, 300}, screen, {1200, 700}},
        {"owner off the top left", {-300, -200, 100, 100}, {400, 300}, screen, {0, 0}},
        {"larger than the work area keeps its top left visible",
         {0, 0, 300, 200},
         {400, 300},
         {0, 0, 300, 200},
         {0, 0}},
        {"second monitor with a taskbar on top",
         {3400, 500, 3900, 1100},
         {400, 300},
         {1600, 40, 3520, 1040},
         {3120, 650}},
    };
    for (const Case& c : cases) {
        const POINT p = PlaceOverOwner(c.owner, c.dialog, c.work);
        EXPECT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_EQ(p.y, c.expected.y) << c.what;
    }
}

// Unlike FindPresetIndex, this gives 0 instead of -1 for an unknown id, so the box has a row
// selected.
TEST(CardSettingsValues, PresetBoxShowsTheTableRowOrRowZero) {
    EXPECT_EQ(PresetRowFor(L"sorvin"), 0);
    EXPECT_EQ(PresetRowFor(L"wine"), 3);
    EXPECT_EQ(PresetRowFor(L"FOREST"), 4);
    EXPECT_EQ(PresetRowFor(L"purple"), 0);
    EXPECT_EQ(PresetRowFor(L""), 0);
}

TEST(CardSettingsValues, OkStoresTrimmedTitleValidPresetAndTranslucency) {
    struct Case {
        const wchar_t* what;
        std::wstring titleText;
        long long presetRow;
        bool semiTransparent;
        std::wstring expectedTitle;
        std::wstring expectedPreset;
    };
    // Blanks are trimmed at both ends only, including the ideographic space U+3000, and a title
    // with nothing left becomes the default "New card". Valid rows are 0 to 4; -1 and 5 lie just
    // outside on either side and leave the preset as it was.
    const Case cases[] = {
        {L"trimmed title, new preset", L"  Notes \t", 4, true, L"Notes", L"forest"},
        {L"blank title", L" \t \u3000", 1, false, L"New card", L"navy"},
        {L"empty title", L"", 0, false, L"New card", L"sorvin"},
        {L"inner blanks stay", L"a  b", 2, false, L"a  b", L"black"},
        {L"no selection keeps the preset", L"x", -1, false, L"x", L"wine"},
        {L"row past the table keeps the preset", L"x", 5, false, L"x", L"wine"},
    };
    for (const Case& c : cases) {
        CardRecord record;
        record.windowTitle = L"old";
        record.colorPresetId = L"wine";
        // Starts from the opposite value, so the check below passes only if the flag was really
        // stored.
        record.semiTransparent = !c.semiTransparent;
        StoreCardSettings(record, {c.titleText, c.presetRow, c.semiTransparent});
        EXPECT_EQ(record.windowTitle, c.expectedTitle) << c.what;
        EXPECT_EQ(record.colorPresetId, c.expectedPreset) << c.what;
        EXPECT_EQ(record.semiTransparent, c.semiTransparent) << c.what;
    }
    // An unknown preset is shown as row 0, so OK stores the first preset.
    CardRecord unknown;
    unknown.colorPresetId = L"purple";
    StoreCardSettings(unknown, {L"t", PresetRowFor(unknown.colorPresetId), false});
    EXPECT_EQ(unknown.colorPresetId, L"sorvin");
}
