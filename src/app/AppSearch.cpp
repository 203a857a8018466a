/*
 * Connects two system-wide hotkeys and the search window to the program's cards. The free
 * functions at the end forward to one shared object, which holds the search window, the registered
 * keys and the state of the raise toggle. The search window calls back into that object to read
 * the cards into its index and to act on a hit, naming a card by its id rather than by a pointer.
 * StartSearch has to come before ApplyHotkeySettings, since keys are registered for the window it
 * stores, and PrepareSearch has an effect only once the search key is registered.
 */
#include "app/AppSearch.h"

#include "app/CardRegistry.h"
#include "card/CardWindow.h"
#include "search/HotkeyText.h"
#include "search/SearchWindow.h"
#include "settings/CardRecord.h"
#include "shortcuts/ShortcutLayout.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

namespace {
// Windows hands these ids back in the wParam of WM_HOTKEY, so the two must differ within the one
// window that owns them.
constexpr int kSearchHotkeyId = 1;
constexpr int kRaiseHotkeyId = 2;

// Cards without a live window count as not found, so callers can use the returned card's window
// and record without checking either.
CardWindow* FindCard(const std::wstring& id) {
    for (const auto& card : CardRegistry()) {
        if (card->record != nullptr && card->record->windowId == id && card->window != nullptr) {
            return card.get();
        }
    }
    return nullptr;
}

bool IsCardWindow(HWND window) {
    const auto& cards = CardRegistry();
    // The null test matters because a card without a window holds a null handle, which would
    // otherwise match when nothing is in front.
    return window != nullptr && std::any_of(cards.begin(), cards.end(),
                                            [window](const auto& card) { return card->window == window; });
}

struct RegisteredKey {
    int id = 0;
    std::wstring text; // as registered, canonical; empty while none is
};

class AppSearch final : public SearchHost {
  public:
    SearchWindow window{*this};
    // Receives WM_HOTKEY. Unregistering needs the same handle that registered the key, so it must
    // not change while a key is held.
    HWND appWindow = nullptr;
    RegisteredKey keys[2] = {{kSearchHotkeyId, {}}, {kRaiseHotkeyId, {}}};
    // Each refused or unreadable spelling is said once a run.
    std::set<std::wstring> reported;
    // The window that was in front when every card was brought up, for sending them back.
    bool raised = false;
    HWND raisedOver = nullptr;

    // Hidden cards are listed too, only marked as such. Memo text comes from the record, not the
    // edit control, so typing not yet copied into the record is not found.
    void ListCards(SearchIndex& index) override {
        index.BeginRefresh();
        std::vector<std::wstring> names;
        for (const auto& card : CardRegistry()) {
            const CardRecord* record = card->record;
            if (record == nullptr || card->window == nullptr) {
                continue;
            }
            SearchCard entry;
            entry.id = record->windowId;
            entry.title = record->windowTitle;
            entry.hidden = !IsWindowVisible(card->window);
            entry.shortcut = record->kind == CardKind::Shortcut;
            entry.color = GetPreset(record->colorPresetId).color;
            if (entry.shortcut) {
                names.clear();
                for (const std::wstring& path : record->pinnedPaths) {
                    names.push_back(tiles::DisplayName(path));
                }
                index.PutShortcutCard(entry, names);
            } else {
                index.PutTextCard(entry, record->textContent);
            }
        }
        index.EndRefresh();
    }

    COLORREF WindowColor() override {
        // The card the user would get back with a plain second start: the first visible one.
        for (const auto& card : CardRegistry()) {
            if (card->window != nullptr && IsWindowVisible(card->window) && card->record != nullptr) {
                return GetPreset(card->record->colorPresetId).color;
            }
        }
        return kColorPresets[0].color;
    }

    void OpenShortcut(const std::wstring& cardId, size_t tile) override {
        CardWindow* card = FindCard(cardId);
        if (card == nullptr) {
            return;
        }
        if (auto* panel = std::get_if<ShortcutPanel>(&card->panel)) {
            panel->OpenShortcut(static_cast<int>(tile));
        }
    }

    // For a text card, line counts the lines of the memo; for a shortcut card it is the position
    // of a tile. A line past the end of the record's text leaves expected empty, and a tile past
    // the end leaves the selection alone.
    void ShowLineInCard(const std::wstring& cardId, size_t line) override {
        CardWindow* card = FindCard(cardId);
        if (card == nullptr) {
            return;
        }
        // The line's text, from the copy the search read, names the line if the memo moved on since.
        std::wstring expected;
        if (auto* text = std::get_if<TextPanel>(&card->panel)) {
            SplitText split;
            split.text = card->record->textContent;
            SplitAndFoldLines(split);
            if (line < split.LineCount()) {
                expected = split.Line(line);
            }
            card->ShowFromList();
            SetForegroundWindow(card->window);
            text->ShowLine(line, expected);
        } else if (auto* shortcuts = std::get_if<ShortcutPanel>(&card->panel)) {
            card->ShowFromList();
            SetForegroundWindow(card->window);
            if (line < shortcuts->items.size()) {
                shortcuts->selectedIndex = static_cast<int>(line);
                InvalidateRect(card->window, nullptr, FALSE);
            }
        }
    }

    void Register(RegisteredKey& key, const std::optional<std::wstring>& stored, std::wstring_view fallback,
                  const wchar_t* what) {
        // The text is non-empty only while the key is held. Releasing the old key first lets the
        // same combination be registered again, and it also means that an unreadable or refused
        // new one leaves this action without a key.
        if (!key.text.empty()) {
            UnregisterHotKey(appWindow, key.id);
            key.text.clear();
        }
        const std::wstring text = stored ? *stored : std::wstring(fallback);
        const std::optional<Hotkey> hotkey = ParseHotkey(text);
        if (!hotkey) {
            Report(text, L"設定の" + std::wstring(what) + L"のキー「" + text +
                             L"」は読み取れないため、使いません。設定ダイアログで選び直してください。");
            return;
        }
        if (hotkey->IsOff()) {
            return;
        }
        const std::wstring canonical = FormatHotkey(*hotkey);
        // Without MOD_NOREPEAT, holding the raise key down would flip the cards to the front and
        // back repeatedly.
        if (!RegisterHotKey(appWindow, key.id, hotkey->modifiers | MOD_NOREPEAT, hotkey->key)) {
            Report(canonical, L"ホットキー " + canonical + L"（" + what +
                                  L"）はほかのプログラムが使っているため登録できませんでした。"
                                  L"設定ダイアログで別のキーを選べます。");
            return;
        }
        key.text = canonical;
    }

    void Report(const std::wstring& keys, const std::wstring& message) {
        // The spelling is recorded before the box opens, because the box runs its own message loop
        // and a nested call must stay quiet. If both actions are refused with the same
        // combination, only the first is reported.
        if (reported.insert(keys).second) {
            MessageBoxW(nullptr, message.c_str(), L"Sorvin", MB_ICONWARNING | MB_SETFOREGROUND);
        }
    }

    void RegisterAll() {
        // The search key goes first, so it wins when both settings name the same combination:
        // Windows refuses the second registration.
        Register(keys[0], Settings().searchHotkey, kDefaultSearchHotkey, L"検索ウィンドウ");
        Register(keys[1], Settings().raiseCardsHotkey, L"", L"すべてのカードを前面に");
    }

    void UnregisterAll() {
        for (RegisteredKey& key : keys) {
            if (!key.text.empty()) {
                UnregisterHotKey(appWindow, key.id);
                key.text.clear();
            }
        }
    }

    // Every visible card in front of the window that is active, in the registry's order from the top;
    // again, while a card (or still that window) is the active one, back behind that window.
    void ToggleCardsInFront() {
        std::vector<HWND> cards;
        for (const auto& card : CardRegistry()) {
            if (card->window != nullptr && IsWindowVisible(card->window) && !IsIconic(card->window)) {
                cards.push_back(card->window);
            }
        }
        if (cards.empty()) {
            return;
        }
        const HWND foreground = GetForegroundWindow();
        // Still the state the last press left, or the activation of a card has not arrived yet: back.
        // Any other window in front means the user moved on, and the cards come up again.
        if (raised && (IsCardWindow(foreground) || (foreground != nullptr && foreground == raisedOver))) {
            raised = false;
            // The remembered window may have been closed since; the cards then go to the bottom of
            // the stack instead.
            const HWND behind = raisedOver != nullptr && IsWindow(raisedOver) ? raisedOver : nullptr;
            for (const HWND card : cards) {
                SetWindowPos(card, behind != nullptr ? behind : HWND_BOTTOM, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
            if (behind != nullptr) {
                SetForegroundWindow(behind);
            }
            raisedOver = nullptr;
            return;
        }
        raised = true;
        // When a card was already active there is no window to return to, and the next press sends
        // the cards to the bottom.
        raisedOver = IsCardWindow(foreground) ? nullptr : foreground;
        // Each call puts its card above the ones before, so going backwards leaves the first card
        // on top: A, B, C are placed as C, B, A. None is activated on the way; only the front one
        // is, at the end.
        for (auto card = cards.rbegin(); card != cards.rend(); ++card) {
            SetWindowPos(*card, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        SetForegroundWindow(cards.front());
    }
};

AppSearch& State() {
    static AppSearch state;
    return state;
}
} // namespace

void StartSearch(HWND appWindow) {
    SearchWindow::RegisterWindowClass();
    State().appWindow = appWindow;
}

void StopSearch() {
    State().UnregisterAll();
    State().window.Destroy();
}

void OnHotkey(WPARAM id) {
    if (id == kSearchHotkeyId) {
        State().window.Show();
    } else if (id == kRaiseHotkeyId) {
        State().ToggleCardsInFront();
    }
}

// Passing true forgets the earlier reports, so a user who picks a refused key again is told again
// instead of seeing nothing happen.
void ApplyHotkeySettings(bool chosen) {
    if (chosen) {
        State().reported.clear();
    }
    State().RegisterAll();
}

void PrepareSearch() {
    // Only worth its time and memory while the key that opens the window is there.
    if (!State().keys[0].text.empty()) {
        State().window.Prepare();
    }
}

void NotifySearchCardsChanged() {
    State().window.CardsChanged();
}
