// The stamps sync compares: where a card's shared content changed and when, the tombstones of deleted
// cards, the device id and the sync folder, as settings.json holds them next to what earlier versions wrote.
#include "dialogs/CardSettingsValues.h"
#include "json/Json.h"
#include "settings/ContentStamp.h"
#include "settings/SettingsDocument.h"

#include <gtest/gtest.h>

namespace {
// Runs a settings text through both readers, since the card records and the program-wide settings,
// among them the sync block, are filled by separate calls. A text that does not parse marks the
// test as failed but does not stop it, so later checks may fail as well. The autoUpdate value is
// read and dropped.
AppSettings ReadText(const std::string& text) {
    JsonValue document;
    EXPECT_TRUE(ParseJsonDocument(text, document)) << text;
    AppSettings settings;
    bool autoUpdate = true;
    settings.records = RecordsFromDocument(document, autoUpdate);
    ProgramSettingsFromDocument(document, settings);
    return settings;
}

// Milliseconds in 64 bits: the 200 days used below are 17,280,000,000 ms, more than a 32-bit int
// holds.
constexpr long long kDay = 24LL * 60 * 60 * 1000;
} // namespace

TEST(ContentStamp, RecordOfAnEarlierVersionCountsAsUnchangedAndIsWrittenBackWithoutStamps) {
    const AppSettings read =
        ReadText(R"({"windows":[{"windowId":"a","cardKind":"text","textContent":"x"}]})");
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0]->contentChangedAt, 0);
    EXPECT_EQ(read.records[0]->contentChangedBy, L"");
    EXPECT_TRUE(read.records[0]->contentSeen.empty());
    EXPECT_TRUE(read.sync.deviceId.empty());
    EXPECT_TRUE(read.sync.syncFolder.empty());
    const std::string text = BuildSettingsText(read);
    // Stamps at their defaults are left out of the text altogether, not written as 0 or empty
    // strings, so loading and saving an earlier file adds none of these members.
    for (const char* member :
         {"contentChangedAt", "contentSeen", "deviceId", "syncFolder", "deletedWindows"}) {
        EXPECT_EQ(text.find(member), std::string::npos) << member << " in\n" << text;
    }
}

TEST(ContentStamp, MalformedStampsReadAsUnchanged) {
    // A fraction is cut off, not rounded up. A negative number, a number in quotes, null and a
    // value beyond the 64-bit range all end as 0, which is the same as a card that was never
    // stamped.
    struct Case {
        const char* stamp;
        long long expected;
    } cases[] = {
        {"1766350000123", 1766350000123},
        {"1766350000123.9", 1766350000123},
        {"-5", 0},
        {"\"1766350000123\"", 0},
        {"null", 0},
        {"1e300", 0},
    };
    for (const Case& c : cases) {
        // The same stamp goes in twice, as the card's own change time and as the first entry of
        // its seen list, so one table covers both readers. A bad time drops the whole seen entry
        // instead of keeping the device with time 0.
        const std::string text = std::string(R"({"windows":[{"windowId":"a","contentChangedAt":)") + c.stamp +
                                 R"(,"contentSeen":[{"device":"d","at":)" + c.stamp + R"(},{"at":5},7]}]})";
        const AppSettings read = ReadText(text);
        ASSERT_EQ(read.records.size(), 1u);
        EXPECT_EQ(read.records[0]->contentChangedAt, c.expected) << c.stamp;
        // An entry without a device, or not an object, says nothing.
        EXPECT_EQ(read.records[0]->contentSeen.size(), c.expected > 0 ? 1u : 0u) << c.stamp;
    }
}

TEST(ContentStamp, StampsTombstonesDeviceAndFolderReadBackAsWritten) {
    AppSettings settings;
    settings.sync.deviceId = L"0123456789abcdef0123456789abcdef";
    settings.sync.deviceMadeOn = L"fedcba9876543210fedcba9876543210";
    settings.sync.syncFolder = L"C:\\Users\\u\\OneDrive\\メモ";
    // The second tombstone has quotes in its id and no device, so escaping and an empty deletedBy
    // are both covered by the round trip.
    settings.sync.deletedCards = {{L"gone", 1766350000000, L"dev-b"}, {L"gone \"2\"", 5, L""}};
    auto record = NewCardRecord();
    record->windowId = L"card";
    record->textContent = L"本文";
    // StampContent also enters dev-a in the seen list with the same time. Together with the dev-b
    // entry raised on the next line, that makes the two entries counted after reading.
    StampContent(*record, 1766350000999, L"dev-a");
    RaiseSeen(record->contentSeen, L"dev-b", 1766349999000);
    settings.records.push_back(std::move(record));

    const AppSettings read = ReadText(BuildSettingsText(settings));
    EXPECT_EQ(read.sync.deviceId, settings.sync.deviceId);
    EXPECT_EQ(read.sync.deviceMadeOn, settings.sync.deviceMadeOn);
    EXPECT_EQ(read.sync.syncFolder, settings.sync.syncFolder);
    ASSERT_EQ(read.sync.deletedCards.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.sync.deletedCards[i].windowId, settings.sync.deletedCards[i].windowId);
        EXPECT_EQ(read.sync.deletedCards[i].deletedAt, settings.sync.deletedCards[i].deletedAt);
        EXPECT_EQ(read.sync.deletedCards[i].deletedBy, settings.sync.deletedCards[i].deletedBy);
    }
    ASSERT_EQ(read.records.size(), 1u);
    const CardRecord& card = *read.records[0];
    EXPECT_EQ(card.textContent, L"本文");
    EXPECT_EQ(card.contentChangedAt, 1766350000999);
    EXPECT_EQ(card.contentChangedBy, L"dev-a");
    ASSERT_EQ(card.contentSeen.size(), 2u);
    EXPECT_EQ(SeenAt(card.contentSeen, L"dev-a"), 1766350000999);
    EXPECT_EQ(SeenAt(card.contentSeen, L"dev-b"), 1766349999000);
}

// A stamp takes the current time unless the record already knows an equal or later one; then it
// goes one millisecond past the latest known. With 1000 stored, a clock at 400 gives 1001. With
// 5000 seen from device b, a clock at 1200 gives 5001. Without this, an edit made under a slow
// clock would look older than the content it replaced.
TEST(ContentStamp, AStampNeverFallsBehindTheContentItReplaces) {
    CardRecord record;
    StampContent(record, 1000, L"a");
    EXPECT_EQ(record.contentChangedAt, 1000);
    // The clock was set back: the edit that came later is still the newer one.
    StampContent(record, 400, L"a");
    EXPECT_EQ(record.contentChangedAt, 1001);
    // The content took in a change of a PC whose clock runs ahead.
    RaiseSeen(record.contentSeen, L"b", 5000);
    StampContent(record, 1200, L"a");
    EXPECT_EQ(record.contentChangedAt, 5001);
    EXPECT_EQ(record.contentChangedBy, L"a");
    EXPECT_EQ(SeenAt(record.contentSeen, L"a"), 5001);
    EXPECT_EQ(SeenAt(record.contentSeen, L"b"), 5000);
    // The deletion follows the same rule: a clock at 10 must still give a time after 5001, or the
    // card would seem to have been changed after it was deleted.
    EXPECT_GT(TombstoneFor(record, 10, L"b").deletedAt, record.contentChangedAt);
}

TEST(ContentStamp, TombstonesLastNinetyDaysOncePerCard) {
    // Of the five entries, the one 91 days old goes and the one 89 days old stays. The two for the
    // same card become one, the later at now - 2 by b. An entry a day in the future is kept. The
    // result comes out in the order of the ids, not of the input.
    const long long now = 200 * kDay;
    std::vector<CardTombstone> tombstones = {
        {L"old", now - 91 * kDay, L"a"}, {L"kept", now - 89 * kDay, L"a"}, {L"twice", now - 5, L"a"},
        {L"twice", now - 2, L"b"},       {L"ahead", now + kDay, L"c"},
    };
    PruneTombstones(tombstones, now);
    ASSERT_EQ(tombstones.size(), 3u);
    EXPECT_EQ(tombstones[0].windowId, L"ahead");
    EXPECT_EQ(tombstones[1].windowId, L"kept");
    EXPECT_EQ(tombstones[2].windowId, L"twice");
    EXPECT_EQ(tombstones[2].deletedBy, L"b");
}

// The return value tells whether the stored values differ from before, not whether the dialog was
// confirmed. "Memo " is trimmed to the old title and row -1 leaves the preset alone, so neither
// counts as a change.
TEST(ContentStamp, TheSettingsDialogSaysWhetherSharedContentChanged) {
    struct Case {
        const wchar_t* title;
        long long presetRow;
        bool translucent;
        bool changed;
    } cases[] = {
        {L"Memo", 1, false, false}, {L"Memo ", 1, false, false}, {L"Other", 1, false, true},
        {L"Memo", 2, false, true},  {L"Memo", -1, false, false}, {L"Memo", 1, true, true},
    };
    for (const Case& c : cases) {
        CardRecord record;
        record.windowTitle = L"Memo";
        // Row 1 is the starting preset, so a case with row 1 leaves the colour as it was and row 2
        // alone changes it.
        record.colorPresetId = kColorPresets[1].id;
        EXPECT_EQ(StoreCardSettings(record, {c.title, c.presetRow, c.translucent}), c.changed) << c.title;
    }
}

// The text must be digits with at most a leading minus: a plus sign, a blank or a trailing letter
// gives 0 for the whole text, not the part before it. The largest size accepted is 999,999,999,999
// in either direction; one more gives 0 instead of being clamped.
TEST(ContentStamp, ATestInstancesClockOffsetIsSignedMillisecondsOrNothing) {
    const struct {
        const wchar_t* text;
        long long offset;
    } cases[] = {
        {L"7200000", 7200000},
        {L"-600000", -600000},
        {L"", 0},
        {L"-", 0},
        {L"12x", 0},
        {L"+5", 0},
        {L" 5", 0},
        {L"999999999999", 999999999999},
        {L"1000000000000", 0},
        {L"-999999999999", -999999999999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClockOffsetFromText(c.text), c.offset) << static_cast<int>(std::wstring(c.text).size());
    }
}
