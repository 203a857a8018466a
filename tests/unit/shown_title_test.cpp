// A title of any length is stored whole; windows are given at most its start, and a box that hands back
// what it was given leaves the stored title as it was.
#include "dialogs/CardSettingsValues.h"
#include "settings/ShownTitle.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShownTitle, LongTitlesAreCutAtTheBoundAndNeverInsideASurrogatePair) {
    EXPECT_EQ(ShownTitle(L""), L"");
    EXPECT_EQ(ShownTitle(L"Memo"), L"Memo");
    const std::wstring atBound(kMaxShownTitleLength, L'a');
    EXPECT_EQ(ShownTitle(atBound), atBound);
    const std::wstring above(kMaxShownTitleLength + 1, L'a');
    EXPECT_EQ(ShownTitle(above), atBound + L"\u2026");
    // A pair across the bound is left out whole.
    std::wstring pair(kMaxShownTitleLength - 1, L'b');
    pair += L"\U0001F600";
    pair += L"tail";
    EXPECT_EQ(ShownTitle(pair), std::wstring(kMaxShownTitleLength - 1, L'b') + L"\u2026");
    const std::wstring huge(50u << 20, L'T');
    EXPECT_EQ(ShownTitle(huge).size(), kMaxShownTitleLength + 1);
}

TEST(ShownTitle, AnUntouchedBoxKeepsTheStoredTitleAndAnEditedOneReplacesIt) {
    const std::wstring stored(5000, L's');
    const std::wstring shown = ShownTitle(stored);
    EXPECT_EQ(EditedTitle(stored, shown, shown), stored);
    EXPECT_EQ(EditedTitle(stored, shown, L"new"), L"new");
    EXPECT_EQ(EditedTitle(stored, shown, shown + L"x"), shown + L"x");
    // Without knowing what the box was given, the box's text counts.
    EXPECT_EQ(EditedTitle(stored, std::nullopt, L""), L"");
}

TEST(ShownTitle, SettingsDialogOkOverALongTitleKeepsItWhole) {
    CardRecord record;
    record.windowTitle = std::wstring(600, L'x') + L"end";
    const std::wstring stored = record.windowTitle;
    CardSettingsChoice choice{ShownTitle(stored), 1, true};
    StoreCardSettings(record, choice, ShownTitle(stored));
    EXPECT_EQ(record.windowTitle, stored);
    EXPECT_EQ(record.colorPresetId, L"navy");

    record.windowTitle = std::wstring(3000, L'y');
    choice = CardSettingsChoice{L"  renamed ", 1, true};
    StoreCardSettings(record, choice, ShownTitle(record.windowTitle));
    EXPECT_EQ(record.windowTitle, L"renamed");
}
