// The program-wide hot keys in settings.json: read when they are strings, written only when set, so
// a file that names none is written back as it was read.
#include "json/Json.h"
#include "settings/SettingsDocument.h"

#include <gtest/gtest.h>

namespace {
// Reads into fresh settings, so a hot key the document does not set stays without a value. A parse
// failure is recorded with the text, and the reading goes on.
AppSettings Read(const std::string& text) {
    JsonValue document;
    EXPECT_TRUE(ParseJsonDocument(text, document)) << text;
    AppSettings settings;
    ProgramSettingsFromDocument(document, settings);
    return settings;
}
} // namespace

// No value and an empty string are different answers: null, a number or a missing member gives no
// value, while "" is kept as a set but empty key. Blanks around a key are trimmed, so " Win+F2 "
// gives "Win+F2".
TEST(SettingsHotkeys, ReadOnlyWhenTheyAreStrings) {
    struct Case {
        const char* text;
        std::optional<std::wstring> search;
        std::optional<std::wstring> raise;
    } cases[] = {
        {R"({"windows":[]})", std::nullopt, std::nullopt},
        {R"({"searchHotkey":"Ctrl+Shift+F12","windows":[]})", L"Ctrl+Shift+F12", std::nullopt},
        {R"({"searchHotkey":"","raiseCardsHotkey":" Win+F2 "})", L"", L"Win+F2"},
        {R"({"searchHotkey":null,"raiseCardsHotkey":12})", std::nullopt, std::nullopt},
        {R"({"SEARCHHOTKEY":"Ctrl+F1"})", L"Ctrl+F1",
         std::nullopt}, // member names ignore case, as autoUpdate
        {R"(["searchHotkey","Ctrl+F1"])", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const AppSettings settings = Read(c.text);
        EXPECT_EQ(settings.searchHotkey, c.search) << c.text;
        EXPECT_EQ(settings.raiseCardsHotkey, c.raise) << c.text;
    }
}

TEST(SettingsHotkeys, WrittenWhenSetAndReadBack) {
    AppSettings settings;
    const std::string unset = BuildSettingsText(settings);
    // Neither member may appear while unset, not even as null; the shared part of their names
    // finds both.
    EXPECT_EQ(unset.find("Hotkey"), std::string::npos);

    // An empty key is set, so it has to be written; left out, it would come back as no value.
    settings.searchHotkey = L"";
    settings.raiseCardsHotkey = L"Ctrl+Shift+F10";
    const std::string text = BuildSettingsText(settings);
    EXPECT_EQ(text, "{\n"
                    "  \"autoUpdate\": true,\n"
                    "  \"searchHotkey\": \"\",\n"
                    "  \"raiseCardsHotkey\": \"Ctrl+Shift+F10\",\n"
                    "  \"pinnedPaths\": [],\n"
                    "  \"windows\": []\n"
                    "}");
    // The round trip keeps the empty key apart from a missing one.
    const AppSettings back = Read(text);
    EXPECT_EQ(back.searchHotkey, settings.searchHotkey);
    EXPECT_EQ(back.raiseCardsHotkey, settings.raiseCardsHotkey);
}
