#pragma once
// What the window list and card settings tests share: finding cards and dialogs by their
// texts, pressing dialog buttons, and reading settings.json back.
#include "card_layout.h"
#include "e2e.h"
#include "json/Json.h"

#include "resource.h"

#include <functional>
#include <optional>
#include <string>

namespace dialogs_e2e {
using namespace e2e;

inline const std::wstring kWindowListTitle = L"Sorvin — ウィンドウ";
inline const std::wstring kSettingsTitle = L"Sorvin の設定";

// A test instance started on seeded cards, once all of them show.
struct SeededSession {
    TempDir temp;
    Sorvin sorvin{temp.path()};
    bool Start(const std::vector<SeedCard>& cards) {
        return WriteSeedSettings(temp.File(L"settings.json"), cards) && sorvin.Start(L"", cards.size());
    }
};

inline HWND WaitForWindowList(Sorvin& sorvin) {
    return WaitForWindow(sorvin.Id(), L"#32770", kWindowListTitle);
}

// Asks the running instance for its window list the way a second start does.
inline HWND OpenWindowList(Sorvin& sorvin) {
    if (sorvin.RunSecond(L"--show-windows") != 0) {
        return nullptr;
    }
    return WaitForWindowList(sorvin);
}

inline HWND ListOf(HWND windowList) {
    return GetDlgItem(windowList, IDC_WINDOWLIST_LIST);
}

// The card whose caption shows this title.
inline HWND CardTitled(Sorvin& sorvin, const std::wstring& title) {
    for (HWND card : sorvin.Cards(false)) {
        if (WindowText(card) == L"Sorvin - " + title) {
            return card;
        }
    }
    return nullptr;
}

// Posted, since the button's action may run a modal box that a sent message would wait for.
inline void ClickButton(HWND dialog, int id) {
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Opens the card's settings dialog with a real click on its settings button.
inline HWND OpenSettings(Sorvin& sorvin, HWND card) {
    BringToFront(card);
    ClickAt(CenterOf(CardButtonRect(card, 3)));
    return WaitForWindow(sorvin.Id(), L"#32770", kSettingsTitle);
}

inline bool Contains(const std::optional<std::string>& text, const std::string& part) {
    return text && text->find(part) != std::string::npos;
}

// The stamp of settings.json once the program has left it alone for longer than the save delay.
inline std::optional<FileStamp> SettledStamp(const std::wstring& path) {
    FileStamp last = StampOf(path);
    auto quietSince = std::chrono::steady_clock::now();
    const bool settled = WaitUntil(
        [&] {
            const FileStamp now = StampOf(path);
            if (!(now == last)) {
                last = now;
                quietSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - quietSince > 700ms;
        },
        10s, 20ms);
    return settled ? std::optional<FileStamp>(last) : std::nullopt;
}

// The text of settings.json once the program has rewritten it since `before` and it satisfies
// `done`. The file is read only just after each rewrite: a read that holds it open while the
// program moves the new file over it makes that save fail (seen under Wine).
inline std::optional<std::string> WaitForSave(const std::wstring& path, FileStamp before,
                                              const std::function<bool(const std::string&)>& done,
                                              Duration timeout = 10s) {
    std::optional<std::string> found;
    WaitUntil(
        [&] {
            const FileStamp now = StampOf(path);
            if (now == before) {
                return false;
            }
            before = now;
            const auto text = ReadFileBytes(path);
            if (text && done(*text)) {
                found = text;
                return true;
            }
            return false;
        },
        timeout);
    return found;
}

// The "windows" record of a settings text with this title (UTF-8), if it holds one.
inline std::optional<JsonValue> RecordTitled(const std::optional<std::string>& text,
                                             const std::string& title) {
    JsonValue document;
    if (!text || !ParseJsonDocument(*text, document)) {
        return std::nullopt;
    }
    const JsonValue* windows = FindMember(document, "windows");
    if (windows == nullptr) {
        return std::nullopt;
    }
    for (const JsonValue& record : windows->elements) {
        if (MemberString(record, "windowTitle") == title) {
            return record;
        }
    }
    return std::nullopt;
}

} // namespace dialogs_e2e
