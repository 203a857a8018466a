// Shortcut cards through the real sorvin.exe: tiles with shell icons, the message and the veil of a
// missing item, opening items in their own folder (also in a drive root), unpinning from the item
// menu, and the hint of an empty card.
#include "shortcut_e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace e2e;
using shortcut_e2e::Brightest;
using shortcut_e2e::Contrast;
using shortcut_e2e::IconOnScreen;
using shortcut_e2e::LabelOnScreen;
using shortcut_e2e::ShortcutSettings;
using shortcut_e2e::TileCentre;
using shortcut_e2e::TileInFirstRow;
using shortcut_e2e::ToScreen;

namespace {
// Its channels add up to 189, the level that the Brightest thresholds in these tests must clear to
// prove that something lighter was drawn.
constexpr COLORREF kBase = RGB(51, 50, 88); // the "sorvin" preset
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr wchar_t kLaunchLog[] = L"SORVIN_TEST_LAUNCH_LOG";

// Mixes b into a with weight t out of 255, channel by channel; adding 127 before the division
// rounds to the nearest value. Blend(kBase, kWhite, 68) gives RGB(105, 105, 133): for red, (51 *
// 187 + 255 * 68 + 127) / 255 = 105.
COLORREF Blend(COLORREF a, COLORREF b, int t) {
    const auto channel = [t](int x, int y) { return (x * (255 - t) + y * t + 127) / 255; };
    return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
               channel(GetBValue(a), GetBValue(b)));
}

// The first call only measures and the second fills the buffer. Passing the length explicitly
// keeps the terminating null out of the count, so the result holds just the text; empty text gives
// size 0 and an empty string.
std::string Utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

bool MakeFile(const std::wstring& path) {
    return WriteFileBytes(path, "sorvin test file\n");
}

// A client rectangle starts at (0, 0), so its right and bottom are the width and height to add to
// the origin's screen position.
RECT ClientOnScreen(HWND card) {
    RECT client{};
    GetClientRect(card, &client);
    const POINT p = ToScreen(card, 0, 0);
    return RECT{p.x, p.y, p.x + client.right, p.y + client.bottom};
}

void SaveShot(HWND card, const wchar_t* name) {
    const RECT area = ClientOnScreen(card);
    SaveScreenshot(ScreenshotPath(name), &area);
}

// The message box of the process, once it shows.
HWND WaitForDialog(const Sorvin& sorvin) {
    // Stays null when the wait times out, so callers must check the result before they read the
    // box.
    HWND dialog = nullptr;
    WaitUntil([&] {
        const auto dialogs = DialogsOf(sorvin.Id());
        dialog = dialogs.empty() ? nullptr : dialogs.front();
        return dialog != nullptr;
    });
    return dialog;
}

// The order of the fields matters: sorvin_ is built from data_.path(), so data_ must come before
// it, and being last it is destroyed before both folders. files_ holds the pinned items, apart
// from the settings in data_.
class ShortcutCardE2E : public ::testing::Test {
  protected:
    // Starts Sorvin with one shortcut card holding the pins; the pointer is parked away from it.
    HWND Start(const std::vector<std::wstring>& pins, Environment extra = {}) {
        MouseMoveTo(2, 2);
        // The settings file and the environment entries must both be in place before
        // sorvin_.Start(). Only the `set` entries of `extra` are carried over.
        EXPECT_TRUE(WriteFileBytes(data_.File(L"settings.json"), ShortcutSettings(pins)));
        for (auto& entry : extra.set) {
            sorvin_.environment().set.push_back(entry);
        }
        // The ASSERT macros need a function returning void, so a failure is recorded here and null
        // is returned; each test then stops at its own check of the card.
        if (!sorvin_.Start()) {
            ADD_FAILURE() << "Sorvin did not start";
            return nullptr;
        }
        HWND card = sorvin_.Cards().front();
        // The card is the foreground window, so real input reaches it.
        if (!BringToFront(card)) {
            ADD_FAILURE() << "the card did not come to the front";
            return nullptr;
        }
        // Painted: the bottom right corner of the content shows the card's colour.
        RECT client{};
        GetClientRect(card, &client);
        const POINT corner = ToScreen(card, client.right - 20, client.bottom - 20);
        // A card that is not painted in time fails the test but is still returned, so the later
        // checks run and can add detail.
        if (!WaitUntil([&] { return ScreenPixel(corner.x, corner.y) == kBase; })) {
            ADD_FAILURE() << "the card was not painted";
        }
        return card;
    }

    TempDir data_;
    TempDir files_;
    Sorvin sorvin_{data_.path()};
};
} // namespace

// The pins are given as folder, text, program, gone, which become tiles 0 to 3. The last file is
// never created, so the card meets it as missing from the start.
TEST_F(ShortcutCardE2E, TilesShowShellIconsAndNamesForFilesAndFolders) {
    const std::wstring folder = files_.File(L"Projects");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring text = files_.File(L"notes.txt");
    ASSERT_TRUE(MakeFile(text));
    const std::wstring program = files_.File(L"tool.exe");
    ASSERT_TRUE(CopyFileW((ExeDirectory() + L"\\launch_recorder.exe").c_str(), program.c_str(), FALSE));
    const std::wstring gone = files_.File(L"gone.txt");
    const HWND card = Start({folder, text, program, gone});
    ASSERT_NE(card, nullptr);

    // Tile 0 is selected; the others lie on the card's base colour.
    const COLORREF selectedFill = Blend(kBase, kWhite, 68);
    // Contrast is the mean over the icon square of the three channel differences added together,
    // so a bare fill scores 0. Tile 0 has to be measured against the selected fill, or the lighter
    // fill alone would pass for an icon.
    const bool painted = WaitUntil([&] {
        return Contrast(IconOnScreen(card, 0), selectedFill) > 20 &&
               Contrast(IconOnScreen(card, 1), kBase) > 20 && Contrast(IconOnScreen(card, 2), kBase) > 20;
    });
    SaveShot(card, L"shortcut_tiles.bmp");
    ASSERT_TRUE(painted) << "icons not painted";
    for (int i = 0; i < 3; ++i) {
        // Brightest adds three channels, so 3 * 180 = 540 of at most 765 stands for an average of
        // 180 per channel.
        EXPECT_GT(Brightest(LabelOnScreen(card, i)), 3 * 180) << "no light label under tile " << i;
    }
    // The missing item shows the generic icon of its type under a veil, and a dimmer label.
    EXPECT_LT(Contrast(IconOnScreen(card, 3), kBase), 0.5 * Contrast(IconOnScreen(card, 1), kBase));
    // The dimmed label is bounded on both sides: darker than that of a present file, yet above
    // 330, well over the 189 of the bare card, so it has to remain visible.
    EXPECT_LT(Brightest(LabelOnScreen(card, 3)), Brightest(LabelOnScreen(card, 1)));
    EXPECT_GT(Brightest(LabelOnScreen(card, 3)), 3 * 110);
}

TEST_F(ShortcutCardE2E, DoubleClickOnAMissingItemExplainsAndDimsIt) {
    // A program, so that opening it once it is back shows nothing of its own.
    const std::wstring recorder = ExeDirectory() + L"\\launch_recorder.exe";
    const std::wstring file = files_.File(L"report.exe");
    ASSERT_TRUE(CopyFileW(recorder.c_str(), file.c_str(), FALSE));
    const HWND card = Start({file});
    ASSERT_NE(card, nullptr);
    const COLORREF fill = Blend(kBase, kWhite, 68); // the only tile is selected
    ASSERT_TRUE(WaitUntil([&] { return Contrast(IconOnScreen(card, 0), fill) > 20; }));
    // The icon at full strength is the yardstick for both later checks. If it scores 100, the veil
    // must bring it below 45 and the restored item must climb back above 80.
    const double before = Contrast(IconOnScreen(card, 0), fill);

    // Deleted only after the tile was drawn as present, so it is the double click that has to
    // discover the loss.
    ASSERT_TRUE(DeleteFileW(file.c_str()));
    const POINT centre = TileCentre(card, 0);
    MouseDoubleClick(centre.x, centre.y);
    const HWND dialog = WaitForDialog(sorvin_);
    ASSERT_NE(dialog, nullptr) << "no message box";
    EXPECT_EQ(WindowText(dialog), L"Sorvin");
    EXPECT_EQ(DialogStaticText(dialog),
              L"見つかりません。\n" + file + L"\n\n不要なら右クリックの「ピンを外す」で外せます。");
    // The tile is dimmed while the message is still open.
    EXPECT_TRUE(WaitUntil([&] { return Contrast(IconOnScreen(card, 0), fill) < 0.45 * before; }))
        << "before " << before << ", now " << Contrast(IconOnScreen(card, 0), fill);
    SaveShot(card, L"shortcut_missing.bmp");
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    // The box must be gone before the second double click, because the loop at the end counts any
    // message still open as unexpected.
    EXPECT_TRUE(WaitUntil([&] { return DialogsOf(sorvin_.Id()).empty(); }));

    // Restored, it opens again without a message and loses the veil.
    ASSERT_TRUE(CopyFileW(recorder.c_str(), file.c_str(), FALSE));
    MouseDoubleClick(centre.x, centre.y);
    EXPECT_TRUE(WaitUntil([&] { return Contrast(IconOnScreen(card, 0), fill) > 0.8 * before; }));
    for (HWND d : DialogsOf(sorvin_.Id())) {
        ADD_FAILURE() << "unexpected message: " << Utf8(DialogStaticText(d));
        PostMessageW(d, WM_COMMAND, IDOK, 0);
    }
}

namespace {
// Returns only lines that end in a newline: "a\nb" gives just "a". A line still being written by
// another process is therefore not seen until it is complete, and a log that does not exist yet
// gives an empty list.
std::vector<std::wstring> Lines(const std::wstring& path) {
    std::vector<std::wstring> lines;
    const std::wstring text = Wide(ReadFileBytes(path).value_or(""));
    size_t start = 0;
    for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}
} // namespace

// Each launch is expected to add one line to the log, made of the program's path, a bar and its
// working folder. The two pins cover an ordinary folder, with a space in its name, and the root of
// a mapped drive.
TEST_F(ShortcutCardE2E, OpeningStartsTheItemInItsOwnFolderAlsoInADriveRoot) {
    const std::wstring recorder = ExeDirectory() + L"\\launch_recorder.exe";
    const std::wstring appFolder = files_.File(L"app folder");
    ASSERT_TRUE(CreateDirectoryW(appFolder.c_str(), nullptr));
    const std::wstring inFolder = appFolder + L"\\recorder.exe";
    ASSERT_TRUE(CopyFileW(recorder.c_str(), inFolder.c_str(), FALSE));
    TempDir rootTarget;
    ASSERT_TRUE(CopyFileW(recorder.c_str(), rootTarget.File(L"recorder.exe").c_str(), FALSE));
    // Declared after rootTarget, so the mapping is destroyed before the folder it points to.
    const MappedDrive drive(rootTarget.path());
    if (drive.name().empty()) {
        GTEST_SKIP() << "no drive letter could be mapped";
    }
    const std::wstring inRoot = drive.name() + L"\\recorder.exe";
    ASSERT_TRUE(FileExists(inRoot));
    const std::wstring log = files_.File(L"launches.txt");
    Environment extra;
    // Start copies this into Sorvin's environment before the launch; the test reads the same file
    // back through Lines.
    extra.set.emplace_back(kLaunchLog, log);
    const HWND card = Start({inFolder, inRoot}, extra);
    ASSERT_NE(card, nullptr);

    // A double click opens the first item...
    const POINT first = TileCentre(card, 0);
    MouseDoubleClick(first.x, first.y);
    ASSERT_TRUE(WaitUntil([&] { return Lines(log).size() >= 1; })) << "the first item did not start";
    EXPECT_EQ(Lines(log)[0], inFolder + L"|" + appFolder);

    // ...and Enter the one the arrow key selects: a file in a drive root starts in the root itself.
    KeyPress(VK_RIGHT);
    KeyPress(VK_RETURN);
    // The log accumulates, so the second launch is entry 1. Had the double click started the first
    // item twice, that entry would name the wrong file and the comparison below would fail.
    ASSERT_TRUE(WaitUntil([&] { return Lines(log).size() >= 2; })) << "the second item did not start";
    // The trailing backslash matters: for a drive named X: the folder must be "X:\", since "X:"
    // alone means the current folder on that drive.
    EXPECT_EQ(Lines(log)[1], inRoot + L"|" + drive.name() + L"\\");
    EXPECT_TRUE(DialogsOf(sorvin_.Id()).empty());
}

TEST_F(ShortcutCardE2E, UnpinFromTheItemMenuRemovesEveryLetterCaseVariant) {
    const std::wstring kept = files_.File(L"kept.txt");
    const std::wstring dropped = files_.File(L"Dropped.txt");
    ASSERT_TRUE(MakeFile(kept));
    ASSERT_TRUE(MakeFile(dropped));
    // Upper-cases the ASCII letters of the whole path, folders included, so "Dropped.txt" ends as
    // "DROPPED.TXT". Windows file names ignore case, so both pins name the same file, and removing
    // tile 0 must take tile 2 along.
    std::wstring variant = dropped;
    std::transform(variant.begin(), variant.end(), variant.begin(),
                   [](wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; });
    const HWND card = Start({dropped, kept, variant});
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Contrast(IconOnScreen(card, 1), kBase) > 20; }));

    // Taken before the menu opens, so that the save caused by unpinning cannot slip by before
    // there is a stamp to compare with.
    const FileStamp stamp = StampOf(sorvin_.SettingsPath());
    const POINT centre = TileCentre(card, 0);
    MouseClick(centre.x, centre.y, true);
    // #32768 is the window class Windows gives to popup menus.
    ASSERT_TRUE(WaitUntil([&] { return !sorvin_.Windows(L"#32768").empty(); })) << "no item menu";
    KeyPress(VK_DOWN); // "フォルダを開く"
    KeyPress(VK_DOWN); // over the separator to "ピンを外す"
    KeyPress(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return !(StampOf(sorvin_.SettingsPath()) == stamp); }, 10s))
        << "settings.json was not saved";
    std::string saved;
    // A failed read counts as empty text and is tried again. Waiting for the kept name first also
    // matters for the checks below, which an empty string would pass without proving anything.
    ASSERT_TRUE(WaitUntil([&] {
        saved = ReadFileBytes(sorvin_.SettingsPath()).value_or("");
        return saved.find("kept.txt") != std::string::npos;
    }));
    // The search is case-sensitive, so each spelling needs its own check.
    EXPECT_EQ(saved.find("Dropped.txt"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("DROPPED.TXT"), std::string::npos) << saved;
    // The kept item moved to the first tile.
    EXPECT_TRUE(WaitUntil([&] { return Contrast(IconOnScreen(card, 1), kBase) < 2; }));
    EXPECT_TRUE(DialogsOf(sorvin_.Id()).empty());
}

TEST_F(ShortcutCardE2E, AppsKeyOpensTheItemMenuAtTheSelectedTile) {
    const std::wstring first = files_.File(L"first.txt");
    const std::wstring second = files_.File(L"second.txt");
    ASSERT_TRUE(MakeFile(first));
    ASSERT_TRUE(MakeFile(second));
    const HWND card = Start({first, second});
    ASSERT_NE(card, nullptr);
    // Removed after the card has started and before the menu opens, so the menu command is what
    // runs into the missing file.
    ASSERT_TRUE(DeleteFileW(second.c_str()));

    // Moves the selection from tile 0 to tile 1, which sets the menu's place apart from that of
    // the first tile.
    KeyPress(VK_RIGHT);
    KeyPress(VK_APPS);
    std::vector<HWND> menus;
    ASSERT_TRUE(WaitUntil([&] {
        menus = sorvin_.Windows(L"#32768");
        return !menus.empty();
    })) << "no item menu";
    // Tile 1 starts at client (112, 42), so the menu's top left corner must lie exactly at client
    // (132, 62), wherever the pointer is parked.
    const RECT tile = TileInFirstRow(1);
    const POINT corner = ToScreen(card, tile.left + 20, tile.top + 20);
    const RECT menu = WindowRectOf(menus.front());
    EXPECT_EQ(menu.left, corner.x);
    EXPECT_EQ(menu.top, corner.y);

    // "フォルダを開く" on an item that is gone says so with its path.
    KeyPress(VK_DOWN);
    KeyPress(VK_RETURN);
    const HWND dialog = WaitForDialog(sorvin_);
    ASSERT_NE(dialog, nullptr) << "no message box";
    // Unlike the message after a double click, this one ends with the path and carries no advice
    // about unpinning.
    EXPECT_EQ(DialogStaticText(dialog), L"見つかりません。\n" + second);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([&] { return DialogsOf(sorvin_.Id()).empty(); }));
}

TEST_F(ShortcutCardE2E, EmptyCardShowsTheHintCentredBelowTheTitleBar) {
    const HWND card = Start({});
    ASSERT_NE(card, nullptr);
    RECT client{};
    GetClientRect(card, &client);
    const RECT screen = ClientOnScreen(card);
    // The hint is centred in the area below the 40-pixel title bar, not in the whole client area.
    // With a client height of 600 the middle is 40 + 280 = 320, and the band searched runs from
    // 308 to 332.
    const int middle = screen.top + 40 + (client.bottom - 40) / 2;
    const RECT band{screen.left + 24, middle - 12, screen.right - 24, middle + 12};
    // Above 360 while the bare card gives 189, so the band must contain light text.
    const bool shown = WaitUntil([&] { return Brightest(band) > 3 * 120; });
    SaveShot(card, L"shortcut_empty.bmp");
    ASSERT_TRUE(shown) << "no hint in the middle of the content area";
    // Nothing else: no tiles, no thumb.
    const RECT tiles{screen.left, screen.top + 42, screen.right, middle - 30};
    // The area checked stops 30 pixels above the middle, clear of the hint's band. A mean below
    // 0.5 leaves room for hardly any pixel off the base colour.
    EXPECT_LT(Contrast(tiles, kBase), 0.5);
    // The rightmost 12 pixels below the title bar, where a scroll thumb would show.
    const RECT strip{screen.right - 12, screen.top + 40, screen.right, screen.bottom};
    EXPECT_LT(Contrast(strip, kBase), 0.5);
}
