// The settings file's spelling of a hot key, both ways, and the hot key control's value.
#include "search/HotkeyText.h"

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}
} // namespace

TEST(HotkeyText, ParsesModifiersFirstAndSpellsThemCanonically) {
    struct Case {
        const wchar_t* text;
        unsigned modifiers;
        unsigned key;
        const wchar_t* canonical;
    } cases[] = {
        {L"Ctrl+Shift+F12", MOD_CONTROL | MOD_SHIFT, VK_F12, L"Ctrl+Shift+F12"},
        {L"shift+ctrl+f11", MOD_CONTROL | MOD_SHIFT, VK_F11, L"Ctrl+Shift+F11"},
        {L" Win + Alt + Space ", MOD_WIN | MOD_ALT, VK_SPACE, L"Alt+Win+Space"},
        {L"Control+Windows+K", MOD_CONTROL | MOD_WIN, 'K', L"Ctrl+Win+K"},
        {L"Ctrl+0", MOD_CONTROL, '0', L"Ctrl+0"},
        {L"Alt+F1", MOD_ALT, VK_F1, L"Alt+F1"},
        {L"Ctrl+F24", MOD_CONTROL, VK_F24, L"Ctrl+F24"},
        {L"F13", 0, VK_F13, L"F13"},
        {L"Ctrl+PgUp", MOD_CONTROL, VK_PRIOR, L"Ctrl+PageUp"},
        {L"Ctrl+Escape", MOD_CONTROL, VK_ESCAPE, L"Ctrl+Esc"},
        {L"Ctrl+Num7", MOD_CONTROL, VK_NUMPAD7, L"Ctrl+Num7"},
        {L"Ctrl+Alt+Shift+Win+Pause", MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN, VK_PAUSE,
         L"Ctrl+Alt+Shift+Win+Pause"},
        {L"Ctrl\u3000+\u3000B", MOD_CONTROL, 'B', L"Ctrl+B"}, // ideographic spaces from a Japanese IME
    };
    for (const Case& c : cases) {
        const std::optional<Hotkey> hotkey = ParseHotkey(c.text);
        ASSERT_TRUE(hotkey.has_value()) << Narrow(c.text);
        EXPECT_EQ(hotkey->modifiers, c.modifiers) << Narrow(c.text);
        EXPECT_EQ(hotkey->key, c.key) << Narrow(c.text);
        EXPECT_EQ(FormatHotkey(*hotkey), c.canonical) << Narrow(c.text);
        EXPECT_EQ(ParseHotkey(FormatHotkey(*hotkey)), hotkey) << Narrow(c.text);
    }
}

TEST(HotkeyText, BlankIsOffAndNonsenseIsRefused) {
    for (const wchar_t* off : {L"", L"   ", L"\t"}) {
        const std::optional<Hotkey> hotkey = ParseHotkey(off);
        ASSERT_TRUE(hotkey.has_value());
        EXPECT_TRUE(hotkey->IsOff());
        EXPECT_EQ(FormatHotkey(*hotkey), L"");
    }
    for (const wchar_t* bad : {
             L"F11",               // a key every program uses, taken from all of them
             L"Shift+A",           // types a capital
             L"K",                 // types a letter
             L"Ctrl+",             // no key
             L"+F11",              // an empty modifier
             L"Ctrl+Ctrl+F11",     // a modifier twice
             L"Ctrl+F11+F12",      // two keys
             L"Ctrl+Shift",        // modifiers only
             L"Ctrl+F0",           // no such key
             L"Ctrl+F25",          //
             L"Ctrl+F011",         //
             L"Ctrl+Hyper+F11",    // no such modifier
             L"Ctrl+Shift+AB",     // no such key name
             L"Ctrl+Shift+\u00C4", // a letter outside A to Z has no fixed key
         }) {
        EXPECT_FALSE(ParseHotkey(bad).has_value()) << Narrow(bad);
    }
}

TEST(HotkeyText, TheDefaultParsesAndAvoidsCtrlAltAndF12) {
    const std::optional<Hotkey> hotkey = ParseHotkey(kDefaultSearchHotkey);
    ASSERT_TRUE(hotkey.has_value());
    EXPECT_FALSE(hotkey->IsOff());
    EXPECT_NE(hotkey->modifiers & (MOD_CONTROL | MOD_ALT), static_cast<unsigned>(MOD_CONTROL | MOD_ALT));
    EXPECT_NE(hotkey->key, static_cast<unsigned>(VK_F12));
    EXPECT_EQ(FormatHotkey(*hotkey), kDefaultSearchHotkey);
}

TEST(HotkeyText, TheHotKeyControlsValueMapsBothWays) {
    struct Case {
        unsigned value;
        Hotkey hotkey;
    } cases[] = {
        {(HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8 | VK_F11, {MOD_CONTROL | MOD_SHIFT, VK_F11}},
        {HOTKEYF_ALT << 8 | 'Q', {MOD_ALT, 'Q'}},
        {(HOTKEYF_CONTROL | HOTKEYF_EXT) << 8 | VK_HOME, {MOD_CONTROL, VK_HOME}},
        {(HOTKEYF_ALT | HOTKEYF_EXT) << 8 | VK_DELETE, {MOD_ALT, VK_DELETE}},
        {0, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HotkeyFromControl(c.value), c.hotkey) << c.value;
        EXPECT_EQ(ControlValueOf(c.hotkey), c.value) << c.value;
    }
    // Modifiers without a key are what the control shows while they are held: still off.
    EXPECT_TRUE(HotkeyFromControl(HOTKEYF_CONTROL << 8).IsOff());
    // Win has no place in the control; the key stays, the rest of the combination too.
    EXPECT_EQ(ControlValueOf(Hotkey{MOD_WIN | MOD_SHIFT, 'S'}),
              static_cast<unsigned>(HOTKEYF_SHIFT << 8 | 'S'));
}
