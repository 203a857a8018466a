#pragma once
// A global hot key as the settings file spells it: modifiers first, then one key, joined by "+"
// ("Ctrl+Shift+F11"). Plain values in and out, so the spelling is checked on tables.
#include <optional>
#include <string>
#include <string_view>

// Modifier bits as RegisterHotKey takes them (MOD_ALT 1, MOD_CONTROL 2, MOD_SHIFT 4, MOD_WIN 8).
struct Hotkey {
    unsigned modifiers = 0;
    unsigned key = 0; // a virtual-key code; 0 with no modifiers is "off"

    bool IsOff() const { return key == 0; }
    friend bool operator==(const Hotkey&, const Hotkey&) = default;
};

// The search window's key when the settings name none. Ctrl+Shift with a function key: no Windows
// shortcut, no IME key (the IMEs convert with F6 to F10) and few programs use it, it needs no Alt
// (whose release would open the menu of the program in front) and it is no AltGr combination.
// F12 is left alone: the system keeps it for debuggers.
constexpr std::wstring_view kDefaultSearchHotkey = L"Ctrl+Shift+F11";

// Blank text is off; the names compare without regard to case and may have blanks around them.
// Empty when the text names no key the program can register: an unknown name, a modifier twice,
// no key or two, or a key that needs Ctrl, Alt or Win and has none of them.
std::optional<Hotkey> ParseHotkey(std::wstring_view text);
// The canonical spelling (Ctrl, Alt, Shift, Win, then the key); empty for off or an unnamed key.
std::wstring FormatHotkey(const Hotkey& hotkey);

// The hot key control's value (HKM_GETHOTKEY: key in the low byte, HOTKEYF_* in the next) and back.
Hotkey HotkeyFromControl(unsigned value);
unsigned ControlValueOf(const Hotkey& hotkey);
