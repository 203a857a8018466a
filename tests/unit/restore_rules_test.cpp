// What comes back from a backup and how the restore dialog describes it.
#include "dialogs/RestoreEntries.h"
#include "settings/RestoreRules.h"

#include <gtest/gtest.h>

namespace {
// Covers two parts of a restore: PlaceRestoredRecord, which settles a restored card's id and
// position against the current cards, and the texts made from a backup's size, reason and content.
// Records come from NewCardRecord and are then filled in by hand. The rows of the first test share
// one current list, holding a placed card and one without a place.
std::unique_ptr<CardRecord> Card(const wchar_t* id, double left, double top, bool placed = true) {
    auto record = NewCardRecord();
    record->windowId = id;
    record->hasPosition = placed;
    record->left = left;
    record->top = top;
    return record;
}
} // namespace

TEST(RestoreRules, CardWhoseIdIsTakenComesBackAsANewCardBesideTheCurrentOne) {
    std::vector<std::unique_ptr<CardRecord>> current;
    current.push_back(Card(L"a", 100, 50));
    current.push_back(Card(L"unplaced", 0, 0, false));
    struct Case {
        const wchar_t* id;
        double left, top;
        bool placed;
        bool renamed;
        const wchar_t* idAfter;
        double leftAfter, topAfter;
        bool placedAfter;
    };
    // A taken id gives way to the one passed in, and the card lands 28 to the right of and below
    // today's card: 100 + 28 = 128 and 50 + 28 = 78, whatever position it was restored with.
    const Case cases[] = {
        {L"a", 400, 300, true, true, L"new", 128, 78, true}, // beside today's "a"
        {L"b", 400, 300, true, false, L"b", 400, 300, true}, // nobody has "b": as it was
        {L"a", 0, 0, false, true, L"new", 128, 78, true},    // placed beside even when it had no place
        {L"unplaced", 400, 300, true, true, L"new", 400, 300, true}, // today's has no place to be beside
        {L"A", 400, 300, true, false, L"A", 400, 300, true},         // ids are compared exactly
    };
    for (const Case& c : cases) {
        auto restored = Card(c.id, c.left, c.top, c.placed);
        // The result tells whether the id was replaced, not whether the card moved: the "unplaced"
        // row returns true yet stays at 400, 300.
        EXPECT_EQ(PlaceRestoredRecord(*restored, current, L"new"), c.renamed);
        EXPECT_EQ(restored->windowId, c.idAfter);
        EXPECT_EQ(restored->hasPosition, c.placedAfter);
        // Left and top count only together with hasPosition, so they are compared only where a
        // place is expected.
        if (c.placedAfter) {
            EXPECT_EQ(restored->left, c.leftAfter);
            EXPECT_EQ(restored->top, c.topAfter);
        }
    }
}

TEST(RestoreEntries, SizesAndPreviewsReadAsTheListShowsThem) {
    EXPECT_EQ(BackupSizeText(0), L"0 バイト");
    // 1023 is the last size shown in bytes; 1024 is the first in KB, with one decimal.
    EXPECT_EQ(BackupSizeText(1023), L"1023 バイト");
    EXPECT_EQ(BackupSizeText(1024), L"1.0 KB");
    EXPECT_EQ(BackupSizeText(10u * 1024 * 1024), L"10.0 MB");
    // With true as the second argument the text speaks of the damage alone, and the reason does
    // not show.
    EXPECT_EQ(BackupKindText(BackupReason::BeforeDelete, true), L"破損（復元できません）");

    struct Case {
        const wchar_t* memo;
        const wchar_t* preview;
    };
    // Blank lines are skipped, the others trimmed, and the first two joined; "third" in the last
    // row no longer shows.
    const Case cases[] = {
        {L"", L"（空）"},
        {L"\r\n \n\t\n", L"（空）"},
        {L"one", L"one"},
        {L"\n  first  \r\n\r\nsecond\nthird", L"first ／ second"},
    };
    for (const Case& c : cases) {
        auto record = NewCardRecord();
        record->kind = CardKind::Text;
        record->textContent = c.memo;
        EXPECT_EQ(CardPreview(*record), c.preview);
    }
    // One endless line is cut, never half a surrogate pair.
    auto record = NewCardRecord();
    record->kind = CardKind::Text;
    // The pair fills the last two units within kPreviewLength. Making room for the ellipsis would
    // cut between its halves, so both go and the result is one unit shorter than the limit.
    record->textContent =
        std::wstring(kPreviewLength - 2, L'a') + L"\xD83D\xDE00" + std::wstring(1000000, L'b');
    const std::wstring preview = CardPreview(*record);
    EXPECT_EQ(preview, std::wstring(kPreviewLength - 2, L'a') + L"…");

    auto shortcut = NewCardRecord();
    shortcut->kind = CardKind::Shortcut;
    // A folder path ending in a backslash still yields its own name, "Tools", not an empty one.
    shortcut->pinnedPaths = {L"C:\\Tools\\", L"D:\\Work\\plan.txt"};
    EXPECT_EQ(CardPreview(*shortcut), L"タイル 2 個：Tools、plan.txt");
}
