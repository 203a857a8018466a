/*
 * Checks the colour preset table and its lookups, the defaults of a new card record and the text
 * form of card ids. An id missing from the table gives -1 from FindPresetIndex, while GetPreset
 * answers with row 0, so its caller still gets a usable preset. Ids are tested from two sides:
 * generated ones for their shape and difference, a fixed GUID for the exact order of its digits.
 */
#include "settings/CardRecord.h"

#include <gtest/gtest.h>

#include <cwctype>

TEST(ColorPresets, LookupIgnoresCaseAndFallsBackToRowZero) {
    EXPECT_EQ(FindPresetIndex(L"navy"), 1);
    EXPECT_EQ(FindPresetIndex(L"NAVY"), 1);
    EXPECT_EQ(FindPresetIndex(L"Forest"), 4);
    EXPECT_EQ(FindPresetIndex(L""), -1);
    EXPECT_EQ(FindPresetIndex(L"purple"), -1);
    EXPECT_STREQ(GetPreset(L"").id, L"sorvin");
    EXPECT_STREQ(GetPreset(L"purple").id, L"sorvin");
    EXPECT_STREQ(GetPreset(L"WINE").id, L"wine");
}

TEST(ColorPresets, NearestPresetPrefersTheEarlierRowOnTies) {
    EXPECT_STREQ(NearestPreset(RGB(0, 0, 0)).id, L"black");
    EXPECT_STREQ(NearestPreset(RGB(51, 50, 88)).id, L"sorvin");
    EXPECT_STREQ(NearestPreset(RGB(64, 32, 48)).id, L"wine");
    EXPECT_STREQ(NearestPreset(RGB(255, 255, 255)).id, L"sorvin");
}

TEST(ColorPresets, TableMatchesTheStoredColourTexts) {
    for (const ColorPreset& preset : kColorPresets) {
        char text[16];
        // The stored text runs red, green, blue after the fixed #CC, while a COLORREF keeps red in
        // its lowest byte, so the channels are taken out one by one. The result needs ten bytes
        // with its terminator.
        snprintf(text, sizeof(text), "#CC%02X%02X%02X", GetRValue(preset.color), GetGValue(preset.color),
                 GetBValue(preset.color));
        EXPECT_STREQ(text, preset.colorText);
    }
}

TEST(CardRecord, NewRecordDefaults) {
    const auto record = NewCardRecord();
    EXPECT_EQ(record->windowTitle, L"New card");
    EXPECT_EQ(record->colorPresetId, L"sorvin");
    EXPECT_EQ(record->width, 520);
    EXPECT_EQ(record->height, 600);
    EXPECT_FALSE(record->hasPosition);
    EXPECT_EQ(record->kind, CardKind::Shortcut);
    EXPECT_FALSE(record->semiTransparent || record->chromePinned || record->excludeFromScreenCapture);
}

TEST(CardRecord, IdentifiersAreDistinctLowerHex) {
    const std::wstring a = NewCardId();
    const std::wstring b = NewCardId();
    EXPECT_NE(a, b);
    for (const std::wstring& id : {a, b}) {
        ASSERT_EQ(id.size(), 32u);
        for (wchar_t ch : id) {
            EXPECT_TRUE((ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'f'))
                << testing::PrintToString(id);
        }
    }
}

TEST(CardRecord, IdentifierLayoutFollowsTheGuidFields) {
    const GUID guid = {0x0123abcd, 0x0e0f, 0xa0b1, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
    // Each field is padded to its full width: 8 digits, then 4 and 4, then two for each of the
    // eight bytes in order, 32 in total. 0x0e0f must keep its leading zero.
    EXPECT_EQ(FormatCardId(guid), L"0123abcd0e0fa0b10123456789abcdef");
}
