// Cards synced through a folder, end to end: the running program against the files another PC writes
// into the sync folder (here the test plays that PC), and the program's own device file read back.
#include "backup_e2e.h"
#include "dialogs_e2e.h"
#include "shortcut_e2e.h"
#include "text_card_e2e.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace e2e;
using namespace text_e2e;

namespace {
const std::string kOtherDevice = "fedcba9876543210fedcba9876543210";

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

std::string JsonPath(const std::wstring& path) {
    std::string out;
    for (wchar_t c : path) {
        out += static_cast<char>(c);
        if (c == L'\\') {
            out += '\\';
        }
    }
    return out;
}

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The other PC's file: its cards as JSON objects, and its tombstones.
std::string OtherFile(const std::string& cards, const std::string& tombstones = "") {
    return "{\"format\": 1, \"deviceId\": \"" + kOtherDevice +
           "\", \"writtenAt\": " + std::to_string(NowMs()) + ", \"windows\": [" + cards +
           "], \"deletedWindows\": [" + tombstones + "]}";
}

std::string OtherCard(const std::string& id, const std::string& title, const std::string& text,
                      long long at) {
    return "{\"windowId\": \"" + id + "\", \"windowTitle\": \"" + title +
           "\", \"cardKind\": \"text\", \"colorPresetId\": \"forest\", \"semiTransparent\": false, "
           "\"textContent\": \"" +
           text + "\", \"pinnedPaths\": [], \"contentChangedAt\": " + std::to_string(at) +
           ", \"contentChangedBy\": \"" + kOtherDevice + "\", \"contentSeen\": [{\"device\": \"" +
           kOtherDevice + "\", \"at\": " + std::to_string(at) + "}]}";
}

// This PC's device file in the folder, once there: its name without ".json" and its text.
std::optional<std::pair<std::wstring, std::string>> OwnDeviceFile(const std::wstring& folder) {
    for (const std::wstring& name : FileNames(folder)) {
        if (name.size() == 37 && name.substr(32) == L".json" && Narrow(name.substr(0, 32)) != kOtherDevice) {
            if (const auto bytes = ReadFileBytes(folder + L"\\" + name)) {
                return std::make_pair(name.substr(0, 32), *bytes);
            }
        }
    }
    return std::nullopt;
}

// Starts the program and waits for its own device file in folder.
testing::AssertionResult StartSyncing(Sorvin& sorvin, const std::wstring& folder) {
    if (testing::AssertionResult started = sorvin.Start(); !started) {
        return started;
    }
    if (!WaitUntil([&] { return OwnDeviceFile(folder).has_value(); }, 20s)) {
        return testing::AssertionFailure() << "no device file of this PC in " << Narrow(folder);
    }
    return testing::AssertionSuccess();
}

// A data folder with one text card "Mine" ("local memo"), and an empty folder to sync through, named in
// the settings when syncing.
struct SyncSession {
    TempDir temp;
    std::wstring sync = temp.File(L"synced");
    std::wstring data = temp.File(L"data");
    bool ready = false;
    explicit SyncSession(bool syncing) {
        const std::string folder = syncing ? "\"syncFolder\": \"" + JsonPath(sync) + "\", " : "";
        ready = CreateDirectoryW(sync.c_str(), nullptr) && CreateDirectoryW(data.c_str(), nullptr) &&
                WriteFileBytes(data + L"\\settings.json",
                               "{" + folder +
                                   "\"windows\": [{\"windowId\": \"mine\", \"windowTitle\": \"Mine\", "
                                   "\"cardKind\": \"text\", \"textContent\": \"local memo\"}]}");
    }
};
} // namespace

TEST(CardSync, ACardOfAnotherPCComesUpWhileRunningAndItsDeletionPutsAwayOursWhileCutFilesWait) {
    const SyncSession session(true);
    ASSERT_TRUE(session.ready);
    const std::wstring& sync = session.sync;
    Sorvin sorvin(session.data);
    ASSERT_TRUE(sorvin.Start());

    // This PC's file comes with its card and nothing of its placement.
    const std::wstring folder = sync + L"\\Sorvin";
    std::optional<std::pair<std::wstring, std::string>> own;
    ASSERT_TRUE(WaitUntil([&] { return (own = OwnDeviceFile(folder)).has_value(); }, 20s));
    EXPECT_NE(own->second.find("\"local memo\""), std::string::npos) << own->second;
    EXPECT_EQ(own->second.find("\"left\""), std::string::npos) << own->second;
    // The device id is kept in the local settings only.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto settings = ReadFileBytes(sorvin.SettingsPath());
            return settings &&
                   settings->find("\"deviceId\": \"" + Narrow(own->first) + "\"") != std::string::npos;
        },
        10s));

    // A cut file of the other PC, as while its sync client still writes it, brings nothing.
    const std::wstring other =
        folder + L"\\" + std::wstring(kOtherDevice.begin(), kOtherDevice.end()) + L".json";
    const std::string whole = OtherFile(OtherCard("theirs", "Laptop", "from the laptop", NowMs()));
    ASSERT_TRUE(WriteFileBytes(other, whole.substr(0, whole.size() - 3)));
    PumpMessagesFor(1500ms);
    EXPECT_EQ(FindWindowW(L"SorvinCardWindow", L"Sorvin - Laptop"), nullptr);
    ASSERT_EQ(sorvin.Cards().size(), 1u);

    // Whole, it brings the laptop's card up while the program runs, within the two seconds a user may
    // wait for it (with room for a busy machine).
    const auto written = std::chrono::steady_clock::now();
    ASSERT_TRUE(WriteFileBytes(other, whole));
    ASSERT_TRUE(
        WaitUntil([] { return FindWindowW(L"SorvinCardWindow", L"Sorvin - Laptop") != nullptr; }, 10s));
    const auto shownAfter =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - written);
    std::cout << "a card of the other PC came up " << shownAfter.count() << " ms after its file\n";
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto settings = ReadFileBytes(sorvin.SettingsPath());
            return settings && settings->find("\"from the laptop\"") != std::string::npos;
        },
        10s));

    // The laptop deletes our card after our last change: it goes here too, and stays in neither file.
    ASSERT_TRUE(
        WriteFileBytes(other, OtherFile(OtherCard("theirs", "Laptop", "from the laptop", NowMs() - 5000),
                                        "{\"windowId\": \"mine\", \"deletedAt\": " + std::to_string(NowMs()) +
                                            ", \"deletedBy\": \"" + kOtherDevice + "\"}")));
    ASSERT_TRUE(WaitUntil([] { return FindWindowW(L"SorvinCardWindow", L"Sorvin - Mine") == nullptr; }, 10s));
    EXPECT_NE(FindWindowW(L"SorvinCardWindow", L"Sorvin - Laptop"), nullptr);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto mine = OwnDeviceFile(folder);
            return mine && mine->second.find("\"local memo\"") == std::string::npos &&
                   mine->second.find("\"from the laptop\"") != std::string::npos;
        },
        10s));
    ASSERT_TRUE(sorvin.Exit());
    const auto settings = ReadFileBytes(sorvin.SettingsPath());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->find("\"local memo\""), std::string::npos) << *settings;
}

TEST(CardSync, TheSettingsDialogSetsAndClearsTheSyncFolderWhichTakesEffectOnOK) {
    const SyncSession session(false);
    ASSERT_TRUE(session.ready);
    const std::wstring& sync = session.sync;
    Sorvin sorvin(session.data);
    ASSERT_TRUE(sorvin.Start());
    const std::wstring folder = sync + L"\\Sorvin";
    const HWND card = dialogs_e2e::CardTitled(sorvin, L"Mine");
    ASSERT_NE(card, nullptr);

    // Off by default: the box is empty. The picker opens over the dialog and Cancel keeps the box.
    HWND dialog = dialogs_e2e::OpenSettings(sorvin, card);
    ASSERT_NE(dialog, nullptr);
    const HWND box = GetDlgItem(dialog, IDC_SETTINGS_SYNC_FOLDER);
    EXPECT_EQ(WindowText(box), L"");
    PostMessageW(dialog, WM_COMMAND, IDC_SETTINGS_SYNC_CHOOSE, 0);
    HWND picker = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND d : DialogsOf(sorvin.Id())) {
                if (d != dialog && IsWindowVisible(d)) {
                    picker = d;
                }
            }
            return picker != nullptr;
        },
        10s));
    PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(picker) || !IsWindowVisible(picker); }, 10s));
    EXPECT_EQ(WindowText(box), L"");
    // What the picker would have put in the box is taken on OK, and sync starts at once.
    Send(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(sync.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    ASSERT_TRUE(WaitUntil([&] { return OwnDeviceFile(folder).has_value(); }, 20s));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto settings = ReadFileBytes(sorvin.SettingsPath());
            return settings &&
                   settings->find("\"syncFolder\": \"" + JsonPath(sync) + "\"") != std::string::npos;
        },
        10s));

    // "同期しない" empties the box; on OK the member goes and this PC's file is no longer written.
    dialog = dialogs_e2e::OpenSettings(sorvin, card);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_SETTINGS_SYNC_FOLDER)), sync);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_SETTINGS_SYNC_OFF)), L"同期しない");
    PostMessageW(dialog, WM_COMMAND, IDC_SETTINGS_SYNC_OFF, 0);
    ASSERT_TRUE(WaitUntil([&] { return WindowText(GetDlgItem(dialog, IDC_SETTINGS_SYNC_FOLDER)).empty(); }));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto settings = ReadFileBytes(sorvin.SettingsPath());
            return settings && settings->find("syncFolder") == std::string::npos;
        },
        10s));
    const auto own = OwnDeviceFile(folder);
    ASSERT_TRUE(own.has_value());
    DeleteFileW((folder + L"\\" + own->first + L".json").c_str());
    // Nothing writes it again: the folder is no longer watched.
    PumpMessagesFor(1500ms);
    EXPECT_FALSE(OwnDeviceFile(folder).has_value());
    ASSERT_TRUE(sorvin.Exit());
}

namespace {
// One of two PCs: its own data folder and instance tag, the shared sync folder, one card of its own.
struct SyncedPC {
    TempDir data;
    Sorvin sorvin;
    // extra: more card objects, each beginning with a comma.
    SyncedPC(const std::wstring& tag, const std::wstring& sync, const std::string& id,
             const std::string& title, int left, const std::string& extra = "")
        : sorvin(data.path(), Environment{{{L"SORVIN_TEST_INSTANCE_TAG", tag}}}) {
        // The search key is off: the two PCs share one desktop here, and only one may hold it.
        WriteFileBytes(data.File(L"settings.json"),
                       "{\"syncFolder\": \"" + JsonPath(sync) +
                           "\", \"searchHotkey\": \"\", \"windows\": [{\"windowId\": \"" + id +
                           "\", \"windowTitle\": \"" + title +
                           "\", \"cardKind\": \"text\", \"left\": " + std::to_string(left) +
                           ", \"top\": 60, \"width\": 380, \"height\": 420, \"textContent\": \"memo of " +
                           title + "\"}" + extra + "]}");
    }
    HWND CardTitled(const std::wstring& title) const {
        for (HWND card : sorvin.Cards()) {
            if (WindowText(card) == L"Sorvin - " + title) {
                return card;
            }
        }
        return nullptr;
    }
    // Moves the card where no card of the other PC lies (a card that came over opens at the centre of
    // the screen, on both PCs), so a click meant for it reaches it.
    bool Arrange(const std::wstring& title, int left, int top, int width = 380, int height = 420) const {
        const HWND card = CardTitled(title);
        if (card == nullptr) {
            return false;
        }
        SetWindowPos(card, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        return WaitUntil([&] {
            const RECT r = WindowRectOf(card);
            return r.left == left && r.top == top && r.right - r.left == width && r.bottom - r.top == height;
        });
    }
};

// A text card at (left, 60) holding "memo of <title>", as an extra card of SyncedPC.
std::string TextCardJson(const std::string& id, const std::string& title, int left) {
    return ",{\"windowId\": \"" + id + "\", \"windowTitle\": \"" + title +
           "\", \"cardKind\": \"text\", \"left\": " + std::to_string(left) +
           ", \"top\": 60, \"width\": 380, \"height\": 420, \"textContent\": \"memo of " + title + "\"}";
}

bool SettingsHold(const SyncedPC& pc, const std::string& part) {
    return dialogs_e2e::Contains(ReadFileBytes(pc.sorvin.SettingsPath()), part);
}

// The device ids whose files are in the device folder.
std::vector<std::wstring> DeviceIdsIn(const std::wstring& folder) {
    std::vector<std::wstring> ids;
    for (const std::wstring& name : FileNames(folder)) {
        if (name.size() == 37 && name.substr(32) == L".json") {
            ids.push_back(name.substr(0, 32));
        }
    }
    return ids;
}

// Types at the end of the card's memo with real keys, and waits until the PC has saved the memo.
bool TypeAtEndOfMemo(SyncedPC& pc, const std::wstring& title, const std::wstring& typed,
                     const std::string& savedMemo) {
    const HWND card = pc.CardTitled(title);
    if (card == nullptr || !BringToFront(card)) {
        return false;
    }
    const text_e2e::TextCard parts = text_e2e::TextCardOf(card);
    if (parts.memo == nullptr || !text_e2e::FocusMemo(parts)) {
        return false;
    }
    KeyPress(VK_END, true);
    TypeText(typed);
    return WaitUntil([&] { return SettingsHold(pc, "\"" + savedMemo + "\""); }, 10s);
}

// Deletes the card through the window list, as the user does, and waits until its deletion is saved.
bool DeleteThroughWindowList(SyncedPC& pc, const std::wstring& title, const std::string& memo) {
    const HWND list = dialogs_e2e::OpenWindowList(pc.sorvin);
    if (list == nullptr) {
        return false;
    }
    const std::vector<std::wstring> titles = ListBoxTexts(dialogs_e2e::ListOf(list));
    const auto at = std::find(titles.begin(), titles.end(), title);
    if (at == titles.end()) {
        return false;
    }
    Send(dialogs_e2e::ListOf(list), LB_SETCURSEL, static_cast<WPARAM>(at - titles.begin()));
    dialogs_e2e::ClickButton(list, IDC_WINDOWLIST_DELETE);
    const HWND question =
        WaitForMessageBox(pc.sorvin.Id(), L"「" + title + L"」を削除しますか？（設定からも削除されます）");
    if (question == nullptr) {
        return false;
    }
    dialogs_e2e::ClickButton(question, IDYES);
    const bool saved = WaitUntil(
        [&] { return !SettingsHold(pc, "\"" + memo + "\"") && SettingsHold(pc, "\"deletedWindows\""); }, 10s);
    PostMessageW(list, WM_COMMAND, IDCANCEL, 0);
    return saved && WaitUntil([&] { return !IsWindow(list); });
}

// Ends both PCs; each one's settings.json then holds every part of `held` and none of `absent`.
void ExitAndCheckBoth(SyncedPC& a, SyncedPC& b, const std::vector<std::string>& held,
                      const std::vector<std::string>& absent) {
    ASSERT_TRUE(a.sorvin.Exit());
    ASSERT_TRUE(b.sorvin.Exit());
    for (const SyncedPC* pc : {&a, &b}) {
        const auto settings = ReadFileBytes(pc->sorvin.SettingsPath());
        ASSERT_TRUE(settings);
        for (const std::string& part : held) {
            EXPECT_NE(settings->find(part), std::string::npos) << part << " not in\n" << *settings;
        }
        for (const std::string& part : absent) {
            EXPECT_EQ(settings->find(part), std::string::npos) << part << " in\n" << *settings;
        }
    }
}

bool Rename(SyncedPC& pc, const std::wstring& from, const std::wstring& to) {
    const HWND card = pc.CardTitled(from);
    const HWND dialog = card != nullptr ? dialogs_e2e::OpenSettings(pc.sorvin, card) : nullptr;
    if (dialog == nullptr) {
        return false;
    }
    Send(GetDlgItem(dialog, IDC_SETTINGS_TITLE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(to.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return WaitUntil([&] { return !IsWindow(dialog); });
}
} // namespace

TEST(CardSync, TwoRunningPCsSharingOneFolderGetEachOthersCardsAndEdits) {
    TempDir shared;
    SyncedPC a(L"pcA", shared.path(), "alpha", "Alpha", 40);
    SyncedPC b(L"pcB", shared.path(), "beta", "Beta", 500);
    ASSERT_TRUE(a.sorvin.Start());
    ASSERT_TRUE(b.sorvin.Start());
    // Each PC's card comes up on the other while both run.
    ASSERT_TRUE(
        WaitUntil([&] { return a.CardTitled(L"Beta") != nullptr && b.CardTitled(L"Alpha") != nullptr; }, 20s))
        << "A shows " << a.sorvin.Cards().size() << " cards, B " << b.sorvin.Cards().size();

    // An edit on either reaches the other.
    ASSERT_TRUE(Rename(a, L"Alpha", L"Alpha edited on A"));
    EXPECT_TRUE(WaitUntil([&] { return b.CardTitled(L"Alpha edited on A") != nullptr; }, 10s));
    ASSERT_TRUE(Rename(b, L"Beta", L"Beta edited on B"));
    EXPECT_TRUE(WaitUntil([&] { return a.CardTitled(L"Beta edited on B") != nullptr; }, 10s));
    EXPECT_EQ(a.sorvin.Cards().size(), 2u);
    EXPECT_EQ(b.sorvin.Cards().size(), 2u);

    ASSERT_TRUE(a.sorvin.Exit());
    ASSERT_TRUE(b.sorvin.Exit());
    for (const SyncedPC* pc : {&a, &b}) {
        const auto settings = ReadFileBytes(pc->sorvin.SettingsPath());
        ASSERT_TRUE(settings);
        EXPECT_NE(settings->find("\"Alpha edited on A\""), std::string::npos) << *settings;
        EXPECT_NE(settings->find("\"memo of Beta\""), std::string::npos) << *settings;
    }
}

TEST(CardSync, OneMemoEditedOnBothPCsApartKeepsTheNewerAndBringsTheOtherBackBesideIt) {
    TempDir shared;
    // Both PCs last agreed on the memo at 1000 (written by A); then each changed it while apart: A at
    // 5000, B later, at 9000.
    constexpr long long kBase = 1766300000000;
    const std::string agreed = "{\"device\": \"pc-a\", \"at\": " + std::to_string(kBase + 1000) + "}";
    const auto version = [&](const std::string& text, long long at, const std::string& by) {
        const std::string own = "{\"device\": \"" + by + "\", \"at\": " + std::to_string(kBase + at) + "}";
        return ",{\"windowId\": \"shared\", \"windowTitle\": \"Shared\", \"cardKind\": \"text\", \"left\": "
               "300, "
               "\"top\": 300, \"textContent\": \"" +
               text + "\", \"contentChangedAt\": " + std::to_string(kBase + at) +
               ", \"contentChangedBy\": \"" + by + "\", \"contentSeen\": [" +
               (by == "pc-a" ? own : agreed + ", " + own) + "]}";
    };
    SyncedPC a(L"pcA", shared.path(), "alpha", "Alpha", 40, version("written on A", 5000, "pc-a"));
    SyncedPC b(L"pcB", shared.path(), "beta", "Beta", 500, version("written on B", 9000, "pc-b"));
    ASSERT_TRUE(a.sorvin.Start(L"", 2));
    ASSERT_TRUE(b.sorvin.Start(L"", 2));
    for (SyncedPC* pc : {&a, &b}) {
        EXPECT_TRUE(WaitUntil(
            [&] { return pc->CardTitled(L"Shared（競合）") != nullptr && pc->sorvin.Cards().size() == 4; },
            20s))
            << pc->sorvin.Cards().size() << " cards";
    }
    // The copy comes up beside the card, as an added card does, on the PC whose merge made it (the other
    // learns of it as a card of the first PC's file and places it as any new card).
    bool beside = false;
    for (SyncedPC* pc : {&a, &b}) {
        const HWND card = pc->CardTitled(L"Shared");
        const HWND copy = pc->CardTitled(L"Shared（競合）");
        ASSERT_TRUE(card != nullptr && copy != nullptr);
        RECT cardRect = {};
        RECT copyRect = {};
        GetWindowRect(card, &cardRect);
        GetWindowRect(copy, &copyRect);
        beside = beside || (copyRect.left - cardRect.left == 28 && copyRect.top - cardRect.top == 28);
    }
    EXPECT_TRUE(beside);
    ASSERT_TRUE(a.sorvin.Exit());
    ASSERT_TRUE(b.sorvin.Exit());
    for (const SyncedPC* pc : {&a, &b}) {
        const auto settings = ReadFileBytes(pc->sorvin.SettingsPath());
        ASSERT_TRUE(settings);
        // Neither memo is lost: B's, the newer, is the card; A's came back as the copy.
        EXPECT_NE(settings->find("\"written on A\""), std::string::npos) << *settings;
        EXPECT_NE(settings->find("\"written on B\""), std::string::npos) << *settings;
    }
}

TEST(CardSync, CopiesThatSyncClientsMakeOfAFileAreReadAndSetAsideOnceMerged) {
    const SyncSession session(true);
    ASSERT_TRUE(session.ready);
    Sorvin sorvin(session.data);
    const std::wstring folder = session.sync + L"\\Sorvin";
    ASSERT_TRUE(StartSyncing(sorvin, folder));
    const std::wstring other(kOtherDevice.begin(), kOtherDevice.end());
    const std::wstring names[] = {
        other + L" (DESKTOP-1's conflicted copy 2026-12-21).json",
        other + L"-DESKTOP-7Q2K.json",
        other + L" (1).json",
        other + L".sync-conflict-20261221-210455-ABCDEF7.json",
    };
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_TRUE(
            WriteFileBytes(folder + L"\\" + names[i],
                           OtherFile(OtherCard("copy" + n, "Copy " + n, "kept in copy " + n, NowMs()))));
    }
    for (int i = 0; i < 4; ++i) {
        const std::wstring title = L"Sorvin - Copy " + std::to_wstring(i);
        EXPECT_TRUE(
            WaitUntil([&] { return FindWindowW(L"SorvinCardWindow", title.c_str()) != nullptr; }, 10s))
            << Narrow(names[i]);
    }
    // Merged, each copy goes aside, where the user still finds it; the cards stay.
    for (const std::wstring& name : names) {
        EXPECT_TRUE(WaitUntil(
            [&] { return FileExists(folder + L"\\merged\\" + name) && !FileExists(folder + L"\\" + name); },
            10s))
            << Narrow(name);
    }
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto own = OwnDeviceFile(folder);
            return own && own->second.find("\"kept in copy 3\"") != std::string::npos;
        },
        10s));
    // The merge's worker writes this PC's file before the window's thread shows the merged cards.
    EXPECT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 5u; }, 10s)) << sorvin.Cards().size();
    ASSERT_TRUE(sorvin.Exit());
}

TEST(CardSync, ASyncFolderThatGoesAwayIsNotMadeAgainAndIsSyncedWithOnceItComesBack) {
    const SyncSession session(true);
    ASSERT_TRUE(session.ready);
    Sorvin sorvin(session.data);
    const std::wstring folder = session.sync + L"\\Sorvin";
    ASSERT_TRUE(StartSyncing(sorvin, folder));
    // The drive is unplugged: the folder is gone while the program runs, and nothing is made again at
    // its place (the Sorvin folder is, inside a sync folder that is there).
    const std::wstring away = session.sync + L"-away";
    ASSERT_TRUE(MoveFileW(session.sync.c_str(), away.c_str())) << GetLastError();
    PumpMessagesFor(2500ms);
    EXPECT_FALSE(FileExists(session.sync));
    ASSERT_EQ(sorvin.Cards().size(), 1u);
    // Meanwhile the other PC wrote its file there; the drive comes back.
    const std::wstring other(kOtherDevice.begin(), kOtherDevice.end());
    ASSERT_TRUE(WriteFileBytes(away + L"\\Sorvin\\" + other + L".json",
                               OtherFile(OtherCard("theirs", "Laptop", "from the laptop", NowMs()))));
    ASSERT_TRUE(MoveFileW(away.c_str(), session.sync.c_str())) << GetLastError();
    EXPECT_TRUE(
        WaitUntil([] { return FindWindowW(L"SorvinCardWindow", L"Sorvin - Laptop") != nullptr; }, 15s));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto own = OwnDeviceFile(folder);
            return own && own->second.find("\"from the laptop\"") != std::string::npos;
        },
        10s));
    ASSERT_TRUE(sorvin.Exit());
}

TEST(CardSync, AMemoChangedOnAnotherPCShowsInTheRunningCardWhichKeepsItsWindowFocusAndCaret) {
    const SyncSession session(true);
    ASSERT_TRUE(session.ready);
    Sorvin sorvin(session.data);
    const std::wstring folder = session.sync + L"\\Sorvin";
    ASSERT_TRUE(StartSyncing(sorvin, folder));
    const TextCard card = FindTextCard(sorvin);
    ASSERT_NE(card.memo, nullptr);
    ASSERT_TRUE(BringToFront(card.card));
    ASSERT_TRUE(FocusMemo(card));
    // The click below the text puts the caret at its end once the memo has taken it; then the caret
    // goes between "loc" and "al".
    ASSERT_TRUE(WaitUntil([&] { return SelectionOf(card.memo) == Selection{10, 10}; }, 5s));
    ASSERT_TRUE(Send(card.memo, EM_SETSEL, 3, 3));
    ASSERT_EQ(SelectionOf(card.memo), (Selection{3, 3}));

    // The laptop took in our card and changed its title and memo after the caret.
    const std::wstring other(kOtherDevice.begin(), kOtherDevice.end());
    ASSERT_TRUE(WriteFileBytes(folder + L"\\" + other + L".json",
                               OtherFile(OtherCard("mine", "Mine on the laptop",
                                                   "local memo\\r\\nand a line from the laptop", NowMs()))));
    ASSERT_TRUE(
        WaitUntil([&] { return MemoText(card.memo) == L"local memo\rand a line from the laptop"; }, 10s))
        << Narrow(MemoText(card.memo));
    EXPECT_TRUE(WaitUntil([&] { return WindowText(card.card) == L"Sorvin - Mine on the laptop"; }, 5s))
        << Narrow(WindowText(card.card));
    // The same window and memo, the focus and the caret where they were.
    ASSERT_EQ(sorvin.Cards().size(), 1u);
    EXPECT_EQ(sorvin.Cards().front(), card.card);
    EXPECT_EQ(FindTextCard(sorvin).memo, card.memo);
    EXPECT_EQ(FocusOf(card.card), card.memo);
    EXPECT_EQ(SelectionOf(card.memo), (Selection{3, 3}));

    // The memo taken in is no edit of this PC's; a key typed afterwards is, and lands where it was typed.
    const auto savedBy = [&](const std::string& text, const std::string& device) {
        const auto settings = ReadFileBytes(sorvin.SettingsPath());
        return settings && settings->find(text) != std::string::npos &&
               settings->find("\"contentChangedBy\": \"" + device + "\"") != std::string::npos;
    };
    EXPECT_TRUE(WaitUntil([&] { return savedBy("and a line from the laptop", kOtherDevice); }, 10s));
    TypeText(L"X");
    ASSERT_TRUE(
        WaitUntil([&] { return MemoText(card.memo) == L"locXal memo\rand a line from the laptop"; }, 5s));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto own = OwnDeviceFile(folder);
            return own &&
                   own->second.find("locXal memo\\r\\nand a line from the laptop") != std::string::npos &&
                   savedBy("locXal memo", Narrow(own->first));
        },
        10s));
    ASSERT_TRUE(sorvin.Exit());
}

TEST(CardSync, AMergeThatChangesACardIsPrecededByABackupOfTheCardsAsTheyWereButABurstByOneOnly) {
    const SyncSession session(true);
    ASSERT_TRUE(session.ready);
    Sorvin sorvin(session.data);
    const std::wstring folder = session.sync + L"\\Sorvin";
    const auto syncBackups = [&] {
        std::vector<backup_e2e::ListedBackup> found;
        for (const backup_e2e::ListedBackup& backup : backup_e2e::Backups(session.data)) {
            if (backup.parts.reason == BackupReason::BeforeSync) {
                found.push_back(backup);
            }
        }
        return found;
    };
    const auto saved = [&](const std::string& text) {
        const auto settings = ReadFileBytes(sorvin.SettingsPath());
        return settings && settings->find(text) != std::string::npos;
    };
    ASSERT_TRUE(StartSyncing(sorvin, folder));
    const TextCard card = FindTextCard(sorvin);
    ASSERT_NE(card.memo, nullptr);
    // The merges so far changed nothing here: no backup of theirs.
    ASSERT_TRUE(WaitUntil([&] { return saved("\"deviceId\""); }, 10s));
    EXPECT_TRUE(syncBackups().empty());

    const std::wstring other =
        folder + L"\\" + std::wstring(kOtherDevice.begin(), kOtherDevice.end()) + L".json";
    const long long at = NowMs();
    ASSERT_TRUE(WriteFileBytes(other, OtherFile(OtherCard("mine", "Mine", "memo from the laptop", at))));
    ASSERT_TRUE(WaitUntil([&] { return MemoText(card.memo) == L"memo from the laptop"; }, 10s));
    std::vector<backup_e2e::ListedBackup> backups;
    ASSERT_TRUE(WaitUntil([&] { return (backups = syncBackups()).size() == 1; }, 10s));
    const auto cards = backup_e2e::BackupCards(session.data, backups.front().name);
    ASSERT_TRUE(cards.has_value());
    ASSERT_EQ(cards->size(), 1u);
    EXPECT_EQ(MemberString(cards->front(), "windowId"), "mine");
    EXPECT_EQ(MemberString(cards->front(), "textContent"), "local memo");

    // The laptop is typed on: its next change comes at once and brings no second backup.
    ASSERT_TRUE(
        WriteFileBytes(other, OtherFile(OtherCard("mine", "Mine", "memo from the laptop, again", at + 1))));
    ASSERT_TRUE(WaitUntil([&] { return MemoText(card.memo) == L"memo from the laptop, again"; }, 10s));
    // A backup taken before the merge would be written before the save that follows the merge.
    ASSERT_TRUE(WaitUntil([&] { return saved("memo from the laptop, again"); }, 10s));
    EXPECT_EQ(syncBackups().size(), 1u);
    ASSERT_TRUE(sorvin.Exit());
}

TEST(CardSync, ACardDeletedOnOnePCWhileTheOtherEditsItsMemoGoesOnlyWhenTheDeletionIsNewer) {
    TempDir shared;
    const std::wstring sync = shared.File(L"synced");
    ASSERT_TRUE(CreateDirectoryW(sync.c_str(), nullptr));
    SyncedPC a(L"pcA", sync, "alpha", "Alpha", 40,
               TextCardJson("first", "Edited first", 440) + TextCardJson("later", "Edited later", 840));
    SyncedPC b(L"pcB", sync, "beta", "Beta", 500);
    ASSERT_TRUE(a.sorvin.Start(L"", 3));
    ASSERT_TRUE(b.sorvin.Start());
    ASSERT_TRUE(
        WaitUntil([&] { return a.CardTitled(L"Beta") != nullptr && b.sorvin.Cards().size() == 4; }, 20s))
        << "A shows " << a.sorvin.Cards().size() << " cards, B " << b.sorvin.Cards().size();
    ASSERT_TRUE(b.Arrange(L"Beta", 40, 520) && b.Arrange(L"Edited first", 440, 520) &&
                b.Arrange(L"Edited later", 840, 520) && a.Arrange(L"Beta", 1240, 60));

    // The PCs are apart (the folder away, as when a laptop is offline): each works on its own cards.
    const std::wstring away = sync + L"-away";
    ASSERT_TRUE(MoveFileW(sync.c_str(), away.c_str())) << GetLastError();
    // B edits one memo, and only then does A delete that card; A deletes the other card, and only
    // then does B edit its memo.
    ASSERT_TRUE(TypeAtEndOfMemo(b, L"Edited first", L", typed on B", "memo of Edited first, typed on B"));
    ASSERT_TRUE(DeleteThroughWindowList(a, L"Edited first", "memo of Edited first"));
    ASSERT_TRUE(DeleteThroughWindowList(a, L"Edited later", "memo of Edited later"));
    ASSERT_TRUE(TypeAtEndOfMemo(b, L"Edited later", L", typed on B", "memo of Edited later, typed on B"));

    // The files meet. The deletion newer than the edit wins; the edit newer than the deletion brings
    // the card back to A with B's text, and both PCs hold the same cards.
    ASSERT_TRUE(MoveFileW(away.c_str(), sync.c_str())) << GetLastError();
    for (SyncedPC* pc : {&a, &b}) {
        EXPECT_TRUE(WaitUntil(
            [&] {
                return pc->CardTitled(L"Edited first") == nullptr &&
                       pc->CardTitled(L"Edited later") != nullptr && pc->sorvin.Cards().size() == 3 &&
                       SettingsHold(*pc, "\"memo of Edited later, typed on B\"");
            },
            20s))
            << pc->sorvin.Cards().size() << " cards";
    }
    // What B typed into the card that went is in the backup B took before putting the card away.
    const std::wstring backups = backup_e2e::BackupFolder(b.data.path());
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const std::wstring& name : FileNames(backups)) {
                if (dialogs_e2e::Contains(ReadFileBytes(backups + L"\\" + name),
                                          "memo of Edited first, typed on B")) {
                    return true;
                }
            }
            return false;
        },
        10s));
    ExitAndCheckBoth(a, b, {"\"memo of Edited later, typed on B\""}, {"memo of Edited first", "（競合）"});
}

namespace {
constexpr wchar_t kClockOffset[] = L"SORVIN_TEST_CLOCK_OFFSET_MS";

void SetClockOffset(SyncedPC& pc, const std::wstring& ms) {
    auto& set = pc.sorvin.environment().set;
    set.erase(
        std::remove_if(set.begin(), set.end(), [](const auto& entry) { return entry.first == kClockOffset; }),
        set.end());
    set.emplace_back(kClockOffset, ms);
}
} // namespace

TEST(CardSync, AFileFromAClockHoursAheadIsLeftOutUntilThatClockIsSetRight) {
    TempDir shared;
    const std::wstring folder = shared.path() + L"\\Sorvin";
    SyncedPC a(L"pcA", shared.path(), "alpha", "Alpha", 40);
    SyncedPC b(L"pcB", shared.path(), "beta", "Beta", 500);
    SetClockOffset(b, L"7200000"); // two hours ahead
    ASSERT_TRUE(a.sorvin.Start());
    ASSERT_TRUE(b.sorvin.Start());
    // A's file, from B's past, is taken; B's file is written.
    ASSERT_TRUE(
        WaitUntil([&] { return b.CardTitled(L"Alpha") != nullptr && DeviceIdsIn(folder).size() == 2; }, 20s));
    // A third PC's file, written after B's: once A shows its card, A has merged with B's file there.
    const std::wstring third =
        folder + L"\\" + std::wstring(kOtherDevice.begin(), kOtherDevice.end()) + L".json";
    ASSERT_TRUE(WriteFileBytes(third, OtherFile(OtherCard("probe", "Probe", "from a third PC", NowMs()))));
    ASSERT_TRUE(WaitUntil([&] { return a.CardTitled(L"Probe") != nullptr; }, 20s));
    EXPECT_EQ(a.CardTitled(L"Beta"), nullptr);
    EXPECT_EQ(a.sorvin.Cards().size(), 2u);
    // B's clock is set right: its next file is taken, and B's card comes up on A.
    ASSERT_TRUE(b.sorvin.Exit());
    SetClockOffset(b, L"");
    ASSERT_TRUE(b.sorvin.Start(L"", 3));
    EXPECT_TRUE(
        WaitUntil([&] { return a.CardTitled(L"Beta") != nullptr && a.sorvin.Cards().size() == 3; }, 20s))
        << a.sorvin.Cards().size() << " cards on A";
    EXPECT_TRUE(WaitUntil([&] { return SettingsHold(a, "\"memo of Beta\""); }, 10s));
    ASSERT_TRUE(a.sorvin.Exit());
    ASSERT_TRUE(b.sorvin.Exit());
}

TEST(CardSync, APCWhoseClockIsMinutesAheadSyncsBothWaysAndTheLaterEditWins) {
    TempDir shared;
    SyncedPC a(L"pcA", shared.path(), "alpha", "Alpha", 40);
    SyncedPC b(L"pcB", shared.path(), "beta", "Beta", 500);
    SetClockOffset(b, L"600000"); // ten minutes ahead
    ASSERT_TRUE(a.sorvin.Start());
    ASSERT_TRUE(b.sorvin.Start());
    ASSERT_TRUE(WaitUntil(
        [&] { return a.CardTitled(L"Beta") != nullptr && b.CardTitled(L"Alpha") != nullptr; }, 20s));
    ASSERT_TRUE(a.Arrange(L"Beta", 440, 60) && b.Arrange(L"Beta", 40, 520) && b.Arrange(L"Alpha", 440, 520));

    // B, ahead, edits; A, behind, edits the same card after it: A's edit is the later one on both.
    ASSERT_TRUE(Rename(b, L"Alpha", L"Alpha on B"));
    ASSERT_TRUE(WaitUntil([&] { return a.CardTitled(L"Alpha on B") != nullptr; }, 10s));
    ASSERT_TRUE(Rename(a, L"Alpha on B", L"Alpha on A after B"));
    EXPECT_TRUE(WaitUntil([&] { return b.CardTitled(L"Alpha on A after B") != nullptr; }, 10s));
    // A edits B's card, B edits it again and A deletes it after that: it goes on both.
    ASSERT_TRUE(Rename(a, L"Beta", L"Beta on A"));
    ASSERT_TRUE(WaitUntil([&] { return b.CardTitled(L"Beta on A") != nullptr; }, 10s));
    ASSERT_TRUE(Rename(b, L"Beta on A", L"Beta on B"));
    ASSERT_TRUE(WaitUntil([&] { return a.CardTitled(L"Beta on B") != nullptr; }, 10s));
    ASSERT_TRUE(DeleteThroughWindowList(a, L"Beta on B", "memo of Beta"));
    EXPECT_TRUE(WaitUntil([&] { return b.CardTitled(L"Beta on B") == nullptr; }, 10s));
    for (SyncedPC* pc : {&a, &b}) {
        EXPECT_TRUE(WaitUntil(
            [&] {
                return pc->sorvin.Cards().size() == 1 && pc->CardTitled(L"Alpha on A after B") != nullptr;
            },
            10s))
            << pc->sorvin.Cards().size() << " cards";
    }
    ExitAndCheckBoth(a, b, {"\"Alpha on A after B\""}, {"memo of Beta", "（競合）"});
}

TEST(CardSync, APinnedPathMissingOnTheOtherPCShowsDimmedThereAndStaysInBothFiles) {
    TempDir shared;
    TempDir files;
    const std::wstring here = files.File(L"here.txt");
    const std::wstring alsoHere = files.File(L"also here.txt");
    ASSERT_TRUE(WriteFileBytes(here, "here\n") && WriteFileBytes(alsoHere, "here too\n"));
    // A pinned a file of a drive this PC does not have.
    const std::wstring elsewhere = L"Q:\\Projects\\plan.txt";
    std::string paths;
    for (const std::wstring& path : {here, elsewhere, alsoHere}) {
        paths += (paths.empty() ? "" : ", ") + text_e2e::JsonString(path);
    }
    SyncedPC a(L"pcA", shared.path(), "alpha", "Alpha", 40,
               ",{\"windowId\": \"pins\", \"windowTitle\": \"Pins\", \"colorPresetId\": \"sorvin\", "
               "\"cardKind\": \"shortcut\", \"left\": 440, \"top\": 60, \"width\": 520, \"height\": 400, "
               "\"pinnedPaths\": [" +
                   paths + "]}");
    SyncedPC b(L"pcB", shared.path(), "beta", "Beta", 500);
    MouseMoveTo(2, 2);
    ASSERT_TRUE(a.sorvin.Start(L"", 2));
    ASSERT_TRUE(b.sorvin.Start());
    ASSERT_TRUE(WaitUntil([&] { return b.CardTitled(L"Pins") != nullptr; }, 20s));

    ASSERT_TRUE(b.Arrange(L"Beta", 40, 520) && b.Arrange(L"Pins", 600, 520, 520, 420));
    ASSERT_TRUE(WaitUntil([&] { return a.CardTitled(L"Beta") != nullptr; }, 20s));
    ASSERT_TRUE(a.Arrange(L"Beta", 1000, 60));

    // On B the missing item's tile is dimmed, as a missing file is, beside the items that are there.
    const HWND card = b.CardTitled(L"Pins");
    ASSERT_TRUE(BringToFront(card));
    constexpr COLORREF kBase = RGB(51, 50, 88); // the "sorvin" preset
    using shortcut_e2e::Contrast;
    using shortcut_e2e::IconOnScreen;
    EXPECT_TRUE(WaitUntil([&] {
        return Contrast(IconOnScreen(card, 2), kBase) > 20 &&
               Contrast(IconOnScreen(card, 1), kBase) < 0.5 * Contrast(IconOnScreen(card, 2), kBase);
    })) << "missing "
        << Contrast(IconOnScreen(card, 1), kBase) << ", there " << Contrast(IconOnScreen(card, 2), kBase);
    EXPECT_LT(shortcut_e2e::Brightest(shortcut_e2e::LabelOnScreen(card, 1)),
              shortcut_e2e::Brightest(shortcut_e2e::LabelOnScreen(card, 2)));

    // B edits the card: its edit, which carries the card's paths as B holds them, reaches A with all
    // three paths.
    ASSERT_TRUE(Rename(b, L"Pins", L"Pins renamed on B"));
    ASSERT_TRUE(WaitUntil([&] { return a.CardTitled(L"Pins renamed on B") != nullptr; }, 10s));
    ExitAndCheckBoth(
        a, b, {text_e2e::JsonString(here), text_e2e::JsonString(elsewhere), text_e2e::JsonString(alsoHere)},
        {});
}

TEST(CardSync, ASettingsFileCopiedFromAnotherPCGetsADeviceIdOfItsOwnAndLeavesThatPCsFileAlone) {
    const SyncSession session(true);
    ASSERT_TRUE(session.ready);
    const std::wstring folder = session.sync + L"\\Sorvin";
    const std::string copiedId = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
    const std::string cards =
        "\"windows\": [{\"windowId\": \"mine\", \"windowTitle\": \"Mine\", \"cardKind\": "
        "\"text\", \"textContent\": \"local memo\"}]}";
    const auto settingsWith = [&](const std::string& marker) {
        return "{\"syncFolder\": \"" + JsonPath(session.sync) + "\", \"deviceId\": \"" + copiedId + "\", " +
               marker + cards;
    };
    const auto member = [](const std::optional<std::string>& text, const std::string& key) {
        const std::string start = "\"" + key + "\": \"";
        const size_t at = text ? text->find(start) : std::string::npos;
        return at == std::string::npos ? std::string() : text->substr(at + start.size(), 32);
    };

    // A file of an earlier version: its id stays, and the marker of this machine and user comes beside it.
    ASSERT_TRUE(WriteFileBytes(session.data + L"\\settings.json", settingsWith("")));
    Sorvin sorvin(session.data);
    ASSERT_TRUE(StartSyncing(sorvin, folder));
    const std::wstring copiedFile =
        folder + L"\\" + std::wstring(copiedId.begin(), copiedId.end()) + L".json";
    EXPECT_TRUE(FileExists(copiedFile));
    backup_e2e::Nudge(sorvin.Cards().front());
    std::string marker;
    ASSERT_TRUE(WaitUntil(
        [&] {
            marker = member(ReadFileBytes(sorvin.SettingsPath()), "deviceIdMadeOn");
            return marker.size() == 32;
        },
        10s));
    EXPECT_EQ(member(ReadFileBytes(sorvin.SettingsPath()), "deviceId"), copiedId);
    ASSERT_TRUE(sorvin.Exit());

    // The same file as if copied from another PC, whose file in the folder this PC's id wrote so far.
    ASSERT_TRUE(WriteFileBytes(session.data + L"\\settings.json",
                               settingsWith("\"deviceIdMadeOn\": \"ffffffffffffffffffffffffffffffff\", ")));
    const auto theirs = ReadFileBytes(copiedFile);
    ASSERT_TRUE(theirs);
    ASSERT_TRUE(sorvin.Start());
    std::string madeHere;
    ASSERT_TRUE(WaitUntil(
        [&] {
            madeHere = member(ReadFileBytes(sorvin.SettingsPath()), "deviceId");
            return madeHere.size() == 32 && madeHere != copiedId &&
                   FileExists(folder + L"\\" + std::wstring(madeHere.begin(), madeHere.end()) + L".json");
        },
        20s))
        << madeHere;
    EXPECT_EQ(member(ReadFileBytes(sorvin.SettingsPath()), "deviceIdMadeOn"), marker);
    // The other PC's file is left to it; its card is the same as this PC's, so still one card shows.
    EXPECT_EQ(ReadFileBytes(copiedFile), theirs);
    EXPECT_EQ(sorvin.Cards().size(), 1u);
    ASSERT_TRUE(sorvin.Exit());
    EXPECT_EQ(ReadFileBytes(copiedFile), theirs);
}

TEST(CardSync, AnExitWhileAMergeIsAppliedEndsCleanlyAndTheNextStartBringsTheRest) {
    const SyncSession session(true);
    ASSERT_TRUE(session.ready);
    const std::wstring folder = session.sync + L"\\Sorvin";
    const std::wstring other =
        folder + L"\\" + std::wstring(kOtherDevice.begin(), kOtherDevice.end()) + L".json";
    std::string cards;
    constexpr int kCards = 40;
    for (int i = 0; i < kCards; ++i) {
        cards += (i == 0 ? "" : ", ") + OtherCard("laptop" + std::to_string(i), "Laptop " + std::to_string(i),
                                                  "memo " + std::to_string(i), NowMs());
    }
    {
        Sorvin sorvin(session.data);
        ASSERT_TRUE(StartSyncing(sorvin, folder));
        ASSERT_TRUE(WriteFileBytes(other, OtherFile(cards)));
        // The exit comes as the first of the laptop's cards come up, with the rest still to make.
        ASSERT_TRUE(WaitUntil([&] { return sorvin.Cards().size() > 1; }, 20s));
        ASSERT_TRUE(sorvin.Exit());
        EXPECT_EQ(sorvin.process().ExitCode(), 0u);
    }
    const auto settings = ReadFileBytes(session.data + L"\\settings.json");
    ASSERT_TRUE(settings);
    JsonValue document;
    ASSERT_TRUE(ParseJsonDocument(*settings, document));
    Sorvin again(session.data);
    ASSERT_TRUE(again.Start());
    EXPECT_TRUE(WaitUntil([&] { return again.Cards().size() == kCards + 1; }, 30s)) << again.Cards().size();
    ASSERT_TRUE(again.Exit());
}
