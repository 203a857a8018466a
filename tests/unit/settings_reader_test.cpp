// Reading records: every malformed value is repaired by its own rule and never
// stops the other values or records from being read.
#include "json/Json.h"
#include "settings/SettingsDocument.h"
#include "settings/StoredGeometry.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace {
// The form of an identifier made by the reader: exactly 32 characters, digits or the lower-case
// letters a to f.
bool IsGeneratedId(const std::wstring& id) {
    if (id.size() != 32) {
        return false;
    }
    for (wchar_t c : id) {
        // Capital letters are refused too, so an identifier written in upper case would not pass
        // as a generated one.
        if (!std::iswdigit(c) && (c < L'a' || c > L'f')) {
            return false;
        }
    }
    return true;
}

// Compares field by field so that a failure names the field. An empty expected identifier means
// that the reader had to make one, whose value cannot be known beforehand; then only its form is
// checked.
void ExpectSameRecord(const CardRecord& actual, const CardRecord& expected) {
    if (expected.windowId.empty()) {
        EXPECT_TRUE(IsGeneratedId(actual.windowId)) << "windowId";
    } else {
        EXPECT_EQ(actual.windowId, expected.windowId);
    }
    EXPECT_EQ(actual.windowTitle, expected.windowTitle);
    EXPECT_EQ(actual.colorPresetId, expected.colorPresetId);
    EXPECT_EQ(actual.semiTransparent, expected.semiTransparent);
    EXPECT_EQ(actual.chromePinned, expected.chromePinned);
    EXPECT_EQ(actual.excludeFromScreenCapture, expected.excludeFromScreenCapture);
    EXPECT_EQ(actual.hasPosition, expected.hasPosition);
    // The coordinates are compared even without a position: a record with only one usable
    // coordinate must keep both defaults, not half of what was read.
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.kind, expected.kind);
    EXPECT_EQ(actual.textContent, expected.textContent);
    EXPECT_EQ(actual.pinnedPaths, expected.pinnedPaths);
}

// One row of the table: a record as it stands in the file and the ways in which the result differs
// from a new record. An expect function that does nothing says that the whole input was replaced
// by defaults or ignored.
struct RecordCase {
    const char* name;
    const char* json;              // one element of "windows"
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*expect)(CardRecord& r); // applied to a new record with an empty identifier
};

const RecordCase kRecordCases[] = {
    {"empty object gives the defaults and a new identifier", "{}", [](CardRecord&) {}},
    {"identifier and title are trimmed", R"({"windowId":"  abc\t","windowTitle":"  Notes \n"})",
     [](CardRecord& r) {
         // Setting the identifier here also switches the comparison from the generated form to
         // this exact value.
         r.windowId = L"abc";
         r.windowTitle = L"Notes";
     }},
    {"blank identifier and blank title are replaced", R"({"windowId":"   ","windowTitle":" \t\r\n "})",
     [](CardRecord&) {}},
    {"title that is not a string", R"({"windowTitle":5})", [](CardRecord&) {}},
    {"title in other letter case and duplicate keys: the first counts",
     R"({"WINDOWTITLE":"first","windowTitle":"second"})", [](CardRecord& r) { r.windowTitle = L"first"; }},
    {"non-ASCII title", "{\"windowTitle\":\"\xE6\x97\xA5\xE6\x9C\xAC\"}",
     [](CardRecord& r) { r.windowTitle = L"\u65E5\u672C"; }},
    {"preset with a capital letter is kept as read", R"({"colorPresetId":"Forest"})",
     [](CardRecord& r) { r.colorPresetId = L"Forest"; }},
    {"preset identifier is trimmed", R"({"colorPresetId":" navy "})",
     [](CardRecord& r) { r.colorPresetId = L"navy"; }},
    {"a known preset wins over the title bar colour",
     R"({"colorPresetId":"black","titleBarColor":"#CC402030"})",
     [](CardRecord& r) { r.colorPresetId = L"black"; }},
    {"nine-character colour picks the nearest preset", R"({"titleBarColor":"#CC402030"})",
     [](CardRecord& r) { r.colorPresetId = L"wine"; }},
    {"unknown preset falls back to the colour", R"({"colorPresetId":"purple","titleBarColor":"#CC402030"})",
     [](CardRecord& r) { r.colorPresetId = L"wine"; }},
    {"seven-character colour picks the nearest preset", R"({"titleBarColor":"#402030"})",
     [](CardRecord& r) { r.colorPresetId = L"wine"; }},
    {"alpha of a nine-character colour is ignored", R"({"titleBarColor":"#00212121"})",
     [](CardRecord& r) { r.colorPresetId = L"black"; }},
    {"lower-case hex digits", R"({"titleBarColor":"#1a2a4a"})",
     [](CardRecord& r) { r.colorPresetId = L"navy"; }},
    {"five-character colour gives row 0", R"({"titleBarColor":"#4020"})", [](CardRecord&) {}},
    {"eight-character colour gives row 0", R"({"titleBarColor":"#C402030"})", [](CardRecord&) {}},
    {"colour without the number sign gives row 0", R"({"titleBarColor":"CC402030"})", [](CardRecord&) {}},
    {"colour that is not a string gives row 0", R"({"titleBarColor":4202544})", [](CardRecord&) {}},
    {"flags are read only from booleans",
     R"({"semiTransparent":true,"chromePinned":"true","excludeFromScreenCapture":1})",
     [](CardRecord& r) { r.semiTransparent = true; }},
    {"all flags set", R"({"semiTransparent":true,"chromePinned":true,"excludeFromScreenCapture":true})",
     [](CardRecord& r) {
         // The row before has "true" as a string and 1 as a number, and both leave their flag
         // alone; here the three real booleans are taken.
         r.semiTransparent = true;
         r.chromePinned = true;
         r.excludeFromScreenCapture = true;
     }},
    {"left without top gives no position", R"({"left":120})", [](CardRecord&) {}},
    {"top without left gives no position", R"({"top":120})", [](CardRecord&) {}},
    {"null position", R"({"left":null,"top":null})", [](CardRecord&) {}},
    {"position as strings", R"({"left":"10","top":"20"})", [](CardRecord&) {}},
    {"negative left is taken as it is", R"({"left":-1200,"top":40.5})",
     [](CardRecord& r) {
         // Negative coordinates are normal where a screen lies to the left of or above the main
         // one, so they are not repaired.
         r.hasPosition = true;
         r.left = -1200;
         r.top = 40.5;
     }},
    {"large position is taken as it is", R"({"left":99999.5,"top":-0})",
     [](CardRecord& r) {
         // The file's -0 compares equal to 0, so its sign makes no difference here.
         r.hasPosition = true;
         r.left = 99999.5;
         r.top = 0;
     }},
    {"absurd positions are clamped", R"({"left":1e300,"top":-1180591620717411303424})",
     [](CardRecord& r) {
         // The second number is 2 to the power of 70, too large for a 64-bit integer. It still
         // counts as a position and ends at the bound on its own side, -100000, instead of being
         // dropped.
         r.hasPosition = true;
         r.left = 100000;
         r.top = -100000;
     }},
    {"positions just past the range", R"({"left":-1e10,"top":100000.5})",
     [](CardRecord& r) {
         // Half a unit past the bound is cut to it just as 1e10 is: 100000.5 becomes 100000.
         r.hasPosition = true;
         r.left = -100000;
         r.top = 100000;
     }},
    {"absurd sizes are clamped", R"({"width":1e300,"height":1180591620717411303424})",
     [](CardRecord& r) {
         // Sizes have their own, smaller upper bound of 16384, and going past it does not bring
         // back the default.
         r.width = 16384;
         r.height = 16384;
     }},
    {"sizes at and just past the largest", R"({"width":16384,"height":16384.25})",
     [](CardRecord& r) {
         // The bound itself is allowed and stays 16384; 16384.25 is cut to it.
         r.width = 16384;
         r.height = 16384;
     }},
    {"a size of 1e10", R"({"width":1e10,"height":1e10})",
     [](CardRecord& r) {
         r.width = 16384;
         r.height = 16384;
     }},
    {"a NaN position counts as missing", R"({"left":NaN,"top":5})", [](CardRecord&) {}},
    {"an infinite position counts as missing", R"({"left":5,"top":-Infinity})", [](CardRecord&) {}},
    {"width 100 is raised to 320", R"({"width":100})", [](CardRecord& r) { r.width = 320; }},
    {"width 0.5 gives the default", R"({"width":0.5})", [](CardRecord&) {}},
    {"width 1 gives the default", R"({"width":1})", [](CardRecord&) {}},
    {"width 1.5 is raised to 320", R"({"width":1.5})", [](CardRecord& r) { r.width = 320; }},
    {"width as a string gives the default", R"({"width":"800"})", [](CardRecord&) {}},
    {"infinite width gives the default", R"({"width":Infinity})", [](CardRecord&) {}},
    {"fractional width is kept", R"({"width":900.25,"height":700})",
     [](CardRecord& r) {
         // Sizes within the range are not rounded to whole numbers.
         r.width = 900.25;
         r.height = 700;
     }},
    {"height 150 is raised to 200", R"({"height":150})", [](CardRecord& r) { r.height = 200; }},
    {"height 0 gives the default", R"({"height":0})", [](CardRecord&) {}},
    {"negative height gives the default", R"({"height":-300})", [](CardRecord&) {}},
    {"kind text in capitals", R"({"cardKind":"TEXT"})", [](CardRecord& r) { r.kind = CardKind::Text; }},
    {"kind text is trimmed", R"({"cardKind":" text "})", [](CardRecord& r) { r.kind = CardKind::Text; }},
    {"unknown kind gives a shortcut card", R"({"cardKind":"memo"})", [](CardRecord&) {}},
    {"kind that is not a string", R"({"cardKind":1})", [](CardRecord&) {}},
    {"text content is kept whole", R"({"textContent":"  first\r\n second \n\t"})",
     [](CardRecord& r) { r.textContent = L"  first\r\n second \n\t"; }},
    {"text content that is not a string", R"({"textContent":["a"]})", [](CardRecord&) {}},
    {"paths are trimmed, blanks dropped and duplicates in other case skipped",
     R"({"pinnedPaths":["C:\\Work\\a.txt"," c:\\work\\A.TXT ","   ","",5,null," D:\\b ","d:\\B","C:\\Work"]})",
     [](CardRecord& r) {
         // Of the nine elements three remain. The second is the first one again once trimmed and
         // compared without case, two are blank, 5 and null are no strings, and "d:\B" repeats
         // "D:\b". The first spelling is the one kept, in file order, and the folder C:\Work is no
         // duplicate of a file inside it.
         r.pinnedPaths = {L"C:\\Work\\a.txt", L"D:\\b", L"C:\\Work"};
     }},
    {"paths that are not an array", R"({"pinnedPaths":"C:\\a"})", [](CardRecord&) {}},
    {"ignored members", R"({"borderColor":"#55FFFFFF","contentPanelExpanded":false,"extra":{"x":[1]}})",
     [](CardRecord&) {}},
};
} // namespace

TEST(SettingsReader, RecordRules) {
    for (const RecordCase& c : kRecordCases) {
        // Puts the name of the row into each failure message, since the rows share the same
        // checks.
        SCOPED_TRACE(c.name);
        JsonValue value;
        // The rows with NaN and Infinity need a parser that accepts these words, although standard
        // JSON has no such numbers. A row that does not parse ends the test, and the rows after it
        // are not run.
        ASSERT_TRUE(ParseJsonDocument(c.json, value));
        CardRecord expected;
        // Starts from the same defaults as the reader, so a row states only what its input
        // changes.
        c.expect(expected);
        ExpectSameRecord(*RecordFromJson(value), expected);
    }
}

TEST(SettingsReader, GeneratedIdentifiersDiffer) {
    JsonValue value;
    ASSERT_TRUE(ParseJsonDocument("{}", value));
    // The same value is read twice, so the identifiers can differ only if a new one is made on
    // each read and not derived from the content.
    EXPECT_NE(RecordFromJson(value)->windowId, RecordFromJson(value)->windowId);
}

// A document counts as settings when it has a "windows" array that is either empty or holds at
// least one object. An empty array is a valid state with no cards, while [1,"x",null,[{}]] has
// elements but no record and is kept aside. The value of autoUpdate is read independently:
// {"autoUpdate":false} is no settings file, yet its false is taken.
TEST(SettingsReader, DocumentLevel) {
    struct DocumentCase {
        const char* name;
        std::string json;
        size_t records;
        bool autoUpdate;
        bool settings; // a settings file, not one to keep aside
    };
    const DocumentCase cases[] = {
        {"top level that is not an object", R"([{"windows":[{}]}])", 0, true, false},
        {"a string", R"("{\"windows\":[{}]}")", 0, true, false},
        {"null", "null", 0, true, false},
        {"a number", "5", 0, true, false},
        {"no windows member", R"({"autoUpdate":false})", 0, false, false},
        {"autoUpdate in capitals", R"({"AUTOUPDATE":false,"windows":[]})", 0, false, true},
        {"autoUpdate that is not a boolean", R"({"autoUpdate":"false","windows":[{}]})", 1, true, true},
        {"first of duplicate autoUpdate keys", R"({"autoUpdate":false,"autoUpdate":true})", 0, false, false},
        {"windows that is not an array", R"({"windows":{"a":{}}})", 0, true, false},
        {"windows that is null", R"({"windows":null})", 0, true, false},
        {"an empty windows array: every card deleted", R"({"windows":[]})", 0, true, true},
        {"windows of no object", R"({"windows":[1,"x",null,[{}]]})", 0, true, false},
        {"elements that are not objects are skipped", R"({"windows":[1,{},"x",null,[{}],{}]})", 2, true,
         true},
        {"a byte order mark is skipped", "\xEF\xBB\xBF{\"autoUpdate\":false,\"windows\":[{}]}", 1, false,
         true},
        {"top-level paths are ignored", R"({"pinnedPaths":["C:\\a"],"windows":[{}]})", 1, true, true},
        {"windows in capitals", R"({"WINDOWS":[{}]})", 1, true, true},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue document;
        ASSERT_TRUE(ParseJsonDocument(c.json, document));
        // Starts as true and is changed only by a real boolean, so the rows with a missing or
        // malformed value expect true.
        bool autoUpdate = true;
        // Has to come before the check below, which takes the number of records to tell an array
        // without any usable element from one with cards.
        const size_t records = RecordsFromDocument(document, autoUpdate).size();
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(autoUpdate, c.autoUpdate);
        EXPECT_EQ(IsSettingsDocument(document, records), c.settings);
    }
}

TEST(SettingsReader, RecordsKeepFileOrder) {
    JsonValue document;
    ASSERT_TRUE(ParseJsonDocument(
        R"({"windows":[{"windowId":"one"},{"windowId":"two"},{"windowId":"three"}]})", document));
    bool autoUpdate = true;
    const auto records = RecordsFromDocument(document, autoUpdate);
    // Fatal on purpose: the lines below index the list and would read past its end if a record
    // were missing.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->windowId, L"one");
    EXPECT_EQ(records[1]->windowId, L"two");
    EXPECT_EQ(records[2]->windowId, L"three");
}

TEST(SettingsReader, StoredGeometryClamp) {
    struct Case {
        // One input goes through both clamps, so a row shows where they differ: 319.5 stays as a
        // coordinate but is raised to 320 as a width, and 99999.99 stays as a coordinate but is
        // cut to 16384 as a width.
        double value;
        double coordinate;
        double width;
    };
    const Case cases[] = {
        {0, 0, 320},
        {-0.5, -0.5, 320},
        {319.5, 319.5, 320},
        {320, 320, 320},
        {1234.75, 1234.75, 1234.75},
        {16384, 16384, 16384},
        {16384.5, 16384.5, 16384},
        {99999.99, 99999.99, 16384},
        {100000, 100000, 16384},
        {100000.01, 100000, 16384},
        {-100000.01, -100000, 320},
        {1e10, 100000, 16384},
        {-1e10, -100000, 320},
        {1180591620717411303424.0, 100000, 16384},
        {1e300, 100000, 16384},
        {-1e300, -100000, 320},
        {1.7976931348623157e308, 100000, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ClampCardCoordinate(c.value), c.coordinate);
        // The clamp only raises or cuts: 0 and -0.5 become 320. Giving such sizes the default
        // instead, as the record table expects for values up to 1, has to be decided by the reader
        // before it clamps.
        EXPECT_EQ(ClampCardExtent(c.value, kMinCardWidth), c.width);
    }
    // The lower bound comes from the caller, so the same 150 that is raised to 200 as a height
    // would become 320 as a width.
    EXPECT_EQ(ClampCardExtent(150, kMinCardHeight), 200);
    // Every clamped value converts to window pixels without leaving the int range, even at 2000 % DPI.
    EXPECT_LT(kMaxCardCoordinate * 1920 / 96 + kMaxCardExtent * 1920 / 96, 2147483647.0);
}
