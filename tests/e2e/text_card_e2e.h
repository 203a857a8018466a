#pragma once
// What the text-card end-to-end tests share: a data folder with one text card, the card's children,
// the focus and selection of another process, the clipboard, and the saved memo text.
#include "e2e.h"

#include "json/Json.h"
#include "settings/TextConvert.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace text_e2e {

using namespace e2e;

// Until the file has not changed for 700 ms (longer than the save delay).
inline FileStamp QuietStamp(const std::wstring& path) {
    FileStamp before = StampOf(path);
    for (int quiet = 0; quiet < 70; ++quiet) {
        Sleep(10);
        if (!(StampOf(path) == before)) {
            before = StampOf(path);
            quiet = 0;
        }
    }
    return before;
}

inline std::string JsonString(const std::wstring& text) {
    std::string out;
    AppendJsonString(out, WideToUtf8(text));
    return out;
}

// settings.json with one text card at (100, 100), 520 x 600, holding `text`.
inline bool WriteTextCard(const std::wstring& dataDir, const std::wstring& text) {
    const std::string json = "{\n  \"autoUpdate\": false,\n  \"windows\": [\n    {\n"
                             "      \"windowId\": \"0123456789abcdef0123456789abcdef\",\n"
                             "      \"windowTitle\": \"Memo\",\n"
                             "      \"left\": 100,\n      \"top\": 100,\n"
                             "      \"width\": 520,\n      \"height\": 600,\n"
                             "      \"cardKind\": \"text\",\n"
                             "      \"textContent\": " +
                             JsonString(text) + "\n    }\n  ]\n}";
    return WriteFileBytes(dataDir + L"\\settings.json", json);
}

// "textContent" of the first record of a settings file.
inline std::optional<std::wstring> SavedText(const std::wstring& settingsPath) {
    const auto bytes = ReadFileBytes(settingsPath);
    JsonValue document;
    if (!bytes || !ParseJsonDocument(*bytes, document)) {
        return std::nullopt;
    }
    const JsonValue* windows = FindMember(document, "windows");
    if (windows == nullptr || windows->kind != JsonKind::Array || windows->elements.empty()) {
        return std::nullopt;
    }
    const JsonValue* text = FindMember(windows->elements.front(), "textContent");
    if (text == nullptr || text->kind != JsonKind::String) {
        return std::nullopt;
    }
    return Utf8ToWide(text->stringValue);
}

struct TextCard {
    HWND card = nullptr;
    HWND filter = nullptr;
    HWND memo = nullptr;
    HWND list = nullptr;
};

// The children of a text card.
inline TextCard TextCardOf(HWND card) {
    TextCard found;
    found.card = card;
    for (HWND child = GetWindow(found.card, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring name = ClassNameOf(child);
        if (_wcsicmp(name.c_str(), L"Edit") == 0) {
            found.filter = child;
        } else if (_wcsicmp(name.c_str(), L"RichEdit50W") == 0) {
            found.memo = child;
        } else if (name == L"SorvinLineList") {
            found.list = child;
        }
    }
    return found;
}

inline TextCard FindTextCard(const Sorvin& sorvin) {
    const auto cards = sorvin.Cards();
    return cards.empty() ? TextCard{} : TextCardOf(cards.front());
}

// A running test instance with one text card whose children were found, in the foreground.
struct TextCardSession {
    TempDir temp;
    Sorvin sorvin{temp.path()};
    TextCard card;

    testing::AssertionResult Start(const std::wstring& text) {
        if (!WriteTextCard(temp.path(), text)) {
            return testing::AssertionFailure() << "the card could not be written";
        }
        if (testing::AssertionResult started = sorvin.Start(); !started) {
            return started;
        }
        card = FindTextCard(sorvin);
        if (card.memo == nullptr || card.filter == nullptr || card.list == nullptr) {
            return testing::AssertionFailure() << "the card lacks its memo, filter or list";
        }
        if (!WaitUntil([&] { return GetForegroundWindow() == card.card; }, 5s)) {
            const HWND foreground = GetForegroundWindow();
            DWORD owner = 0;
            GetWindowThreadProcessId(foreground, &owner);
            return testing::AssertionFailure()
                   << "the card did not come to the foreground; in front is "
                   << (foreground == nullptr ? std::wstring(L"no window") : ClassNameOf(foreground))
                   << " of process " << owner << " (sorvin.exe is " << sorvin.process().Id() << ")";
        }
        return testing::AssertionSuccess();
    }
};

// The window with the keyboard focus in the thread that owns `window`.
inline HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

// The window that holds the mouse capture in the thread that owns `window`.
inline HWND CaptureOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) {
        return nullptr;
    }
    return info.hwndCapture;
}

// Any length of window text, read across the process boundary.
inline std::wstring FullText(HWND window) {
    const auto length = Send(window, WM_GETTEXTLENGTH);
    if (!length || *length <= 0) {
        return {};
    }
    std::wstring text(static_cast<size_t>(*length) + 1, L'\0');
    const auto copied = Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied ? static_cast<size_t>(*copied) : 0);
    return text;
}

// The control's CR, CR LF and LF all read as CR, so texts compare the same way in every form.
inline std::wstring WithCrBreaks(std::wstring text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            continue;
        }
        out.push_back(text[i] == L'\n' ? L'\r' : text[i]);
    }
    return out;
}

inline std::wstring MemoText(HWND memo) {
    return WithCrBreaks(FullText(memo));
}

struct Selection {
    int start = -1;
    int end = -1;
    bool operator==(const Selection& other) const { return start == other.start && end == other.end; }
};

inline Selection SelectionOf(HWND edit) {
    const auto packed = Send(edit, EM_GETSEL);
    if (!packed) {
        return {};
    }
    return Selection{static_cast<int>(LOWORD(*packed)), static_cast<int>(HIWORD(*packed))};
}

inline bool OpenClipboardPatiently() {
    return WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, 5s);
}

inline std::optional<std::wstring> ClipboardText() {
    if (!OpenClipboardPatiently()) {
        return std::nullopt;
    }
    std::optional<std::wstring> text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

inline void PutBytes(UINT format, const void* bytes, size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr) {
        return;
    }
    std::memcpy(GlobalLock(memory), bytes, size);
    GlobalUnlock(memory);
    if (SetClipboardData(format, memory) == nullptr) {
        GlobalFree(memory);
    }
}

// Replaces the clipboard: plain text (when given) and further formats by registered name.
inline bool SetClipboard(const std::optional<std::wstring>& text,
                         const std::vector<std::pair<const wchar_t*, std::string>>& formats = {}) {
    if (!OpenClipboardPatiently()) {
        return false;
    }
    EmptyClipboard();
    for (const auto& [name, bytes] : formats) {
        PutBytes(RegisterClipboardFormatW(name), bytes.c_str(), bytes.size() + 1);
    }
    if (text) {
        PutBytes(CF_UNICODETEXT, text->c_str(), (text->size() + 1) * sizeof(wchar_t));
    }
    CloseClipboard();
    return true;
}

inline POINT CentreOf(HWND window) {
    const RECT r = WindowRectOf(window);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Clicks into the memo and waits until it has the focus.
inline bool FocusMemo(const TextCard& card) {
    const POINT centre = CentreOf(card.memo);
    MouseClick(centre.x, centre.y);
    return WaitUntil([&] { return FocusOf(card.card) == card.memo; }, 5s);
}

// Screen position of a character of the memo (the point above its top-left corner).
inline std::optional<POINT> MemoCharPoint(HWND memo, int index) {
    // Without a pointer in wParam the rich edit answers with packed client coordinates.
    const auto packed = Send(memo, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0);
    if (!packed) {
        return std::nullopt;
    }
    POINT p{static_cast<short>(LOWORD(*packed)), static_cast<short>(HIWORD(*packed))};
    ClientToScreen(memo, &p);
    return p;
}

// The popup menu of the process, once it shows.
inline HWND OpenMenu(const Sorvin& sorvin) {
    HWND menu = nullptr;
    WaitUntil(
        [&] {
            const auto menus = sorvin.Windows(L"#32768");
            menu = menus.empty() ? nullptr : menus.front();
            return menu != nullptr;
        },
        5s);
    return menu;
}

inline std::vector<bool> MenuItemStates(HWND menu) {
    std::vector<bool> states;
    for (const MenuRow& row : MenuRows(menu)) {
        states.push_back(row.enabled);
    }
    return states;
}

} // namespace text_e2e
