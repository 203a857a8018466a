// Cards synced through a folder, end to end: the running program against the files another PC writes
// into the sync folder (here the test plays that PC), and the program's own device file read back.
#include "dialogs_e2e.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

using namespace e2e;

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
