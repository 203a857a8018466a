// Cards coming and going with settings.json as the witness: adding beside a source card, translucency
// by activation, renaming, and the geometry every card leaves behind at exit.
#include "card_layout.h"
#include "e2e.h"
#include "json/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace e2e;

namespace {
// The records of the written settings file, in file order; empty when it does not read.
std::vector<JsonValue> WrittenCards(const Sorvin& sorvin) {
    const auto text = ReadFileBytes(sorvin.SettingsPath());
    JsonValue document;
    if (!text || !ParseJsonDocument(*text, document)) {
        return {};
    }
    const JsonValue* windows = FindMember(document, "windows");
    return windows != nullptr ? windows->elements : std::vector<JsonValue>{};
}

double Number(const JsonValue& record, const char* key) {
    const JsonValue* value = FindMember(record, key);
    return value != nullptr && value->kind == JsonKind::Number ? value->numberValue : -1e9;
}

// Alpha of a layered window, asked from outside; -1 when it has none.
int AlphaOf(HWND window) {
    BYTE alpha = 0;
    DWORD flags = 0;
    COLORREF key = 0;
    if (!GetLayeredWindowAttributes(window, &key, &alpha, &flags) || (flags & LWA_ALPHA) == 0) {
        return -1;
    }
    return alpha;
}

bool IsLayered(HWND window) {
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

HWND OtherCard(const Sorvin& sorvin, HWND known) {
    for (HWND w : sorvin.Cards()) {
        if (w != known) {
            return w;
        }
    }
    return nullptr;
}

// What a click at the point would reach, for messages when a click missed its card.
std::wstring CoveringWindow(POINT p) {
    const HWND hit = WindowFromPoint(p);
    return hit == nullptr ? L"nothing"
                          : ClassNameOf(GetAncestor(hit, GA_ROOT)) + L" \"" + WindowText(hit) + L"\"";
}

// Clicks the n-th of the two items of the menu that the button opens.
bool ChooseFromButtonMenu(const Sorvin& sorvin, HWND card, int button, int item) {
    const POINT p = CenterOf(CardButtonRect(card, button));
    EXPECT_EQ(GetAncestor(WindowFromPoint(p), GA_ROOT), card) << "covered by " << CoveringWindow(p);
    ClickAt(p);
    const HWND menu = WaitForMenu(sorvin.Id());
    if (menu == nullptr) {
        return false;
    }
    const RECT m = WindowRectOf(menu);
    MouseClick((m.left + m.right) / 2, m.top + (m.bottom - m.top) * (2 * item - 1) / 4);
    return true;
}

const char kWineSource[] =
    R"({"windows": [{"windowId": "source", "windowTitle": "Source", "left": 100, "top": 80,
    "width": 400, "height": 300, "colorPresetId": "wine", "semiTransparent": true, "chromePinned": true,
    "cardKind": "text", "textContent": "kept in the source"}]})";
} // namespace

TEST(CardRegistry, AddingFromAPinnedTranslucentCardCopiesLookAndSizeButNotThePin) {
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), kWineSource));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND source = sorvin.Cards().front();
    ASSERT_EQ(WindowRectOf(source).left, 100);
    // The pinned card's buttons still work.
    ASSERT_TRUE(ChooseFromButtonMenu(sorvin, source, 0, 1)); // "ショートカット用カードを追加"
    ASSERT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 2; }));
    const HWND added = OtherCard(sorvin, source);
    const RECT r = WindowRectOf(added);
    EXPECT_EQ(r.left, 128);
    EXPECT_EQ(r.top, 108);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 300);
    EXPECT_TRUE(IsLayered(added));
    EXPECT_EQ(NcHitTestAt(added, r.left + 2, r.top + 150), HTLEFT) << "the new card is not pinned";
    EXPECT_EQ(WindowText(added), L"Sorvin - New card");

    // The deferred save writes both records.
    std::vector<JsonValue> cards;
    ASSERT_TRUE(WaitUntil([&] {
        cards = WrittenCards(sorvin);
        return cards.size() == 2;
    }));
    const JsonValue& record = cards[1];
    EXPECT_EQ(MemberString(record, "colorPresetId"), "wine");
    EXPECT_TRUE(MemberBool(record, "semiTransparent"));
    EXPECT_FALSE(MemberBool(record, "chromePinned"));
    EXPECT_FALSE(MemberBool(record, "excludeFromScreenCapture"));
    EXPECT_EQ(MemberString(record, "cardKind"), "shortcut");
    EXPECT_EQ(MemberString(record, "textContent"), "");
    EXPECT_EQ(Number(record, "left"), 128);
    EXPECT_EQ(Number(record, "top"), 108);
    EXPECT_EQ(Number(record, "width"), 400);
    EXPECT_EQ(Number(record, "height"), 300);
    EXPECT_NE(MemberString(record, "windowId"), "source");
    EXPECT_TRUE(MemberBool(cards[0], "chromePinned"));
}

TEST(CardRegistry, TranslucentCardsAreMoreOpaqueWhileActiveOrPinned) {
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), kWineSource));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND pinned = sorvin.Cards().front();
    ASSERT_TRUE(IsLayered(pinned));
    if (AlphaOf(pinned) == -1) {
        GTEST_SKIP() << "GetLayeredWindowAttributes does not answer for another process here";
    }
    EXPECT_EQ(AlphaOf(pinned), 224);
    ASSERT_TRUE(ChooseFromButtonMenu(sorvin, pinned, 0, 2));
    ASSERT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 2; }));
    const HWND card = OtherCard(sorvin, pinned);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == card; }));
    EXPECT_TRUE(WaitUntil([&] { return AlphaOf(card) == 224; })) << "active";

    // Another window takes the activation: the card fades, the pinned card does not.
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 900, 500, 200, 200,
                                       nullptr, nullptr, nullptr, nullptr);
    // One switch has been seen to leave the card active under Wine on a busy machine; the other window
    // is asked again until it is in front and the card has faded behind it.
    EXPECT_TRUE(WaitUntil([&] { return BringToFront(other, 1s) && AlphaOf(card) == 175; })) << "inactive";
    EXPECT_EQ(GetForegroundWindow(), other);
    EXPECT_EQ(AlphaOf(pinned), 224);

    // Pinned, the card keeps 224 while inactive.
    ClickAt(CenterOf(CardButtonRect(card, 1)));
    const RECT r = WindowRectOf(card);
    ASSERT_TRUE(WaitUntil([&] { return NcHitTestAt(card, r.left + 2, r.top + 150) == HTCLIENT; }));
    ASSERT_TRUE(BringToFront(other));
    PumpMessagesFor(100ms);
    EXPECT_EQ(AlphaOf(card), 224);
    DestroyWindow(other);
}

TEST(CardRegistry, RenamingSavesOnlyAChangedTitle) {
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"),
                               R"({"windows": [{"windowId": "source", "windowTitle": "Source", "left": 100,
                                   "top": 80, "width": 400, "height": 300, "cardKind": "text"}]})"));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    ASSERT_EQ(WindowText(card), L"Sorvin - Source");
    // Let any write of the start-up settle, then take the file's stamp.
    ASSERT_TRUE(WaitUntil([&] { return !WrittenCards(sorvin).empty(); }));
    const FileStamp before = StampOf(sorvin.SettingsPath());

    // The same title, and a cancelled edit: nothing is written.
    ASSERT_NE(OpenRenameBox(card), nullptr);
    KeyPress(VK_RETURN);
    ASSERT_TRUE(RenameBoxClosed(card));
    HWND box = OpenRenameBox(card);
    ASSERT_NE(box, nullptr);
    TypeText(L"Dropped");
    ASSERT_TRUE(WaitUntil([&] { return WindowText(box) == L"Dropped"; }));
    KeyPress(VK_ESCAPE);
    ASSERT_TRUE(RenameBoxClosed(card));
    EXPECT_FALSE(WaitUntil([&] { return !(StampOf(sorvin.SettingsPath()) == before); }, 1500ms))
        << "an unchanged title or a cancelled rename wrote the file";
    EXPECT_EQ(WindowText(card), L"Sorvin - Source");

    // A real change is trimmed, shown in the caption and saved.
    box = OpenRenameBox(card);
    ASSERT_NE(box, nullptr);
    TypeText(L"  Renamed  ");
    ASSERT_TRUE(WaitUntil([&] { return WindowText(box) == L"  Renamed  "; }))
        << "the box holds \"" << ::testing::PrintToString(WindowText(box)) << "\", caption "
        << ::testing::PrintToString(WindowText(card));
    KeyPress(VK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return WindowText(card) == L"Sorvin - Renamed"; }));
    EXPECT_TRUE(WaitUntil([&] {
        const auto cards = WrittenCards(sorvin);
        return cards.size() == 1 && MemberString(cards[0], "windowTitle") == "Renamed";
    })) << ReadFileBytes(sorvin.SettingsPath()).value_or("(no file)");
}

TEST(CardRegistry, ExitStoresEveryCardsGeometryEvenWithASavePending) {
    TempDir temp;
    const char settings[] = R"({"windows": [
        {"windowId": "a", "left": 100, "top": 100, "width": 400, "height": 300},
        {"windowId": "b", "left": 600, "top": 100, "width": 400, "height": 300, "cardKind": "text"}]})";
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), settings));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start(L"", 2));
    const auto windows = sorvin.Cards();
    ASSERT_EQ(windows.size(), 2u);
    HWND a = nullptr;
    HWND b = nullptr;
    for (HWND w : windows) {
        (WindowRectOf(w).left == 100 ? a : b) = w;
    }
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    SetWindowPos(a, nullptr, 150, 170, 450, 320, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(b, nullptr, 700, 210, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
    ASSERT_TRUE(sorvin.Exit());
    const auto cards = WrittenCards(sorvin);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(MemberString(cards[0], "windowId"), "a");
    EXPECT_EQ(Number(cards[0], "left"), 150);
    EXPECT_EQ(Number(cards[0], "top"), 170);
    EXPECT_EQ(Number(cards[0], "width"), 450);
    EXPECT_EQ(Number(cards[0], "height"), 320);
    EXPECT_EQ(Number(cards[1], "left"), 700);
    EXPECT_EQ(Number(cards[1], "top"), 210);
    EXPECT_EQ(Number(cards[1], "width"), 400);
}
