// A real shortcut card window in the test process: rebuilding, drops through a real HDROP,
// unpinning, keyboard and icon loading.
#include "app/AppShell.h"
#include "card/CardWindow.h"
#include "draw/Drawing.h"
#include "icon_settle.h"
#include "pin_folder.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {
using Folder = e2e::PinFolder;

// Gives the same path in another letter case, to show that pins are compared without regard to
// case. It works unit by unit and keeps the length.
std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return text;
}

// Builds the memory block behind a file drop: a DROPFILES header followed by the names, each
// closed by a null, with one more null to end the list.
HDROP MakeDrop(const std::vector<std::wstring>& names) {
    // The 1 is the null that ends the list. The names "ab" and "c" need 1 + 3 + 2 = 6 characters;
    // an empty list still has its closing null.
    size_t chars = 1;
    for (const std::wstring& n : names) {
        chars += n.size() + 1;
    }
    // The zeroed memory supplies the nulls between and after the names, since the copying below
    // writes none.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is the distance in bytes from the start of the block to the first name, and fWide
    // marks the names as UTF-16.
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(header) + sizeof(DROPFILES));
    for (const std::wstring& n : names) {
        // copy adds no terminator; stepping one character past the name leaves a zero from the
        // allocation in place.
        n.copy(text, n.size());
        text += n.size() + 1;
    }
    GlobalUnlock(memory);
    // An HDROP is the handle of such a memory block, so the shell's drop functions can read this
    // one as they would a drop from Explorer.
    return static_cast<HDROP>(memory);
}

// The tiles' paths in display order, to be compared with the pins of the record.
std::vector<std::wstring> Paths(const ShortcutPanel& tiles) {
    std::vector<std::wstring> paths;
    for (const ShortcutItem& item : tiles.items) {
        paths.push_back(item.path);
    }
    return paths;
}

// One card with its own record and temporary folder per test. The card only points to the record,
// so the record is declared before it and thus outlives it.
class ShortcutCard : public ::testing::Test {
  protected:
    // Runs once for each suite built on this fixture, so also for the derived one below, on the
    // thread that runs the tests. The instance is set before the window class is registered.
    static void SetUpTestSuite() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        SetAppInstance(GetModuleHandleW(nullptr));
        RegisterCardWindowClass();
    }

    // The pins have to be in the record before the window is created, because creation builds the
    // tiles from them. A failed assertion here leaves only this helper; the test itself goes on.
    void Open(std::vector<std::wstring> pins) {
        record_.kind = CardKind::Shortcut;
        record_.pinnedPaths = std::move(pins);
        card_.record = &record_;
        ASSERT_TRUE(card_.CreateNativeWindow());
        // Clears a save that opening may have scheduled, so that IsSaveScheduled later tells only
        // of what the test did.
        CancelScheduledSave();
    }

    // The window goes while the record it points to still exists, and a save left pending does not
    // reach into the next test.
    void TearDown() override {
        card_.DestroyCardWindow();
        CancelScheduledSave();
    }

    // Takes one refresh message off the queue without dispatching it, so the handler does not run.
    // Asking twice therefore looks for a second message, and a test that wants the refresh calls
    // it itself.
    bool RefreshPosted() {
        MSG msg;
        return PeekMessageW(&msg, card_.window, WM_APP_REFRESH_ICONS, WM_APP_REFRESH_ICONS, PM_REMOVE) != 0;
    }

    ShortcutPanel& Tiles() { return std::get<ShortcutPanel>(card_.panel); }

    bool PumpUntilIconsSettle() { return e2e::PumpUntilIconsSettle(card_.window, Tiles()); }

    Folder folder_;
    CardRecord record_;
    CardWindow card_;
};
} // namespace

// Stored pins are taken as they are: a path listed twice gets two tiles, and a missing file keeps
// its tile with exists set to false.
TEST_F(ShortcutCard, CreationBuildsATilePerPinAndDefersIcons) {
    const std::wstring file = folder_.File(L"Notes.txt");
    const std::wstring link = folder_.File(L"Editor.LNK");
    const std::wstring missing = folder_.Missing(L"gone.txt");
    Open({file, missing, link, file});
    ASSERT_EQ(Paths(Tiles()), (std::vector<std::wstring>{file, missing, link, file}));
    EXPECT_EQ(Tiles().items[0].displayName, L"Notes.txt");
    // The link ending is left off the name, here in capitals, while the .txt of an ordinary file
    // stays.
    EXPECT_EQ(Tiles().items[2].displayName, L"Editor");
    EXPECT_TRUE(Tiles().items[0].exists);
    EXPECT_FALSE(Tiles().items[1].exists);
    EXPECT_EQ(Tiles().selectedIndex, 0);
    // No message has been dispatched yet, so the tiles stand without icons and the refresh is
    // still waiting in the queue.
    for (const ShortcutItem& item : Tiles().items) {
        EXPECT_FALSE(item.icon);
    }
    EXPECT_TRUE(RefreshPosted());

    // Shown again from the list: existence is checked anew.
    DeleteFileW(file.c_str());
    Tiles().RecheckShortcutsExist();
    // Tiles 0 and 3 share the deleted path, and both have to notice; the link in tile 2 is still
    // there.
    EXPECT_FALSE(Tiles().items[0].exists);
    EXPECT_FALSE(Tiles().items[3].exists);
    EXPECT_TRUE(Tiles().items[2].exists);
}

TEST_F(ShortcutCard, DropPinsNewPathsInShellOrderAfterTheExistingPins) {
    const std::wstring first = folder_.File(L"first.txt");
    const std::wstring sub = folder_.Subfolder(L"Projects");
    const std::wstring second = folder_.File(L"second.txt");
    Open({first});
    // Removes the message of the creation, so the one found after the drop was posted by the drop.
    ASSERT_TRUE(RefreshPosted());
    // Of the seven names two remain: the folder, and second.txt once its blanks are trimmed. The
    // blank name and the missing file are skipped, the capitals of first.txt match an existing
    // pin, and the last two repeat names from this same drop.
    Tiles().HandleDroppedFiles(MakeDrop({sub, L"  " + second + L" \t", L"   ",
                                         folder_.Missing(L"nothing.txt"), Upper(first), second, Upper(sub)}));
    EXPECT_EQ(record_.pinnedPaths, (std::vector<std::wstring>{first, sub, second}));
    EXPECT_EQ(Paths(Tiles()), record_.pinnedPaths);
    EXPECT_EQ(Tiles().items[1].displayName, L"Projects");
    EXPECT_TRUE(IsSaveScheduled());
    EXPECT_TRUE(RefreshPosted());
    EXPECT_EQ(Tiles().selectedIndex, 0); // new tiles do not take the selection
}

TEST_F(ShortcutCard, DropThatAddsNothingChangesNothing) {
    const std::wstring first = folder_.File(L"first.txt");
    Open({first});
    ASSERT_TRUE(RefreshPosted());
    Tiles().items[0].iconSize = 77; // a rebuild would reset it
    // Each name is refused for a different reason: already pinned in another letter case, blank,
    // and not on disk.
    Tiles().HandleDroppedFiles(MakeDrop({Upper(first), L" ", folder_.Missing(L"x.txt")}));
    // A drop with no names at all, where the block holds only the closing null.
    Tiles().HandleDroppedFiles(MakeDrop({}));
    EXPECT_EQ(record_.pinnedPaths, (std::vector<std::wstring>{first}));
    // A drop without effect must not cause a write of the settings, a rebuild of the tiles or
    // another round of icon loading.
    EXPECT_FALSE(IsSaveScheduled());
    EXPECT_EQ(Tiles().items[0].iconSize, 77);
    EXPECT_FALSE(RefreshPosted());
}

TEST_F(ShortcutCard, UnpinRemovesEveryLetterCaseVariantAndKeepsTheSelectionIndex) {
    Open({L"C:\\x\\A.txt", L"C:\\y", L"c:\\X\\a.TXT", L"C:\\z"});
    Tiles().selectedIndex = 2;
    // Index 2 names the same path as index 0 in other letters, so both pins go and two of the four
    // are left. The selection at 2 then lies past the end and moves to 1.
    Tiles().UnpinShortcut(2);
    EXPECT_EQ(record_.pinnedPaths, (std::vector<std::wstring>{L"C:\\y", L"C:\\z"}));
    EXPECT_EQ(Paths(Tiles()), record_.pinnedPaths);
    EXPECT_EQ(Tiles().selectedIndex, 1); // was past the new end: the new last item
    EXPECT_TRUE(IsSaveScheduled());

    Tiles().selectedIndex = 0;
    Tiles().UnpinShortcut(0);
    EXPECT_EQ(Tiles().selectedIndex, 0); // the same index, now the following item
    EXPECT_EQ(Paths(Tiles()), (std::vector<std::wstring>{L"C:\\z"}));
    Tiles().UnpinShortcut(0);
    EXPECT_TRUE(Tiles().items.empty());
    // With the last tile gone there is no selection, and the scroll range and the hit test have to
    // cope with an empty list.
    EXPECT_EQ(Tiles().selectedIndex, -1);
    EXPECT_EQ(Tiles().MaxScrollOffset(), 0);
    EXPECT_EQ(Tiles().HitTestTile(50, 60), -1);
}

TEST_F(ShortcutCard, ArrowKeysScrollTheSelectionIntoView) {
    std::vector<std::wstring> pins;
    for (int i = 0; i < 40; ++i) {
        pins.push_back(L"C:\\nowhere\\item" + std::to_wstring(i) + L".txt");
    }
    Open(pins);
    // The low window makes 40 tiles overflow, so there is something to scroll. The files need not
    // exist, as a missing one has a tile too.
    SetWindowPos(card_.window, nullptr, 0, 0, 520, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    RECT client{};
    GetClientRect(card_.window, &client);
    // Taken from the panel because the number depends on the DPI and the client width.
    const int columns = Tiles().ColumnCount();
    ASSERT_GT(Tiles().MaxScrollOffset(), 0);
    for (int i = 0; i < 6; ++i) {
        // SendMessageW returns after the handler has run, so the state can be checked without
        // pumping messages.
        SendMessageW(card_.window, WM_KEYDOWN, VK_DOWN, 0);
    }
    // Each press moves down one row. With 4 columns six presses reach index 24; with 7 they would
    // reach 42, so the last index, 39, is the limit.
    EXPECT_EQ(Tiles().selectedIndex, std::min(6 * columns, 39));
    const RECT shown = Tiles().TileRect(Tiles().selectedIndex);
    EXPECT_LE(shown.bottom, client.bottom);
    EXPECT_GE(shown.top, MulDiv(40, static_cast<int>(card_.dpi), 96));
    EXPECT_GT(Tiles().scrollOffset, 0);
    // More presses than rows were passed, so the surplus ones at the first row must leave the
    // selection at 0.
    for (int i = 0; i < 10; ++i) {
        SendMessageW(card_.window, WM_KEYDOWN, VK_UP, 0);
    }
    EXPECT_EQ(Tiles().selectedIndex, 0);
    EXPECT_EQ(Tiles().scrollOffset, 0);

    // The wheel: a notch scrolls 40 pixels; three single units make one pixel.
    SendMessageW(card_.window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    // -120 is one full notch towards the user, which scrolls down. The 40 pixels are scaled,
    // giving 60 at 144 DPI.
    EXPECT_EQ(Tiles().scrollOffset, MulDiv(40, static_cast<int>(card_.dpi), 96));
    for (int i = 0; i < 3; ++i) {
        // One unit is worth 40 / 120, a third of a pixel. The panel has to carry the fraction over
        // between messages; rounding each message by itself would give 0 three times.
        SendMessageW(card_.window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-1)), 0);
    }
    EXPECT_EQ(Tiles().scrollOffset,
              MulDiv(40, static_cast<int>(card_.dpi), 96) + MulDiv(1, static_cast<int>(card_.dpi), 96));
    // Shrinking the list keeps the offset within the new range.
    record_.pinnedPaths.resize(2);
    // Two tiles fit into the window, so the scroll range shrinks to 0 and the old offset has to
    // follow it.
    Tiles().RebuildShortcutItems();
    EXPECT_EQ(Tiles().scrollOffset, 0);
}

namespace {
// Asks the system's image factory directly whether it gives icons of the requested size. Wine's
// answers every request with a 1 x 1 bitmap.
bool FactoryGivesIcons(const std::wstring& path, int size) {
    IShellItemImageFactory* factory = nullptr;
    if (FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItemImageFactory,
                                           reinterpret_cast<void**>(&factory)))) {
        return false;
    }
    HBITMAP image = nullptr;
    // SIIGBF_ICONONLY asks for the icon, not a thumbnail of the content. The bitmap belongs to the
    // caller and is deleted below.
    const HRESULT hr = factory->GetImage(SIZE{size, size}, SIIGBF_ICONONLY, &image);
    factory->Release();
    BITMAP info{};
    // A successful call is not enough, because the bitmap may have another size than requested.
    // The height is compared without its sign.
    const bool sized = SUCCEEDED(hr) && image != nullptr && GetObjectW(image, sizeof(info), &info) != 0 &&
                       info.bmWidth == size && std::abs(info.bmHeight) == size;
    if (image != nullptr) {
        DeleteObject(image);
    }
    return sized;
}

// A 32-bit bitmap of the given edge, owned by the returned handle, for tests where only the
// identity and the size of an icon matter.
BitmapHandle PlainIcon(int size) {
    BITMAPINFO info = Dib32Info(size, size);
    void* bits = nullptr;
    return BitmapHandle(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
}
} // namespace

TEST_F(ShortcutCard, RefreshLoadsShellIconsForFilesAndFolders) {
    const std::wstring file = folder_.File(L"plain.txt");
    const std::wstring sub = folder_.Subfolder(L"Folder");
    Open({file, sub});
    // The icon edge is 48 pixels at 96 DPI and grows with it: 72 at 144 DPI.
    const int size = MulDiv(48, static_cast<int>(card_.dpi), 96);
    if (!FactoryGivesIcons(sub, size) || !FactoryGivesIcons(file, size)) {
        GTEST_SKIP() << "this system's shell image factory gives no " << size << " px icons (Wine: 1 x 1)";
    }
    Tiles().RefreshShortcutIcons();
    ASSERT_TRUE(PumpUntilIconsSettle());
    for (const ShortcutItem& item : Tiles().items) {
        ASSERT_TRUE(item.icon);
        EXPECT_EQ(item.iconSize, size);
        DIBSECTION section{};
        // GetObjectW fills a whole DIBSECTION only for a DIB section. That has to hold before
        // bmBits is read as pixels below.
        ASSERT_EQ(GetObjectW(item.icon.get(), sizeof(section), &section), static_cast<int>(sizeof(section)));
        EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
        EXPECT_EQ(section.dsBm.bmWidth, size);
        EXPECT_EQ(section.dsBm.bmHeight, size);
        const auto* bits = static_cast<const uint32_t*>(section.dsBm.bmBits);
        size_t visible = 0;
        for (size_t p = 0; p < static_cast<size_t>(size) * static_cast<size_t>(size); ++p) {
            // The top byte of a pixel is its alpha, so this counts pixels that are not fully
            // transparent. At 48 pixels, more than 48 of the 2304 have to be visible.
            visible += (bits[p] >> 24) != 0 ? 1 : 0;
        }
        EXPECT_GT(visible, static_cast<size_t>(size)) << "an icon with nothing to see";
    }
}

TEST_F(ShortcutCard, RefreshKeepsCurrentIconsAndGivesMissingItemsNone) {
    const std::wstring file = folder_.File(L"plain.txt");
    Open({file, folder_.Missing(L"gone.txt")});
    const int size = MulDiv(48, static_cast<int>(card_.dpi), 96);
    Tiles().items[0].icon = PlainIcon(size);
    Tiles().items[0].iconSize = size;
    // Remembers the raw handle, because an icon loaded again at the same size could not be told
    // apart by its size.
    const HBITMAP current = Tiles().items[0].icon.get();
    Tiles().items[1].icon = PlainIcon(size + 4); // of an earlier DPI
    Tiles().items[1].iconSize = size + 4;
    // Tile 0 already has an icon of the right edge and keeps that very bitmap. Tile 1 names a
    // missing file, so its icon goes and its size returns to 0.
    Tiles().RefreshShortcutIcons();
    EXPECT_EQ(Tiles().items[0].icon.get(), current);
    EXPECT_FALSE(Tiles().items[1].icon);
    EXPECT_EQ(Tiles().items[1].iconSize, 0);

    // A DPI change drops every icon and asks again through the posted message.
    while (RefreshPosted()) {
    }
    Tiles().ReloadShortcutIconsForDpi();
    // The icon of tile 0 is dropped although its size was right, since the reload does not choose
    // between icons.
    EXPECT_FALSE(Tiles().items[0].icon);
    EXPECT_EQ(Tiles().items[0].iconSize, 0);
    EXPECT_TRUE(RefreshPosted());
}

TEST_F(ShortcutCard, ScrollStripPagesAndDragsThroughTheCardsMouseHandling) {
    std::vector<std::wstring> pins;
    for (int i = 0; i < 60; ++i) {
        pins.push_back(L"C:\\nowhere\\item" + std::to_wstring(i) + L".txt");
    }
    Open(pins);
    SetWindowPos(card_.window, nullptr, 0, 0, 520, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    const ScrollGeometry strip = Tiles().ShortcutScrollGeometry();
    ASSERT_TRUE(IsScrollLive(strip));
    // Three pixels in from the right edge of the track, so every mouse message with this x falls
    // on the strip.
    const int x = strip.track.right - 3;
    const RECT thumb = ThumbRect(strip, static_cast<int>(card_.dpi));
    // A page is the height of the track less 40 scaled pixels, so some of the old view stays
    // visible: at 96 DPI a track of 260 pixels would page by 220.
    const int page = (strip.track.bottom - strip.track.top) - MulDiv(40, static_cast<int>(card_.dpi), 96);

    // Below the thumb: one page down; the tiles under the strip are not clicked.
    const int selected = Tiles().selectedIndex;
    SendMessageW(card_.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, thumb.bottom + 5));
    SendMessageW(card_.window, WM_LBUTTONUP, 0, MAKELPARAM(x, thumb.bottom + 5));
    EXPECT_EQ(Tiles().scrollOffset, page);
    EXPECT_EQ(Tiles().selectedIndex, selected);

    // On the thumb: a drag that follows the pointer until the button is released.
    const RECT moved = ThumbRect(Tiles().ShortcutScrollGeometry(), static_cast<int>(card_.dpi));
    // Grabs the thumb at its middle. Its rectangle was fetched anew because the page scroll has
    // moved it.
    const int y = (moved.top + moved.bottom) / 2;
    SendMessageW(card_.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    EXPECT_EQ(Tiles().thumbDragging, true);
    SendMessageW(card_.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 10));
    const ScrollGeometry during = Tiles().ShortcutScrollGeometry();
    // The offset is the one at the start of the drag plus the pointer's 10 pixels converted from
    // thumb travel to content travel.
    EXPECT_EQ(Tiles().scrollOffset,
              page + static_cast<int>(ThumbDragDelta(during, 10, static_cast<int>(card_.dpi))));
    // Far below the track the offset stops at the end of the range instead of following the
    // pointer.
    SendMessageW(card_.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 5000));
    EXPECT_EQ(Tiles().scrollOffset, Tiles().MaxScrollOffset());
    SendMessageW(card_.window, WM_LBUTTONUP, 0, MAKELPARAM(x, y + 5000));
    EXPECT_EQ(Tiles().thumbDragging, false);
    EXPECT_EQ(GetCapture(), nullptr);
    // A move without a button, back over the strip: it must not scroll, it marks the strip as
    // hovered, and no tile under the strip counts as hovered.
    SendMessageW(card_.window, WM_MOUSEMOVE, 0, MAKELPARAM(x, 100));
    EXPECT_EQ(Tiles().scrollOffset, Tiles().MaxScrollOffset()); // no longer dragging
    EXPECT_TRUE(Tiles().scrollbarHover);
    EXPECT_EQ(Tiles().hoverIndex, -1);
}

namespace {
// A stand-in for the shell on the worker thread: it notes every path it is asked for and makes a
// plain icon for it; while `gate` is set, its first call waits there until the test opens it.
struct FakeShell {
    // The worker fills the lists while the test reads them, so both sides take this lock.
    std::mutex lock;
    std::vector<std::wstring> asked;
    std::map<HBITMAP, std::wstring> made; // which path each icon was made for
    std::vector<std::wstring> without;    // paths it has no icon for
    // Both events are manual-reset: once set they stay set, so a wait that begins later passes at
    // once.
    KernelHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    KernelHandle open{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    bool gate = false;
};
// FakeLoad is a free function and finds the fake of the running test through this pointer, which
// SetUp sets and TearDown clears once the worker is idle.
FakeShell* gShell = nullptr;

BitmapHandle FakeLoad(const std::wstring& path, int size) {
    bool wait = false;
    {
        // The lock covers only the bookkeeping. Held through the wait below, it would block the
        // test as soon as it called Asked.
        const std::lock_guard<std::mutex> guard(gShell->lock);
        gShell->asked.push_back(path);
        // The path has just been added, so a size of 1 identifies the first call; later calls do
        // not wait.
        wait = gShell->gate && gShell->asked.size() == 1;
        if (std::find(gShell->without.begin(), gShell->without.end(), path) != gShell->without.end()) {
            // A path without an icon is still noted as asked, which lets a test see whether it is
            // asked for again.
            return {};
        }
    }
    if (wait) {
        SetEvent(gShell->entered.get());
        // The time limit lets the worker go on even if the test never opens the gate.
        WaitForSingleObject(gShell->open.get(), 20000);
    }
    BitmapHandle icon = PlainIcon(size);
    const std::lock_guard<std::mutex> guard(gShell->lock);
    // Assigning replaces an older entry, as the system may hand out the value of a deleted handle
    // again.
    gShell->made[icon.get()] = path;
    return icon;
}

class ShortcutIconLoading : public ShortcutCard {
  protected:
    void SetUp() override { gShell = &shell_; }
    void TearDown() override {
        // Opens the gate before anything else: a worker still waiting there would hold up the idle
        // wait below.
        SetEvent(shell_.open.get());
        ShortcutCard::TearDown();
        // The worker may still hold the fake; it returns at once now that the gate is open.
        WaitForIdleShell();
        gShell = nullptr;
    }
    // Opens the card with the fake shell in place of the real one; the refresh of the creation
    // stays queued, as it would in the program, until the test pumps.
    void OpenWithFakeShell(std::vector<std::wstring> pins) {
        Open(std::move(pins));
        // Has to come before the first pump, or the queued refresh would go to the real shell.
        Tiles().iconLoader = FakeLoad;
    }
    void WaitForIdleShell() {
        // Nothing to observe but the thread's own end: a fresh call to the fake would show it.
        const ULONGLONG deadline = GetTickCount64() + 5000;
        while (GetTickCount64() < deadline && Tiles().IconsBusy()) {
            // A pause of at most 10 ms that ends early when a message arrives; it dispatches
            // nothing. After the five seconds the loop simply ends, without failing the test.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    std::vector<std::wstring> Asked() {
        const std::lock_guard<std::mutex> guard(shell_.lock);
        return shell_.asked;
    }
    // An unknown handle, null included, gives an empty string, so a comparison with a tile's path
    // fails plainly.
    std::wstring MadeFor(HBITMAP icon) {
        const std::lock_guard<std::mutex> guard(shell_.lock);
        const auto found = shell_.made.find(icon);
        return found == shell_.made.end() ? std::wstring() : found->second;
    }

    FakeShell shell_;
};

int Edge(const CardWindow& card) {
    return MulDiv(48, static_cast<int>(card.dpi), 96);
}
} // namespace

TEST_F(ShortcutIconLoading, IconsComeFromTheWorkerWhileTheCardKeepsAnsweringMessages) {
    const std::wstring a = folder_.File(L"a.txt");
    const std::wstring b = folder_.File(L"b.txt");
    shell_.gate = true;
    OpenWithFakeShell({a, b});
    ASSERT_TRUE(RefreshPosted());
    Tiles().RefreshShortcutIcons();
    // From here on the worker is known to be inside the first call, which makes the checks before
    // the gate opens independent of timing.
    ASSERT_EQ(WaitForSingleObject(shell_.entered.get(), 10000), WAIT_OBJECT_0);
    // The shell is stuck in its first call, and the card has already returned to its messages.
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(card_.window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer), 0);
    EXPECT_FALSE(Tiles().items[0].icon);
    SetEvent(shell_.open.get());
    ASSERT_TRUE(PumpUntilIconsSettle());
    for (const ShortcutItem& item : Tiles().items) {
        ASSERT_TRUE(item.icon);
        // The bitmap itself is traced back to the path it was made for, so icons swapped between
        // two tiles would show.
        EXPECT_EQ(MadeFor(item.icon.get()), item.path);
        EXPECT_EQ(item.iconSize, Edge(card_));
    }
}

TEST_F(ShortcutIconLoading, ARebuildKeepsTheIconsOfPathsStillPinnedAndAsksOnlyForNewOnes) {
    const std::wstring a = folder_.File(L"a.txt");
    const std::wstring b = folder_.File(L"b.txt");
    const std::wstring c = folder_.File(L"c.txt");
    const std::wstring gone = folder_.File(L"gone.txt");
    shell_.without = {b}; // the shell has no icon for b: it is not asked again either
    OpenWithFakeShell({a, b, gone});
    ASSERT_TRUE(PumpUntilIconsSettle());
    // Kept to show that the rebuild carries over this very bitmap and does not load a new one.
    const HBITMAP iconA = Tiles().items[0].icon.get();
    ASSERT_NE(iconA, nullptr);
    ASSERT_FALSE(Tiles().items[1].icon);
    ASSERT_TRUE(Tiles().items[2].icon);
    EXPECT_EQ(Asked(), (std::vector<std::wstring>{a, b, gone}));

    // A file that went away starts without a bitmap at the rebuild, as before: the generic icon.
    DeleteFileW(gone.c_str());
    Tiles().HandleDroppedFiles(MakeDrop({c}));
    ASSERT_TRUE(PumpUntilIconsSettle());
    // The rebuild adds only c. The shell has already answered for a and b, although b got no icon,
    // and the deleted file is not asked for.
    EXPECT_EQ(Asked(), (std::vector<std::wstring>{a, b, gone, c}));
    ASSERT_EQ(Paths(Tiles()), (std::vector<std::wstring>{a, b, gone, c}));
    EXPECT_EQ(Tiles().items[0].icon.get(), iconA);
    EXPECT_FALSE(Tiles().items[1].icon);
    EXPECT_FALSE(Tiles().items[2].icon);
    EXPECT_EQ(MadeFor(Tiles().items[3].icon.get()), c);

    // Unpinning moves the tiles; each keeps its own icon.
    Tiles().UnpinShortcut(0);
    ASSERT_TRUE(PumpUntilIconsSettle());
    // The count is unchanged: removing a pin asks for nothing. The tile of c has moved from index
    // 3 to 2 with its icon.
    EXPECT_EQ(Asked().size(), 4u);
    EXPECT_EQ(MadeFor(Tiles().items[2].icon.get()), c);
}

TEST_F(ShortcutIconLoading, IconsFetchedDuringARebuildGoToTheTilesOfTheirPaths) {
    const std::wstring a = folder_.File(L"a.txt");
    const std::wstring b = folder_.File(L"b.txt");
    const std::wstring c = folder_.File(L"c.txt");
    const std::wstring d = folder_.File(L"d.txt");
    shell_.gate = true;
    OpenWithFakeShell({a, b, c});
    ASSERT_TRUE(RefreshPosted());
    Tiles().RefreshShortcutIcons();
    ASSERT_EQ(WaitForSingleObject(shell_.entered.get(), 10000), WAIT_OBJECT_0);
    // While the shell works on a, a is unpinned and d dropped: every tile moves.
    Tiles().UnpinShortcut(0);
    Tiles().HandleDroppedFiles(MakeDrop({d}));
    // Put into the record directly, because a drop would add the path at the end and not in front
    // of the others.
    record_.pinnedPaths.insert(record_.pinnedPaths.begin(), a);
    Tiles().RebuildShortcutItems(); // a again, now first
    SetEvent(shell_.open.get());
    ASSERT_TRUE(PumpUntilIconsSettle());
    ASSERT_EQ(Paths(Tiles()), (std::vector<std::wstring>{a, b, c, d}));
    for (const ShortcutItem& item : Tiles().items) {
        ASSERT_TRUE(item.icon) << testing::PrintToString(item.path);
        // Results have to be matched by path. Matched by the index at the time of the request,
        // they would land on tiles that have moved since.
        EXPECT_EQ(MadeFor(item.icon.get()), item.path) << "an icon of another tile";
    }
    std::vector<std::wstring> asked = Asked();
    // The order of the requests does not matter here, only that each path occurs once, even a,
    // which was unpinned and pinned again during its own call.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::wstring>{a, b, c, d})) << "a path asked twice";
}

TEST_F(ShortcutIconLoading, ACardDestroyedWhileTheShellRunsFreesTheIconThatComesBackLate) {
    const std::wstring a = folder_.File(L"a.txt");
    shell_.gate = true;
    OpenWithFakeShell({a, folder_.File(L"b.txt")});
    ASSERT_TRUE(RefreshPosted());
    Tiles().RefreshShortcutIcons();
    ASSERT_EQ(WaitForSingleObject(shell_.entered.get(), 10000), WAIT_OBJECT_0);
    // The worker is inside FakeLoad at this moment, so its icon comes back when there is no tile
    // left to take it.
    card_.DestroyCardWindow();
    SetEvent(shell_.open.get());
    // The late icon is deleted by the worker, and the rest is never asked for.
    HBITMAP late = nullptr;
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (GetTickCount64() < deadline) {
        {
            const std::lock_guard<std::mutex> guard(shell_.lock);
            // The entry appears before FakeLoad returns and the deletion follows later, so the
            // loop waits for both.
            late = shell_.made.empty() ? nullptr : shell_.made.begin()->first;
        }
        // GetObjectType gives 0 for a handle that no longer names a GDI object.
        if (late != nullptr && GetObjectType(late) == 0) {
            break;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // Separates an icon that was never made from one that was made and not freed.
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(GetObjectType(late), 0u) << "the late icon was not freed";
    EXPECT_EQ(Asked(), (std::vector<std::wstring>{a}));
}

TEST_F(ShortcutIconLoading, ADpiChangeWhileTheShellRunsLoadsEveryIconAtTheNewEdge) {
    const std::wstring a = folder_.File(L"a.txt");
    const std::wstring b = folder_.File(L"b.txt");
    shell_.gate = true;
    OpenWithFakeShell({a, b});
    ASSERT_TRUE(RefreshPosted());
    Tiles().RefreshShortcutIcons();
    ASSERT_EQ(WaitForSingleObject(shell_.entered.get(), 10000), WAIT_OBJECT_0);
    card_.dpi = 144; // what the card takes from WM_DPICHANGED before it tells the panel
    Tiles().DpiChanged();
    SetEvent(shell_.open.get());
    ASSERT_TRUE(PumpUntilIconsSettle());
    for (const ShortcutItem& item : Tiles().items) {
        ASSERT_TRUE(item.icon);
        // 48 * 144 / 96 = 72. The icon that was under way had been requested before the change, so
        // its edge came from the earlier DPI.
        EXPECT_EQ(item.iconSize, 72);
        BITMAP info{};
        ASSERT_NE(GetObjectW(item.icon.get(), sizeof(info), &info), 0);
        // Checks the bitmap itself, since iconSize alone could be updated while an old bitmap
        // stays in the tile.
        EXPECT_EQ(info.bmWidth, 72);
    }
}

TEST_F(ShortcutIconLoading, TilesInViewAreAskedForFirst) {
    std::vector<std::wstring> pins;
    for (int i = 0; i < 60; ++i) {
        // Real files, because a missing one would not be asked for and would leave a gap in the
        // order.
        pins.push_back(folder_.File(L"item" + std::to_wstring(i) + L".txt"));
    }
    OpenWithFakeShell(pins);
    SetWindowPos(card_.window, nullptr, 0, 0, 520, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    // Scrolls while the refresh is still queued, so the order is worked out from this view and not
    // from the top of the list.
    Tiles().SetScrollOffset(Tiles().MaxScrollOffset() / 2);
    const tiles::TileLayout layout = Tiles().CurrentTileLayout();
    const tiles::TileRange band = tiles::VisibleTiles(layout);
    // With the view at the top, the order could equal the plain order of the pins and the test
    // would show nothing.
    ASSERT_GT(band.first, 0);
    ASSERT_TRUE(PumpUntilIconsSettle());
    std::vector<std::wstring> expected;
    for (const int i : tiles::IconLoadOrder(layout)) {
        expected.push_back(pins[static_cast<size_t>(i)]);
    }
    // Compares the complete sequence, so the tiles out of view have to follow as well, and none
    // may be asked for twice.
    EXPECT_EQ(Asked(), expected);
    for (const ShortcutItem& item : Tiles().items) {
        EXPECT_EQ(MadeFor(item.icon.get()), item.path);
    }
}

namespace {
// A stand-in for the shell's generic icons: notes the thread and the path of every call and holds
// each call until the test opens the gate; then it gives the real generic icon.
struct FakeTypes {
    std::mutex lock;
    std::vector<std::pair<DWORD, std::wstring>> asked;
    KernelHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    KernelHandle open{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};
FakeTypes gTypes; // outlives any worker still in a call

// Notes the call and releases the lock before it waits, so the list stays readable in the
// meantime. The wait is limited to 20 seconds.
IconHandle HeldGenericIcon(const std::wstring& path) {
    {
        const std::lock_guard<std::mutex> guard(gTypes.lock);
        gTypes.asked.emplace_back(GetCurrentThreadId(), path);
    }
    SetEvent(gTypes.entered.get());
    WaitForSingleObject(gTypes.open.get(), 20000);
    return LoadGenericIcon(path);
}

// Stands for a shell without a bitmap for the path, which sends the tile to its generic icon.
BitmapHandle NoFactoryIcon(const std::wstring&, int) {
    return {};
}

// Reads what the window really shows, in client coordinates, so the window has to be visible and
// painted first.
COLORREF ShownPixel(HWND window, int x, int y) {
    const WindowDc dc(window);
    return GetPixel(dc.get(), x, y);
}
} // namespace

TEST_F(ShortcutCard, GenericIconsComeFromAWorkerAndATileIsDrawnWithItsIconOnly) {
    // The fake is global and its events stay set, so whatever an earlier run in the same process
    // left has to be cleared.
    ResetEvent(gTypes.entered.get());
    ResetEvent(gTypes.open.get());
    gTypes.asked.clear();
    const std::wstring file = folder_.File(L"a.txt");
    Open({file});
    Tiles().genericLoader = HeldGenericIcon;
    Tiles().iconLoader = NoFactoryIcon;
    ShowWindow(card_.window, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(RefreshPosted());
    Tiles().RefreshShortcutIcons();
    ASSERT_EQ(WaitForSingleObject(gTypes.entered.get(), 10000), WAIT_OBJECT_0);

    // The card paints while the shell is still in its first call for the type.
    UpdateWindow(card_.window);
    const RECT tile = Tiles().TileRect(0);
    ASSERT_EQ(Tiles().selectedIndex, 0);
    // Tile 0 is selected, so once drawn it is filled with this blend, which tells a drawn tile
    // from the bare card background.
    const COLORREF selectedFill = BlendColor(card_.baseColor, RGB(255, 255, 255), 68);
    // The sample point lies near the tile's left edge, beside the centred icon, so it shows the
    // fill and not the icon.
    EXPECT_EQ(ShownPixel(card_.window, tile.left + 8, tile.top + 70), card_.baseColor)
        << "the tile was drawn before its icon";

    SetEvent(gTypes.open.get());
    ASSERT_TRUE(PumpUntilIconsSettle());
    UpdateWindow(card_.window);
    EXPECT_EQ(ShownPixel(card_.window, tile.left + 8, tile.top + 70), selectedFill);
    const int edge = MulDiv(48, static_cast<int>(card_.dpi), 96);
    // The place of the icon: centred across the tile, 4 scaled pixels below its top.
    const int x = (tile.left + tile.right - edge) / 2;
    const int y = tile.top + MulDiv(4, static_cast<int>(card_.dpi), 96);
    int differing = 0;
    // Samples every fourth pixel, 12 by 12 points for an edge of 48. One that differs from the
    // fill is enough, since much of an icon may be transparent.
    for (int dy = 0; dy < edge; dy += 4) {
        for (int dx = 0; dx < edge; dx += 4) {
            differing += ShownPixel(card_.window, x + dx, y + dy) != selectedFill ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 0) << "no icon in the tile";
    const std::lock_guard<std::mutex> guard(gTypes.lock);
    // One call for the single tile, although the card has painted both before and after the icon
    // came.
    ASSERT_EQ(gTypes.asked.size(), 1u);
    EXPECT_EQ(gTypes.asked[0].second, file);
    EXPECT_NE(gTypes.asked[0].first, GetCurrentThreadId()) << "the shell was asked on the card's thread";
}
