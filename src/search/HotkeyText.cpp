/*
 * Converts a hot key between three forms: the settings text, the Hotkey value with its MOD_ bits
 * and virtual-key code, and the packed number of the hot key control. Parsing cuts the text at the
 * plus signs and looks the parts up through ModifierBit and KeyCode; formatting goes the other way
 * through KeyNameOf. Both directions use the same constant tables, with the aliases consulted in
 * parsing alone. The functions keep no state, so they can be called in any order.
 */
#include "search/HotkeyText.h"

#include <windows.h>

#include <commctrl.h>

#include <cwctype>
#include <iterator>

namespace {
struct KeyName {
    unsigned key;
    const wchar_t* name;
};

// Keys by the names printed on them. Letters, digits and F1 to F24 are worked out below.
constexpr KeyName kNamedKeys[] = {
    {VK_SPACE, L"Space"},
    {VK_RETURN, L"Enter"},
    {VK_TAB, L"Tab"},
    {VK_BACK, L"Backspace"},
    {VK_ESCAPE, L"Esc"},
    {VK_INSERT, L"Insert"},
    {VK_DELETE, L"Delete"},
    {VK_HOME, L"Home"},
    {VK_END, L"End"},
    {VK_PRIOR, L"PageUp"},
    {VK_NEXT, L"PageDown"},
    {VK_UP, L"Up"},
    {VK_DOWN, L"Down"},
    {VK_LEFT, L"Left"},
    {VK_RIGHT, L"Right"},
    {VK_PAUSE, L"Pause"},
    {VK_SNAPSHOT, L"PrintScreen"},
    {VK_MULTIPLY, L"NumMultiply"},
    {VK_ADD, L"NumAdd"},
    {VK_SUBTRACT, L"NumSubtract"},
    {VK_DECIMAL, L"NumDecimal"},
    {VK_DIVIDE, L"NumDivide"},
};

// Other spellings read but never written.
constexpr KeyName kKeyAliases[] = {
    {VK_RETURN, L"Return"}, {VK_ESCAPE, L"Escape"}, {VK_DELETE, L"Del"},     {VK_INSERT, L"Ins"},
    {VK_PRIOR, L"PgUp"},    {VK_NEXT, L"PgDn"},     {VK_SNAPSHOT, L"PrtSc"},
};

struct ModifierName {
    unsigned bit;
    const wchar_t* name;
};

// In the order they are written.
constexpr ModifierName kModifiers[] = {
    {MOD_CONTROL, L"Ctrl"}, {MOD_ALT, L"Alt"}, {MOD_SHIFT, L"Shift"}, {MOD_WIN, L"Win"}};
constexpr ModifierName kModifierAliases[] = {{MOD_CONTROL, L"Control"}, {MOD_WIN, L"Windows"}};

bool SameName(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

// Narrows the view without copying, so the result lives no longer than the caller's text; text of
// blanks alone comes back empty.
std::wstring_view Trimmed(std::wstring_view text) {
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == 0x3000; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// An empty name matches no table entry, which is how a stray plus sign, as in "Ctrl++A", makes
// ParseHotkey fail.
std::optional<unsigned> ModifierBit(std::wstring_view name) {
    for (const ModifierName& m : kModifiers) {
        if (SameName(name, m.name)) {
            return m.bit;
        }
    }
    for (const ModifierName& m : kModifierAliases) {
        if (SameName(name, m.name)) {
            return m.bit;
        }
    }
    return std::nullopt;
}

std::optional<unsigned> KeyCode(std::wstring_view name) {
    // The virtual-key codes of letters and digits equal their upper-case ASCII characters, so no
    // table is needed.
    if (name.size() == 1) {
        const wchar_t c = static_cast<wchar_t>(std::towupper(name[0]));
        if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) {
            return static_cast<unsigned>(c);
        }
    }
    // "F" alone was taken as a letter above. Returning early here is sound only while no two- or
    // three-character name in the tables starts with F.
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == L'F' || name[0] == L'f')) {
        unsigned n = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] < L'0' || name[i] > L'9') {
                return std::nullopt;
            }
            n = n * 10 + static_cast<unsigned>(name[i] - L'0');
        }
        // The first digit may not be 0, so "F05" is refused; "F24" gives VK_F1 + 23.
        if (name[1] != L'0' && n >= 1 && n <= 24) {
            return VK_F1 + n - 1;
        }
        return std::nullopt;
    }
    // The length of four keeps names such as "NumAdd" out of this branch; they are found in the
    // table.
    if (name.size() == 4 && SameName(name.substr(0, 3), L"Num") && name[3] >= L'0' && name[3] <= L'9') {
        return VK_NUMPAD0 + static_cast<unsigned>(name[3] - L'0');
    }
    for (const KeyName& k : kNamedKeys) {
        if (SameName(name, k.name)) {
            return k.key;
        }
    }
    for (const KeyName& k : kKeyAliases) {
        if (SameName(name, k.name)) {
            return k.key;
        }
    }
    return std::nullopt;
}

// The inverse of KeyCode for canonical names: VK_RETURN gives "Enter", never "Return". An empty
// result tells FormatHotkey that the key has no name.
std::wstring KeyNameOf(unsigned key) {
    if ((key >= L'A' && key <= L'Z') || (key >= L'0' && key <= L'9')) {
        return std::wstring(1, static_cast<wchar_t>(key));
    }
    if (key >= VK_F1 && key <= VK_F24) {
        return L"F" + std::to_wstring(key - VK_F1 + 1);
    }
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
        return L"Num" + std::to_wstring(key - VK_NUMPAD0);
    }
    for (const KeyName& k : kNamedKeys) {
        if (k.key == key) {
            return k.name;
        }
    }
    return {};
}

// A key pressed with Shift alone or nothing types or edits in the program in front, so taking it
// from every program is refused; F13 to F24 are on no common keyboard and stand alone.
bool NeedsNoModifier(unsigned key) {
    return key >= VK_F13 && key <= VK_F24;
}
} // namespace

std::optional<Hotkey> ParseHotkey(std::wstring_view text) {
    text = Trimmed(text);
    if (text.empty()) {
        return Hotkey{};
    }
    Hotkey hotkey;
    // Each round takes the part before the next plus sign as a modifier; the part with no plus
    // after it must be the key. "Ctrl+Shift+F11" collects MOD_CONTROL, then MOD_SHIFT, then ends
    // with VK_F11. Modifiers may come in any order, but "A+Ctrl" fails because A is no modifier.
    while (true) {
        const size_t plus = text.find(L'+');
        const std::wstring_view part = Trimmed(text.substr(0, plus));
        if (plus == std::wstring_view::npos) {
            const std::optional<unsigned> key = KeyCode(part);
            if (!key) {
                return std::nullopt;
            }
            hotkey.key = *key;
            break;
        }
        const std::optional<unsigned> bit = ModifierBit(part);
        // The test is on the bit, not the spelling, so "Ctrl+Control+A" counts as a repeat too.
        if (!bit || (hotkey.modifiers & *bit) != 0) {
            return std::nullopt;
        }
        hotkey.modifiers |= *bit;
        text.remove_prefix(plus + 1);
    }
    // Shift does not count here: "Shift+A" is refused, while "Win+A", "F13" and "Shift+F13" pass.
    if ((hotkey.modifiers & (MOD_CONTROL | MOD_ALT | MOD_WIN)) == 0 && !NeedsNoModifier(hotkey.key)) {
        return std::nullopt;
    }
    return hotkey;
}

std::wstring FormatHotkey(const Hotkey& hotkey) {
    const std::wstring key = KeyNameOf(hotkey.key);
    if (hotkey.IsOff() || key.empty()) {
        return {};
    }
    std::wstring text;
    // The table's order decides the spelling, whatever order the modifiers were typed in.
    for (const ModifierName& m : kModifiers) {
        if ((hotkey.modifiers & m.bit) != 0) {
            text += m.name;
            text += L'+';
        }
    }
    return text + key;
}

// The control's flag bits differ from the MOD_ bits, so each is translated by itself: 0x037A, Ctrl
// and Shift with F11, becomes modifiers 6 and key 0x7A. HOTKEYF_EXT is dropped, since
// ControlValueOf derives it from the key again.
Hotkey HotkeyFromControl(unsigned value) {
    const unsigned flags = (value >> 8) & 0xFF;
    Hotkey hotkey;
    hotkey.key = value & 0xFF;
    if ((flags & HOTKEYF_CONTROL) != 0) {
        hotkey.modifiers |= MOD_CONTROL;
    }
    if ((flags & HOTKEYF_ALT) != 0) {
        hotkey.modifiers |= MOD_ALT;
    }
    if ((flags & HOTKEYF_SHIFT) != 0) {
        hotkey.modifiers |= MOD_SHIFT;
    }
    // Modifiers without a key are cleared so that the result equals a default Hotkey, the one form
    // of "off".
    if (hotkey.key == 0) {
        hotkey.modifiers = 0;
    }
    return hotkey;
}

// The control has no flag for the Windows key, so MOD_WIN does not survive this conversion.
unsigned ControlValueOf(const Hotkey& hotkey) {
    unsigned flags = 0;
    if ((hotkey.modifiers & MOD_CONTROL) != 0) {
        flags |= HOTKEYF_CONTROL;
    }
    if ((hotkey.modifiers & MOD_ALT) != 0) {
        flags |= HOTKEYF_ALT;
    }
    if ((hotkey.modifiers & MOD_SHIFT) != 0) {
        flags |= HOTKEYF_SHIFT;
    }
    // The control names the arrow and editing keys of the main block only as extended keys.
    const unsigned key = hotkey.key & 0xFF;
    // VK_PRIOR to VK_DOWN also spans End, Home and the arrows. Ctrl+Delete becomes 0x0A2E: control
    // flag 2 plus extended flag 8, above key 0x2E.
    if ((key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE || key == VK_DIVIDE) {
        flags |= HOTKEYF_EXT;
    }
    return (flags << 8) | key;
}
