// The writer's text byte for byte, and what a written file reads back as.
#include "json/Json.h"
#include "settings/SettingsDocument.h"
#include "settings/TextConvert.h"

#include <gtest/gtest.h>

namespace {
// Starts from the defaults of NewCardRecord and replaces only the id, so a field that a test
// leaves alone shows its default in the expected text: the title "New card", a size of 520 by 600,
// the kind "shortcut".
std::unique_ptr<CardRecord> Record(const wchar_t* id) {
    auto record = NewCardRecord();
    record->windowId = id;
    return record;
}
} // namespace

// autoUpdate is set to false because untouched settings write true, as the next test shows; the
// false in the text therefore comes from the field. An empty array stays on the line of its key as
// [].
TEST(SettingsWriter, NoRecordsClosesTheWindowsArrayOnItsLine) {
    AppSettings settings;
    settings.autoUpdate = false;
    // The whole text is compared, so key order, indentation, the space after each colon and the
    // absence of a line break after the last brace all count. A key added to the writer has to be
    // added to the literals in this file too.
    EXPECT_EQ(BuildSettingsText(settings), "{\n"
                                           "  \"autoUpdate\": false,\n"
                                           "  \"pinnedPaths\": [],\n"
                                           "  \"windows\": []\n"
                                           "}");
}

// hasPosition is left alone here. The keys left and top are still written, with null as their
// value, while width and height remain numbers.
TEST(SettingsWriter, RecordWithoutPositionWritesNull) {
    AppSettings settings;
    settings.records.push_back(Record(L"0123456789abcdef0123456789abcdef"));
    // The test sets no colour: the three colour lines come with the default preset "sorvin". The
    // title bar and the content share one value.
    EXPECT_EQ(BuildSettingsText(settings), "{\n"
                                           "  \"autoUpdate\": true,\n"
                                           "  \"pinnedPaths\": [],\n"
                                           "  \"windows\": [\n"
                                           "    {\n"
                                           "      \"windowId\": \"0123456789abcdef0123456789abcdef\",\n"
                                           "      \"windowTitle\": \"New card\",\n"
                                           "      \"titleBarColor\": \"#CC333258\",\n"
                                           "      \"contentBackgroundColor\": \"#CC333258\",\n"
                                           "      \"borderColor\": \"#55FFFFFF\",\n"
                                           "      \"colorPresetId\": \"sorvin\",\n"
                                           "      \"semiTransparent\": false,\n"
                                           "      \"chromePinned\": false,\n"
                                           "      \"contentPanelExpanded\": true,\n"
                                           "      \"excludeFromScreenCapture\": false,\n"
                                           "      \"left\": null,\n"
                                           "      \"top\": null,\n"
                                           "      \"width\": 520,\n"
                                           "      \"height\": 600,\n"
                                           "      \"cardKind\": \"shortcut\",\n"
                                           "      \"textContent\": \"\",\n"
                                           "      \"pinnedPaths\": []\n"
                                           "    }\n"
                                           "  ]\n"
                                           "}");
}

// The first record sets nearly every field away from its default and the second covers the
// fallbacks. Together they also fix the comma between two records and the layout of a filled path
// list, one path to a line.
TEST(SettingsWriter, PositionPathsPresetSpellingAndSecondRecord) {
    AppSettings settings;
    auto first = Record(L"a1");
    first->windowTitle = L"Tools";
    // The capital letter is deliberate: the preset is found regardless of case, its own spelling
    // "forest" is written, and both background colours change with it to #CC203028.
    first->colorPresetId = L"Forest";
    first->semiTransparent = true;
    first->chromePinned = true;
    first->excludeFromScreenCapture = true;
    first->hasPosition = true;
    first->left = 120;
    first->top = 133.5;
    first->width = 640.25;
    // A tenth has no exact double, yet it has to be written as 0.1. Printing 17 digits for every
    // number would give 0.10000000000000001 and break the comparison.
    first->height = 0.1;
    // Each backslash of a path is doubled in the JSON and doubled again in the C++ literal, which
    // is why C:\Work appears with four of them in the expected text.
    first->pinnedPaths = {L"C:\\Work", L"D:\\b.txt"};
    // The list takes over the record and leaves this pointer null, so all fields have to be set
    // before this line.
    settings.records.push_back(std::move(first));
    auto second = Record(L"b2");
    // An id that matches no preset is not carried into the file: both the id and the colours fall
    // back to those of "sorvin".
    second->colorPresetId = L"unknown";
    second->kind = CardKind::Text;
    second->hasPosition = true;
    // A whole number is written without a decimal point, and a negative position, as on a monitor
    // left of the primary one, keeps its sign.
    second->left = -1920;
    // A third comes out with 17 significant digits, 0.33333333333333331. Sixteen would already
    // read back as the same double, so a formatter that picks the shortest form would fail here
    // although it passes for 0.1.
    second->top = 1.0 / 3;
    settings.records.push_back(std::move(second));
    EXPECT_EQ(BuildSettingsText(settings), "{\n"
                                           "  \"autoUpdate\": true,\n"
                                           "  \"pinnedPaths\": [],\n"
                                           "  \"windows\": [\n"
                                           "    {\n"
                                           "      \"windowId\": \"a1\",\n"
                                           "      \"windowTitle\": \"Tools\",\n"
                                           "      \"titleBarColor\": \"#CC203028\",\n"
                                           "      \"contentBackgroundColor\": \"#CC203028\",\n"
                                           "      \"borderColor\": \"#55FFFFFF\",\n"
                                           "      \"colorPresetId\": \"forest\",\n"
                                           "      \"semiTransparent\": true,\n"
                                           "      \"chromePinned\": true,\n"
                                           "      \"contentPanelExpanded\": true,\n"
                                           "      \"excludeFromScreenCapture\": true,\n"
                                           "      \"left\": 120,\n"
                                           "      \"top\": 133.5,\n"
                                           "      \"width\": 640.25,\n"
                                           "      \"height\": 0.1,\n"
                                           "      \"cardKind\": \"shortcut\",\n"
                                           "      \"textContent\": \"\",\n"
                                           "      \"pinnedPaths\": [\n"
                                           "        \"C:\\\\Work\",\n"
                                           "        \"D:\\\\b.txt\"\n"
                                           "      ]\n"
                                           "    },\n"
                                           "    {\n"
                                           "      \"windowId\": \"b2\",\n"
                                           "      \"windowTitle\": \"New card\",\n"
                                           "      \"titleBarColor\": \"#CC333258\",\n"
                                           "      \"contentBackgroundColor\": \"#CC333258\",\n"
                                           "      \"borderColor\": \"#55FFFFFF\",\n"
                                           "      \"colorPresetId\": \"sorvin\",\n"
                                           "      \"semiTransparent\": false,\n"
                                           "      \"chromePinned\": false,\n"
                                           "      \"contentPanelExpanded\": true,\n"
                                           "      \"excludeFromScreenCapture\": false,\n"
                                           "      \"left\": -1920,\n"
                                           "      \"top\": 0.33333333333333331,\n"
                                           "      \"width\": 520,\n"
                                           "      \"height\": 600,\n"
                                           "      \"cardKind\": \"text\",\n"
                                           "      \"textContent\": \"\",\n"
                                           "      \"pinnedPaths\": []\n"
                                           "    }\n"
                                           "  ]\n"
                                           "}");
}

// Each search text holds the indentation, the key, the full value and what follows it, so a value
// that is cut short or has something appended is not found.
TEST(SettingsWriter, StringsAreEscapedAndWrittenAsUtf8) {
    AppSettings settings;
    auto record = Record(L"id\"1");
    // The space after \x01 is needed: a hex escape takes in all hex digits that follow it. The
    // title mixes a quote, a backslash, a tab, a control character, a character outside ASCII and
    // a slash.
    record->windowTitle = L"a\"b\\c\td\x01 \u65E5/";
    record->textContent = L"line 1\r\nline 2\n\x1B";
    record->pinnedPaths = {L"\\\\server\\share"};
    settings.records.push_back(std::move(record));
    const std::string text = BuildSettingsText(settings);
    EXPECT_NE(text.find("      \"windowId\": \"id\\\"1\",\n"), std::string::npos);
    // The tab has a short escape, control character 1 needs the four-digit form, U+65E5 becomes
    // the three bytes E6 97 A5, and the slash is left as it is.
    EXPECT_NE(text.find("      \"windowTitle\": \"a\\\"b\\\\c\\td\\u0001 \xE6\x97\xA5/\",\n"),
              std::string::npos);
    EXPECT_NE(text.find("      \"textContent\": \"line 1\\r\\nline 2\\n\\u001b\",\n"), std::string::npos);
    EXPECT_NE(text.find("      \"pinnedPaths\": [\n        \"\\\\\\\\server\\\\share\"\n      ]\n"),
              std::string::npos);
    // The document's own lines end in LF alone and the memo's CR exists only as an escape, so a
    // raw CR byte anywhere is an error.
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

// A long memo goes into the document a piece at a time. Patterns of odd length put every one of their
// units at the end of some piece: surrogate pairs, lone surrogates, CR LF and other escapes.
TEST(SettingsWriter, LongTextGivesTheBytesOfTheWholeTextConvertedAtOnce) {
    // The patterns have 7, 9 and 9 units. Ends that lie 8192 units apart move on by 2 units in
    // each of them, since 8190 is a multiple of both 7 and 9; for 7 the positions run 2, 4, 6, 1,
    // 3, 5, 0. With an even length such steps would miss half of the positions.
    const std::wstring patterns[] = {
        L"a\xD83D"
        L"\xDE00\r\n\xD83D\u65E5", // a pair, CR LF, a lone high surrogate
        L"\"\x01\xDE00x\xD83D"
        L"\xDE00\\\r\n", // a lone low surrogate, quote, control
        L"\u00E9\xDBFF"
        L"\xDFFF\n\r\t\u3042\u3044\u3046", // the last pair, LF CR
    };
    for (const std::wstring& pattern : patterns) {
        std::wstring text;
        // For the 7-unit pattern this asks for at least 8192 * 9 = 73728 units: nine stretches of
        // 8192, two more than one round through the pattern takes. Only whole patterns are added,
        // so the text ends slightly above that, at 73731.
        while (text.size() < 8192 * (pattern.size() + 2)) {
            text += pattern;
        }
        AppSettings settings;
        auto record = Record(L"long");
        record->kind = CardKind::Text;
        record->textContent = text;
        settings.records.push_back(std::move(record));
        // The reference converts and escapes the text in a single call, where no piece can end
        // inside a pair. The key before it and the comma after it tie the match to the complete
        // value.
        std::string expected = "      \"textContent\": ";
        AppendJsonString(expected, WideToUtf8(text));
        expected += ",\n";
        const std::string written = BuildSettingsText(settings);
        EXPECT_NE(written.find(expected), std::string::npos) << "pattern of " << pattern.size() << " units";
    }
}

// Writes the settings, parses the text, reads the records back and compares them field by field,
// then writes the result once more.
TEST(SettingsWriter, WrittenTextReadsBackAsTheSameRecords) {
    AppSettings settings;
    settings.autoUpdate = false;
    auto a = Record(L"aaaa");
    a->windowTitle = L"\u30E1\u30E2 \"quoted\"";
    a->colorPresetId = L"wine";
    a->kind = CardKind::Text;
    // Spaces at both ends, CR LF, a tab and a lone LF have to survive, so neither the writer nor
    // the reader may trim the memo or unify its line ends.
    a->textContent = L"  keep\r\n\tall of it \n";
    a->hasPosition = true;
    // The numbers are compared below for exact equality, so the digits written must identify the
    // same double. Rounding to six decimals, for example, would turn the 1e-7 of the next line
    // into 0.
    a->left = -37.123456789012345;
    a->top = 1e-7;
    a->width = 333.3;
    a->height = 1234.5;
    a->semiTransparent = true;
    settings.records.push_back(std::move(a));
    auto b = Record(L"bbbb");
    b->pinnedPaths = {L"C:\\x", L"C:\\y \u00E9"};
    b->chromePinned = true;
    b->excludeFromScreenCapture = true;
    settings.records.push_back(std::move(b));

    const std::string text = BuildSettingsText(settings);
    JsonValue document;
    ASSERT_TRUE(ParseJsonDocument(text, document));
    // Starts as the opposite of what was written, so the check below fails if the reader leaves
    // the variable untouched.
    bool autoUpdate = true;
    const auto records = RecordsFromDocument(document, autoUpdate);
    EXPECT_FALSE(autoUpdate);
    // Ends the test on a difference, because the loop uses one index for both lists.
    ASSERT_EQ(records.size(), settings.records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const CardRecord& x = *records[i];
        const CardRecord& y = *settings.records[i];
        EXPECT_EQ(x.windowId, y.windowId);
        EXPECT_EQ(x.windowTitle, y.windowTitle);
        EXPECT_EQ(x.colorPresetId, y.colorPresetId);
        EXPECT_EQ(x.semiTransparent, y.semiTransparent);
        EXPECT_EQ(x.chromePinned, y.chromePinned);
        EXPECT_EQ(x.excludeFromScreenCapture, y.excludeFromScreenCapture);
        // The second record has no position: its left and top were written as null and have to
        // come back as the same values an untouched record holds.
        EXPECT_EQ(x.hasPosition, y.hasPosition);
        EXPECT_EQ(x.left, y.left);
        EXPECT_EQ(x.top, y.top);
        EXPECT_EQ(x.width, y.width);
        EXPECT_EQ(x.height, y.height);
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.textContent, y.textContent);
        EXPECT_EQ(x.pinnedPaths, y.pinnedPaths);
    }
    AppSettings again;
    again.autoUpdate = autoUpdate;
    for (const auto& record : records) {
        // The list read back is const, so its records are copied into new ones that the second
        // settings object owns.
        again.records.push_back(std::make_unique<CardRecord>(*record));
    }
    // Writing the records read back must give the same bytes. This also covers what the field
    // comparison leaves out, such as the colours, and shows that repeated loading and saving does
    // not drift.
    EXPECT_EQ(BuildSettingsText(again), text);
}
