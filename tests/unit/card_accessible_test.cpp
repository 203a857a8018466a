// A card as screen readers see it: the MSAA object a real card window answers WM_GETOBJECT with,
// asked in-process (MSAA crosses no process under Wine) on the card's thread and from a worker
// thread, its default actions, its events, and its disconnection when the window goes.
#include "card/AccessibleParts.h"
#include "card/CardWindow.h"
#include "draw/ProgramModule.h"
#include "e2e.h"
#include "pin_folder.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
// Opens a real card window and reads it through the IAccessible object that MSAA returns,
// comparing names, roles, states, places and default actions with what the card shows. The free
// helpers turn a failed MSAA call into an empty or -1 result, so a lookup can be compared
// directly. Each fixture case calls Open first, because object_ is empty until then. Hooked events
// land in one shared vector, which a case clears before it sets its hook. Whatever arrives through
// the message queue is awaited with PumpUntil, and the last case checks the part list with no
// window at all.
VARIANT Child(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// A failed call and a null name both come back as an empty string. The caller owns the returned
// BSTR, so it is copied by its stored length and then freed.
std::wstring NameOf(IAccessible* object, long id) {
    BSTR name = nullptr;
    if (FAILED(object->get_accName(Child(id), &name)) || name == nullptr) {
        return L"";
    }
    std::wstring text(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

// The getter is passed as a member pointer, so one function reads both roles and states. A failure
// or a value that is not VT_I4 gives -1, which matches no role.
long LongOf(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), IAccessible* object, long id) {
    VARIANT out;
    VariantInit(&out);
    if (FAILED((object->*get)(Child(id), &out)) || out.vt != VT_I4) {
        return -1;
    }
    return out.lVal;
}

// The child ids of the title-bar buttons, found by role, left to right.
std::vector<long> ButtonIds(IAccessible* object) {
    long count = 0;
    object->get_accChildCount(&count);
    std::vector<long> ids;
    // MSAA child ids start at 1, since 0 is CHILDID_SELF. If the count could not be read it stays
    // 0 and the list comes back empty, which the callers' size checks catch.
    for (long id = 1; id <= count; ++id) {
        if (LongOf(&IAccessible::get_accRole, object, id) == ROLE_SYSTEM_PUSHBUTTON) {
            ids.push_back(id);
        }
    }
    return ids;
}

// The card's client-area events seen by an in-process hook: event, window, child id.
struct SeenEvent {
    DWORD event;
    HWND window;
    LONG child;
};
// Global because a WinEvent callback has no parameter for user data. Out-of-context events are
// delivered on the thread that set the hook while it pumps messages, so the vector needs no lock.
std::vector<SeenEvent> stateEvents;
void CALLBACK RecordStateChange(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                                DWORD) {
    // Events of other objects of a window, such as its caret, are dropped; in those kept, the
    // child id names a part of the card.
    if (object == OBJID_CLIENT) {
        stateEvents.push_back({event, window, child});
    }
}

class CardAccessibility : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        SetAppInstance(GetModuleHandleW(nullptr));
        RegisterCardWindowClass();
    }

    // The record is filled in before the window is created, and the card only points at it, so
    // record_ has to live as long as card_ uses it. The fixed position gives each case the same
    // starting place.
    void Open(CardKind kind, std::vector<std::wstring> pins = {}) {
        record_.kind = kind;
        record_.windowTitle = L"買い物メモ";
        record_.pinnedPaths = std::move(pins);
        record_.hasPosition = true;
        record_.left = 100;
        record_.top = 100;
        record_.width = 420;
        record_.height = 360;
        card_.record = &record_;
        ASSERT_TRUE(card_.CreateNativeWindow());
        CancelScheduledSave();
        ShowWindow(card_.window, SW_SHOWNOACTIVATE);
        ASSERT_EQ(AccessibleObjectFromWindow(card_.window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                             object_.put_void()),
                  S_OK);
    }

    // The reference goes before the window here; the disconnection case tests the opposite order.
    // After that case DestroyCardWindow runs a second time, on a card already destroyed.
    void TearDown() override {
        object_.reset();
        card_.DestroyCardWindow();
        CancelScheduledSave();
    }

    // Runs the card's messages until the condition holds, for at most ten seconds.
    bool PumpUntil(const std::function<bool()>& condition) {
        return e2e::WaitUntil([&] {
            // Messages are pumped before the condition is looked at, so queued work gets a chance
            // to run before the first check.
            e2e::PumpMessagesFor(std::chrono::milliseconds(5));
            return condition();
        });
    }

    e2e::PinFolder folder_;
    CardRecord record_;
    CardWindow card_;
    ComPtr<IAccessible> object_;
};
} // namespace

TEST_F(CardAccessibility, TheButtonsAreNamedPushButtonsWhereTheyArePainted) {
    Open(CardKind::Text);
    EXPECT_EQ(NameOf(object_.get(), CHILDID_SELF), L"買い物メモ");
    EXPECT_EQ(LongOf(&IAccessible::get_accRole, object_.get(), CHILDID_SELF), ROLE_SYSTEM_CLIENT);
    const std::vector<long> ids = ButtonIds(object_.get());
    ASSERT_EQ(ids.size(), 5u);
    // Listed left to right for a card that is not pinned; the second name changes once the pin is
    // pressed.
    const wchar_t* names[] = {L"カードを追加",
                              L"位置とサイズを固定し、他ウィンドウの背後（デスクトップに張り付く）にします",
                              L"画面共有で見えます", L"設定", L"隠すか、完全に削除するかを選びます"};
    RECT window{};
    GetWindowRect(card_.window, &window);
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(NameOf(object_.get(), ids[i]), names[i]) << i;
        long x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(object_->accLocation(&x, &y, &w, &h, Child(ids[i])), S_OK);
        // 36 x 32 at 96 DPI, the last ending 4 px from the right edge.
        EXPECT_EQ(x, window.right - (4 + (5 - static_cast<long>(i)) * 36)) << i;
        EXPECT_EQ(y, window.top + 4) << i;
        EXPECT_EQ(w, 36);
        EXPECT_EQ(h, 32);
        // The middle of the button is hit, well away from the borders with its neighbours. VT_I4
        // means the answer is a child id and not an object of its own.
        VARIANT hit;
        ASSERT_EQ(object_->accHitTest(x + w / 2, y + h / 2, &hit), S_OK);
        EXPECT_EQ(hit.vt, VT_I4);
        EXPECT_EQ(hit.lVal, ids[i]) << "hit test of button " << i;
    }
    // The title is there too, renamed through its default action.
    long count = 0;
    ASSERT_EQ(object_->get_accChildCount(&count), S_OK);
    long title = 0;
    for (long id = 1; id <= count; ++id) {
        if (LongOf(&IAccessible::get_accRole, object_.get(), id) == ROLE_SYSTEM_STATICTEXT) {
            title = id;
        }
    }
    // 0 is never a child's id here, so it stands for no static text found.
    ASSERT_NE(title, 0);
    EXPECT_EQ(NameOf(object_.get(), title), L"買い物メモ");
    ASSERT_EQ(object_->accDoDefaultAction(Child(title)), S_OK);
    // Waiting with the pump makes the check hold whether the box opens during the call or from a
    // posted message.
    EXPECT_TRUE(PumpUntil([&] { return card_.titleEdit != nullptr; })) << "the rename box did not open";
}

TEST_F(CardAccessibility, ThePinsDefaultActionPressesItAndTellsTheReaders) {
    Open(CardKind::Text);
    const std::vector<long> ids = ButtonIds(object_.get());
    ASSERT_EQ(ids.size(), 5u);
    // The pin is the second button from the left.
    const long pin = ids[1];
    EXPECT_EQ(LongOf(&IAccessible::get_accState, object_.get(), pin) & STATE_SYSTEM_PRESSED, 0);
    stateEvents.clear();
    // The hook must be in place before the action, or the event would be missed. It takes this one
    // event from any thread of this process.
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_STATECHANGE, nullptr, RecordStateChange,
                        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_EQ(object_->accDoDefaultAction(Child(pin)), S_OK);
    EXPECT_TRUE(PumpUntil([&] { return record_.chromePinned; }));
    EXPECT_NE(LongOf(&IAccessible::get_accState, object_.get(), pin) & STATE_SYSTEM_PRESSED, 0);
    EXPECT_EQ(NameOf(object_.get(), pin), L"固定を解除（移動・リサイズ・最背面の解除）");
    // The event is recorded only when this thread pumps messages, so it may come later than the
    // state change itself. Other events may be recorded too, so the whole list is searched.
    EXPECT_TRUE(PumpUntil([&] {
        for (const SeenEvent& seen : stateEvents) {
            if (seen.window == card_.window && seen.child == pin) {
                return true;
            }
        }
        return false;
    })) << "no state change event for the pin";
    if (hook != nullptr) {
        UnhookWinEvent(hook);
    }
}

TEST_F(CardAccessibility, AWorkerThreadReadsTheCardThroughMsaa) {
    Open(CardKind::Text);
    // Only this flag is read while the worker runs. The plain variables below are written by the
    // worker and read after join, which orders the accesses.
    std::atomic<bool> done{false};
    long count = -1;
    std::wstring name;
    long hit = -1;
    RECT window{};
    GetWindowRect(card_.window, &window);
    const HWND target = card_.window;
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        {
            // The inner scope releases the pointer before CoUninitialize; releasing it after COM
            // is shut down on the thread would be invalid.
            ComPtr<IAccessible> remote;
            if (AccessibleObjectFromWindow(target, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                           remote.put_void()) == S_OK) {
                remote->get_accChildCount(&count);
                name = NameOf(remote.get(), CHILDID_SELF);
                VARIANT child;
                // The close button's middle.
                if (remote->accHitTest(window.right - 4 - 18, window.top + 20, &child) == S_OK &&
                    child.vt == VT_I4) {
                    hit = child.lVal;
                }
            }
        }
        CoUninitialize();
        done = true;
    });
    // The card's thread has to keep pumping, because the worker's WM_GETOBJECT is answered here.
    // Joining straight away would leave both threads waiting for each other.
    const bool finished = PumpUntil([&] { return done.load(); });
    // Joined before the assertion, because leaving the test with a joinable std::thread would
    // terminate the process.
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_GE(count, 6); // the title and five buttons at least
    EXPECT_EQ(name, L"買い物メモ");
    const std::vector<long> ids = ButtonIds(object_.get());
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(hit, ids[4]);
}

TEST_F(CardAccessibility, TilesAreNamedListItemsThatOpen) {
    Open(CardKind::Shortcut, {folder_.File(L"report.txt"), folder_.File(L"notes.txt")});
    long count = 0;
    ASSERT_EQ(object_->get_accChildCount(&count), S_OK);
    std::vector<std::wstring> tiles;
    for (long id = 1; id <= count; ++id) {
        if (LongOf(&IAccessible::get_accRole, object_.get(), id) == ROLE_SYSTEM_LISTITEM) {
            tiles.push_back(NameOf(object_.get(), id));
            BSTR action = nullptr;
            ASSERT_EQ(object_->get_accDefaultAction(Child(id), &action), S_OK);
            EXPECT_STREQ(action, L"開く");
            SysFreeString(action);
        }
    }
    // The names are the file names without their folder, in the order of the pins. This also fails
    // if no list item was found and the loop checked nothing.
    EXPECT_EQ(tiles, (std::vector<std::wstring>{L"report.txt", L"notes.txt"}));
}

TEST_F(CardAccessibility, MovingTheSelectionTellsTheReadersWhichTile) {
    Open(CardKind::Shortcut, {folder_.File(L"report.txt"), folder_.File(L"notes.txt")});
    stateEvents.clear();
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_SELECTION, EVENT_OBJECT_SELECTION, nullptr, RecordStateChange,
                        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    // SendMessageW returns after the window has handled the key, so the selection can be read at
    // once; only the event needs pumping. Two presses end on the second tile.
    for (const WPARAM key : {VK_RIGHT, VK_RIGHT}) {
        SendMessageW(card_.window, WM_KEYDOWN, key, 0);
    }
    VARIANT selected;
    ASSERT_EQ(object_->get_accSelection(&selected), S_OK);
    ASSERT_EQ(selected.vt, VT_I4);
    EXPECT_EQ(NameOf(object_.get(), selected.lVal), L"notes.txt");
    // The last event is compared, since the first key press may have raised one for the other
    // tile.
    EXPECT_TRUE(PumpUntil([&] {
        return !stateEvents.empty() && stateEvents.back().window == card_.window &&
               stateEvents.back().child == selected.lVal;
    })) << "no selection event for the selected tile";
    if (hook != nullptr) {
        UnhookWinEvent(hook);
    }
}

TEST_F(CardAccessibility, AReadersReferenceOutlivesTheWindowDisconnected) {
    Open(CardKind::Text);
    // The reference moves out of the fixture, so the object stays alive through this pointer while
    // its window is destroyed. Calls must then fail with a code instead of reaching the card.
    ComPtr<IAccessible> kept = std::move(object_);
    card_.DestroyCardWindow();
    long count = 0;
    EXPECT_EQ(kept->get_accChildCount(&count), RPC_E_DISCONNECTED);
    BSTR name = nullptr;
    EXPECT_EQ(kept->get_accName(Child(CHILDID_SELF), &name), RPC_E_DISCONNECTED);
    EXPECT_EQ(kept->accDoDefaultAction(Child(1)), RPC_E_DISCONNECTED);
}

TEST(AccessibleParts, StatesAndHitTestFollowTheCard) {
    CardPartsInput in;
    in.clientWidth = 420;
    in.title = L"t";
    in.pinned = true;
    in.tiles = {{L"a", RECT{10, 50, 100, 140}, true, true}, {L"b", RECT{110, 50, 200, 140}, false, false}};
    in.hasStrip = true;
    in.strip = RECT{190, 40, 200, 300};
    std::vector<AccessiblePart> parts = CardAccessibleParts(in);
    // The indexes below follow this sum: 0 is the title, 1 to 5 the buttons, 6 and 7 the tiles, 8
    // the strip.
    ASSERT_EQ(parts.size(), 1u + 5u + 2u + 1u); // no logo without its image
    EXPECT_NE(parts[2].state & STATE_SYSTEM_PRESSED, 0) << "the pin while pinned";
    EXPECT_EQ(parts[3].state & STATE_SYSTEM_PRESSED, 0) << "capture exclusion off";
    EXPECT_NE(parts[6].state & STATE_SYSTEM_SELECTED, 0);
    EXPECT_NE(parts[7].state & STATE_SYSTEM_UNAVAILABLE, 0) << "a missing file";
    // The answer is a vector index counted from 0. The point lies in the first tile, which spans
    // 10 to 100 across and 50 to 140 down.
    EXPECT_EQ(AccessiblePartAt(parts, 50, 90), 6);
    // x = 195 is inside both the second tile (110 to 200) and the strip (190 to 200), so this
    // fixes which of them wins.
    EXPECT_EQ(AccessiblePartAt(parts, 195, 90), 8) << "the strip lies over the tile";
    EXPECT_EQ(AccessiblePartAt(parts, 300, 250), -1);
    in.renaming = true;
    parts = CardAccessibleParts(in);
    EXPECT_NE(parts[0].state & STATE_SYSTEM_INVISIBLE, 0);
    EXPECT_EQ(AccessiblePartAt(parts, 50, 20), -1) << "the rename box answers for itself";
}
