// The real installer under Wine, in a prefix of its own: a fresh silent install, an upgrade while an
// older Sorvin runs, the whole update loop from a signed manifest to the new version, an install that
// cannot end a running Sorvin, and a silent uninstall. Every installed Sorvin runs as a test instance
// (SORVIN_DATA_DIR), and the installer inherits that environment, so it waits on the test instance's
// kernel objects.
#include "card_layout.h"
#include "e2e.h"
#include "e2e/settings_e2e.h"

#include "InstallerPaths.h"
#include "TestServer.h"
#include "TestServerPaths.h"
#include "json/Json.h"
#include "resource.h"
#include "settings/TextConvert.h"

#include <gtest/gtest.h>

#include <knownfolders.h>
#include <shlobj.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace e2e;
using installer_paths::kInstaller;
using installer_paths::kNextInstaller;
using installer_paths::kNextVersion;
using installer_paths::kVersion;

namespace {
// Runs the real installers, uninstaller and program as processes and judges them by exit codes,
// files, registry values and windows. The fixture gives each test its own data folder, names it in
// the environment handed to the processes, and clears any running instance and installation before
// and after. A typical upgrade test installs one version, seeds two cards, starts the program,
// runs the next installer over it and looks for a new process showing the same cards. The order
// matters: settings are seeded before the first start, and an instance must have given up its
// mutex before the next one is started.
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sorvin";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kTestMutex[] = L"Local\\SorvinSingleInstanceMutex_test";
// The update loop test posts WM_TIMER with this id, so it must equal the id the program uses for
// its update timer.
constexpr UINT_PTR kUpdateTimerId = 49374;
// With /RELAUNCH the tests expect the new version to come up by itself; after an install without
// it they start the program themselves.
const std::wstring kUpdaterSwitches = L"/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /RELAUNCH";
const std::wstring kManifestPath = L"/loop/version.json";
const std::wstring kInstallerPath = L"/loop/sorvin-setup.exe";

using Clock = std::chrono::steady_clock;
// The clock is steady, so a change of the system time during a run cannot distort the figures.
double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
// Figures for the closing notes, printed beside their baselines of the same run.
void Report(const char* what, double value, const char* unit, const char* baseline, double base) {
    // The ratio is value over baseline: 900 ms against 300 ms prints 3.00. A zero baseline prints
    // 0.00 instead of dividing by zero.
    std::printf("[ figure   ] %s: %.0f %s; %s: %.0f %s (ratio %.2f)\n", what, value, unit, baseline, base,
                unit, base > 0 ? value / base : 0.0);
    std::fflush(stdout);
}

// RemoveInstall deletes this whole folder, so nothing that must outlive a test may be kept in it.
std::wstring InstallDir() {
    return settings_e2e::KnownFolderPath(FOLDERID_LocalAppData) + L"\\Programs\\Sorvin";
}
std::wstring InstalledExe() {
    return InstallDir() + L"\\sorvin.exe";
}
std::wstring Shortcut() {
    return settings_e2e::KnownFolderPath(FOLDERID_Programs) + L"\\Sorvin.lnk";
}
// Separate from the fixture's data_ folder, which the started instances are given through
// SORVIN_DATA_DIR. Only the uninstall test writes here, to see that the user's files survive.
std::wstring UserDataDir() {
    return settings_e2e::KnownFolderPath(FOLDERID_LocalAppData) + L"\\Sorvin";
}

// Ignores letter case, as Windows paths do, but resolves nothing: a short name, a relative part or
// a trailing backslash makes two paths differ.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// Asks for the size first and reads second. A missing value and one of another type than REG_SZ
// both give nullopt, while a value that exists but is empty gives an empty string.
std::optional<std::wstring> RegString(const wchar_t* key, const wchar_t* name) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size comes back in bytes: "Sorvin" with its null takes 14, so the buffer gets 14 / 2 + 1
    // = 8 characters, one to spare.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Drops the terminator and the spare character. Left in, they would count as part of the
    // string and make comparisons with the expected text fail.
    value.resize(wcslen(value.c_str()));
    return value;
}
// A value stored with another type gives nullopt rather than a converted number, so the comparison
// in the test fails on a wrong type too.
std::optional<DWORD> RegDword(const wchar_t* key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}
// Any failure to open the key counts as absent, whatever the reason.
bool KeyExists(const wchar_t* key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(handle);
    return true;
}

// Opens the mutex but never creates it, so asking cannot bring it into being. The handle is closed
// at once, because a handle kept open here would keep the object alive and the waits for its
// disappearance would time out.
bool TestMutexHeld() {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kTestMutex);
    if (mutex == nullptr) {
        return false;
    }
    CloseHandle(mutex);
    return true;
}

// The processes that own a Sorvin application window (never shown, one per running instance).
std::set<DWORD> SorvinProcesses() {
    std::set<DWORD> ids;
    // The callback is a plain function pointer and cannot capture, so the set travels through
    // LPARAM. EnumWindows returns only after the last call, so the local set outlives them all;
    // returning TRUE keeps the enumeration going.
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            if (ClassNameOf(window) == L"SorvinAppWindow") {
                DWORD id = 0;
                GetWindowThreadProcessId(window, &id);
                reinterpret_cast<std::set<DWORD>*>(context)->insert(id);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&ids));
    return ids;
}

// The one running instance once it shows `cards` cards and is not `other`; 0 when none came in time.
DWORD WaitForInstance(size_t cards, DWORD other = 0, Duration timeout = 60s) {
    DWORD found = 0;
    WaitUntil(
        [&] {
            // Asking for one card returns at the first card, asking for two waits for both.
            // Passing the old process as `other` keeps an instance that is still closing from
            // being taken for its successor.
            for (DWORD id : SorvinProcesses()) {
                if (id != other && TopLevelWindows(id, L"SorvinCardWindow", true).size() >= cards) {
                    found = id;
                    return true;
                }
            }
            return false;
        },
        timeout, 20ms);
    return found;
}

// Runs a program to its end; its exit code, or -1 when it did not start or end in time.
long RunToEnd(const std::wstring& exe, const std::wstring& arguments, const Environment& environment,
              Duration timeout = 120s) {
    Process process;
    // Only the started process is waited for, not what it starts in turn. Callers that depend on
    // such a follower, as after an uninstall, must poll for the result.
    if (!process.Start(exe, arguments, environment) || !process.WaitForExit(timeout)) {
        return -1;
    }
    return static_cast<long>(process.ExitCode());
}

// The ProductVersion text of a program's VERSIONINFO, in its first translation.
std::wstring ProductVersionOf(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // Size 0 means that no version resource could be read. This and the later failures return an
    // empty string, which then fails the caller's comparison with a real version.
    if (size == 0) {
        return {};
    }
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) {
        return {};
    }
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT length = 0;
    // For this binary block the length is in bytes, so anything shorter than one language and code
    // page pair is rejected before the first pair is read.
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
        length < sizeof(Translation)) {
        return {};
    }
    wchar_t block[64];
    // Each half of the block name is four hex digits: language 0x0411 with code page 0x04B0 gives
    // \StringFileInfo\041104b0\ProductVersion.
    swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translations->language,
             translations->codePage);
    wchar_t* text = nullptr;
    if (!VerQueryValueW(data.data(), block, reinterpret_cast<void**>(&text), &length) || text == nullptr) {
        return {};
    }
    // The pointer leads into `data`, which dies with this function; building the returned string
    // copies the text out first.
    return text;
}

bool HasIconResource(const std::wstring& path) {
    // Mapped as data only, so none of the file's code runs and an executable can be examined
    // whatever its architecture.
    HMODULE module =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        return false;
    }
    bool found = false;
    EnumResourceNamesW(
        module, RT_GROUP_ICON,
        [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR context) -> BOOL {
            *reinterpret_cast<bool*>(context) = true;
            // One icon group is enough, so the enumeration stops here. Stopping makes
            // EnumResourceNamesW itself report failure, which is why the answer is carried in
            // `found`.
            return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&found));
    FreeLibrary(module);
    return found;
}

// The program a shortcut starts.
std::wstring ShortcutTarget(const std::wstring& link) {
    // COM is started and ended within this call, and both interfaces are released before
    // CoUninitialize. Every failing step leaves `target` empty, which the caller sees as a wrong
    // path.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring target;
    IShellLinkW* shell = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shell)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t path[MAX_PATH] = {};
            // The link is loaded but not resolved, so the path is the one stored in it and Windows
            // does not search for a target that has moved.
            if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
                SUCCEEDED(shell->GetPath(path, MAX_PATH, nullptr, 0))) {
                target = path;
            }
            file->Release();
        }
        shell->Release();
    }
    CoUninitialize();
    return target;
}

// The settings dialog of the instance's first card, opened with a real click on its settings button.
HWND OpenSettingsDialog(DWORD instance) {
    const auto cards = TopLevelWindows(instance, L"SorvinCardWindow", true);
    if (cards.empty()) {
        return nullptr;
    }
    // A real click lands on whatever window lies at that point of the screen, so the card has to
    // be in front before the mouse is used.
    BringToFront(cards.front());
    ClickAt(CenterOf(CardButtonRect(cards.front(), 3)));
    return WaitForWindow(instance, L"#32770", L"Sorvin の設定");
}

// The version line of the settings dialog.
std::wstring VersionLineOf(DWORD instance) {
    const HWND dialog = OpenSettingsDialog(instance);
    if (dialog == nullptr) {
        return {};
    }
    const std::wstring line = WindowText(GetDlgItem(dialog, IDC_SETTINGS_VERSION));
    // The line is read before the dialog goes away. Posting the click returns at once, so the wait
    // below is what ensures that the dialog is gone before the caller continues.
    PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    WaitUntil([&] { return !IsWindow(dialog); });
    return line;
}

// What of each card must outlive an upgrade: identity, title, kind and memo, in order.
std::vector<std::string> CardsOf(const std::optional<std::string>& text) {
    // A missing file, invalid JSON or a document without "windows" gives an empty list. Two failed
    // reads would therefore compare equal, so a caller should first make sure that its reference
    // list is not empty.
    std::vector<std::string> cards;
    JsonValue document;
    if (!text || !ParseJsonDocument(*text, document)) {
        return cards;
    }
    const JsonValue* windows = FindMember(document, "windows");
    if (windows == nullptr) {
        return cards;
    }
    for (const JsonValue& record : windows->elements) {
        // Place, size and colours are left out, so a difference in those does not fail an upgrade
        // test.
        cards.push_back(MemberString(record, "windowId") + "|" + MemberString(record, "windowTitle") + "|" +
                        MemberString(record, "cardKind") + "|" + MemberString(record, "textContent"));
    }
    return cards;
}

// Titles and text carry their own quotation marks and JSON escapes, unlike ids and kinds: \\n in
// this source is the two characters \n in the string, which JSON reads as a line break.
std::string SeededCards() {
    settings_e2e::Card memo;
    memo.id = "memo-card";
    memo.title = "\"買い物\"";
    memo.kind = "text";
    memo.text = "\"牛乳\\n卵\\nパン\"";
    memo.left = "120";
    memo.top = "120";
    memo.width = "420";
    memo.height = "320";
    settings_e2e::Card tiles;
    tiles.id = "tile-card";
    tiles.title = "\"リンク\"";
    tiles.preset = "navy";
    tiles.colour = "#CC1E3A5F";
    tiles.left = "600";
    tiles.top = "140";
    tiles.width = "420";
    tiles.height = "320";
    return settings_e2e::Document(true, {memo, tiles});
}

// Cleaning up on both sides keeps a test that stopped halfway from affecting the next one. The
// instance is ended before the files go, because Windows does not delete the executable of a
// running process.
class Installer : public testing::Test {
  protected:
    void SetUp() override {
        data_ = temp_.File(L"data");
        // Set before EndRunningInstance, which passes this environment to the process that makes
        // the exit request; without the variable the request would not be made as the test
        // instance.
        environment_.set.emplace_back(L"SORVIN_DATA_DIR", data_);
        EndRunningInstance();
        RemoveInstall();
    }
    void TearDown() override {
        EndRunningInstance();
        RemoveInstall();
    }

    // Whatever an earlier test left in this prefix: no program, shortcut, entry or Run value.
    static void RemoveInstall() {
        // Results are ignored because each of these may be absent already. Under the Run key only
        // the one value is deleted, so entries of other programs stay.
        RemoveTree(InstallDir());
        DeleteFileW(Shortcut().c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Sorvin");
    }

    // Ends a running test instance the way a user would and waits until its mutex is gone.
    void EndRunningInstance() {
        if (!TestMutexHeld()) {
            return;
        }
        // The built program makes the request, since the installed one may be missing. Its exit
        // code does not matter: the mutex shows when the instance itself has gone.
        RunToEnd(SorvinExePath(), L"--exit-app", environment_, 30s);
        EXPECT_TRUE(WaitUntil([] { return !TestMutexHeld(); }, 60s)) << "a test instance did not end";
    }

    long Install(const std::wstring& installer, const std::wstring& switches) {
        return RunToEnd(installer, switches, environment_);
    }

    // Starts the installed program as the test instance and waits for its cards.
    bool StartInstalled(Process& process, size_t cards) {
        // An earlier instance may still be on its way out, so the start waits for its mutex to
        // disappear. The caller owns the Process object and can go on to use its id and exit code.
        if (!WaitUntil([] { return !TestMutexHeld(); }, 30s) ||
            !process.Start(InstalledExe(), L"", environment_)) {
            return false;
        }
        // Running() is asked last, so a program that showed its cards and then ended counts as a
        // failed start.
        return WaitUntil(
                   [&] { return TopLevelWindows(process.Id(), L"SorvinCardWindow", true).size() >= cards; },
                   30s) &&
               process.Running();
    }

    // Has to be called before the program starts, so that it finds these two cards instead of
    // opening its default one. The folder may exist already, so the result of creating it is
    // ignored.
    void SeedSettings() {
        CreateDirectoryW(data_.c_str(), nullptr);
        ASSERT_TRUE(WriteFileBytes(SettingsPath(), SeededCards()));
    }
    std::wstring SettingsPath() const { return data_ + L"\\settings.json"; }

    TempDir temp_;
    std::wstring data_;
    Environment environment_;
};

TEST_F(Installer, SilentInstallOfAFreshPrefixWritesFilesShortcutAndEntryAndTheProgramStarts) {
    // Baseline: the program copied by hand.
    const auto copyStart = Clock::now();
    ASSERT_TRUE(CopyFileW(SorvinExePath().c_str(), temp_.File(L"copied.exe").c_str(), FALSE));
    const double copyMs = MillisecondsSince(copyStart);

    const auto installStart = Clock::now();
    ASSERT_EQ(Install(kInstaller, L"/VERYSILENT /SUPPRESSMSGBOXES /NORESTART"), 0);
    const double installMs = MillisecondsSince(installStart);
    Report("silent install", installMs, "ms", "copying sorvin.exe", copyMs);
    const auto installer = ReadFileBytes(kInstaller);
    const auto program = ReadFileBytes(SorvinExePath());
    ASSERT_TRUE(installer && program);
    Report("installer size", static_cast<double>(installer->size()) / 1024, "KiB", "sorvin.exe",
           static_cast<double>(program->size()) / 1024);

    // `program` is known to hold a value here, so an unreadable installed file, being nullopt,
    // compares unequal. Comparing inside EXPECT_TRUE keeps the bytes of both executables out of a
    // failure message.
    EXPECT_TRUE(ReadFileBytes(InstalledExe()) == program) << "the installed sorvin.exe is not this build's";
    const std::wstring uninstaller = InstallDir() + L"\\uninstall.exe";
    EXPECT_TRUE(FileExists(uninstaller));
    // The list is compared whole, so any file left over from the installation fails the test as
    // well.
    EXPECT_EQ(FileNames(InstallDir()), (std::vector<std::wstring>{L"sorvin.exe", L"uninstall.exe"}));
    EXPECT_TRUE(SamePath(ShortcutTarget(Shortcut()), InstalledExe())) << ShortcutTarget(Shortcut());

    const struct {
        const wchar_t* name;
        std::wstring value;
    } strings[] = {
        {L"DisplayName", L"Sorvin"},
        {L"DisplayVersion", kVersion},
        {L"Publisher", L"Sorvin"},
        {L"DisplayIcon", InstalledExe()},
        {L"InstallLocation", InstallDir()},
        {L"UninstallString", L"\"" + uninstaller + L"\""},
        {L"QuietUninstallString", L"\"" + uninstaller + L"\" /S"},
    };
    for (const auto& expected : strings) {
        const auto value = RegString(kUninstallKey, expected.name);
        ASSERT_TRUE(value.has_value()) << testing::PrintToString(std::wstring(expected.name));
        EXPECT_TRUE(SamePath(*value, expected.value)) << testing::PrintToString(*value);
    }
    EXPECT_EQ(RegDword(kUninstallKey, L"NoModify"), 1u);
    EXPECT_EQ(RegDword(kUninstallKey, L"NoRepair"), 1u);
    const auto size = RegDword(kUninstallKey, L"EstimatedSize");
    ASSERT_TRUE(size.has_value());
    // The entry counts in KiB. For a program of 600 KiB and an installer of 400 KiB, the accepted
    // range is 600 to (600 + 400) x 2 = 2000.
    EXPECT_GE(*size, program->size() / 1024);
    EXPECT_LE(*size, (program->size() + installer->size()) * 2 / 1024);

    // One version everywhere: the program, the installer and the uninstaller, each with the icon.
    for (const std::wstring& file : {InstalledExe(), std::wstring(kInstaller), uninstaller}) {
        EXPECT_EQ(ProductVersionOf(file), kVersion) << testing::PrintToString(file);
        EXPECT_TRUE(HasIconResource(file)) << testing::PrintToString(file);
    }

    // The installed program starts on its default card; nothing ran it before.
    EXPECT_TRUE(SorvinProcesses().empty());
    Process sorvin;
    ASSERT_TRUE(StartInstalled(sorvin, 1));
    EXPECT_EQ(TopLevelWindows(sorvin.Id(), L"SorvinCardWindow", true).size(), 1u);
    EXPECT_EQ(VersionLineOf(sorvin.Id()), std::wstring(L"現在のバージョン：") + kVersion);
}

TEST_F(Installer, UpgradeWhileRunningEndsTheOldVersionSavedAndStartsTheNewOneOnTheSameCards) {
    ASSERT_EQ(Install(kInstaller, L"/VERYSILENT"), 0);
    SeedSettings();
    const auto seeded = CardsOf(ReadFileBytes(SettingsPath()));
    // Makes the comparison at the end meaningful: without it, two unreadable settings files would
    // pass as the same cards.
    ASSERT_EQ(seeded.size(), 2u);
    Process old;
    ASSERT_TRUE(StartInstalled(old, 2));
    // Taken once the cards are up, so that writing the seed does not count as the save expected at
    // exit.
    const FileStamp before = StampOf(SettingsPath());

    ASSERT_EQ(Install(kNextInstaller, kUpdaterSwitches), 0);
    // The old instance ended through its own exit, which saved the settings.
    ASSERT_TRUE(old.WaitForExit(30s));
    EXPECT_EQ(old.ExitCode(), 0u);
    EXPECT_FALSE(StampOf(SettingsPath()) == before) << "the old instance did not save on its way out";

    const DWORD next = WaitForInstance(2, old.Id());
    ASSERT_NE(next, 0u) << "the new version did not start";
    // Exactly one process may remain: neither the old instance nor a second start of the new one.
    EXPECT_EQ(SorvinProcesses(), std::set<DWORD>{next});
    EXPECT_EQ(ProductVersionOf(InstalledExe()), kNextVersion);
    EXPECT_EQ(RegString(kUninstallKey, L"DisplayVersion"), std::wstring(kNextVersion));
    EXPECT_EQ(VersionLineOf(next), std::wstring(L"現在のバージョン：") + kNextVersion);
    EXPECT_EQ(CardsOf(ReadFileBytes(SettingsPath())), seeded);
    // The new program is first written under this name beside the old one, and a finished upgrade
    // must not leave it behind.
    EXPECT_FALSE(FileExists(InstalledExe() + L".new"));
}

TEST_F(Installer, UpgradeWhileTheSettingsDialogIsOpenEndsTheOldVersionAndStartsTheNewOne) {
    ASSERT_EQ(Install(kInstaller, L"/VERYSILENT"), 0);
    SeedSettings();
    const auto seeded = CardsOf(ReadFileBytes(SettingsPath()));
    Process old;
    ASSERT_TRUE(StartInstalled(old, 2));
    // The dialog's own loop runs until it is closed, and nothing here closes it.
    ASSERT_NE(OpenSettingsDialog(old.Id()), nullptr);

    // The installer's request to exit has to get through while the dialog is open; an instance
    // that stayed would keep its mutex and the install would fail.
    ASSERT_EQ(Install(kNextInstaller, kUpdaterSwitches), 0);
    ASSERT_TRUE(old.WaitForExit(30s));
    EXPECT_EQ(old.ExitCode(), 0u);
    const DWORD next = WaitForInstance(2, old.Id());
    ASSERT_NE(next, 0u) << "the new version did not start";
    EXPECT_EQ(SorvinProcesses(), std::set<DWORD>{next});
    EXPECT_EQ(ProductVersionOf(InstalledExe()), kNextVersion);
    EXPECT_EQ(CardsOf(ReadFileBytes(SettingsPath())), seeded);
}

TEST_F(Installer, UpdateLoopFromASignedManifestReplacesTheRunningVersionOnYes) {
    if (!test_server::kBuildTrustsTestKey) {
        GTEST_SKIP() << "this build trusts a publisher's key; the test key cannot sign its releases";
    }
    test_server::TestServer server;
    ASSERT_TRUE(server.Start()) << "the loopback test server did not start";
    // Added before anything is started, so that every later process, including the version the
    // installer relaunches, inherits the loopback address.
    environment_.set.emplace_back(L"SORVIN_UPDATE_URL", server.Url(kManifestPath));
    ASSERT_EQ(Install(kInstaller, L"/VERYSILENT"), 0);
    SeedSettings();
    const auto seeded = CardsOf(ReadFileBytes(SettingsPath()));

    // Baseline: a plain restart of the installed program, from the exit request to the first card.
    double restartMs = 0;
    {
        Process first;
        ASSERT_TRUE(StartInstalled(first, 2));
        const auto restartStart = Clock::now();
        ASSERT_EQ(RunToEnd(InstalledExe(), L"--exit-app", environment_), 0);
        ASSERT_TRUE(first.WaitForExit(30s));
        Process again;
        // Waits for one card only, although two are seeded, so that the baseline ends at the same
        // point as the upgrade figure below.
        ASSERT_TRUE(StartInstalled(again, 1));
        restartMs = MillisecondsSince(restartStart);
        ASSERT_EQ(RunToEnd(InstalledExe(), L"--exit-app", environment_), 0);
        ASSERT_TRUE(again.WaitForExit(30s));
    }

    // The release: the real next installer and its manifest, signed by the release tool of this build.
    const auto next = ReadFileBytes(kNextInstaller);
    ASSERT_TRUE(next.has_value());
    ASSERT_FALSE(server.Put(kInstallerPath, *next).empty());
    const std::wstring work = temp_.File(L"release");
    CreateDirectoryW(work.c_str(), nullptr);
    Process tool;
    // The last argument gives the tool a working folder of its own, where the version.json it
    // writes is picked up afterwards.
    ASSERT_TRUE(tool.Start(ExeDirectory() + L"\\sorvin-release.exe",
                           L"sign --allow-http \"" + test_server::TestKeyPath() + L"\" " + kNextVersion +
                               L" \"" + kNextInstaller + L"\" " + server.Url(kInstallerPath),
                           {}, work));
    ASSERT_TRUE(tool.WaitForExit(30s));
    ASSERT_EQ(tool.ExitCode(), 0u);
    const auto manifest = ReadFileBytes(work + L"\\version.json");
    ASSERT_TRUE(manifest.has_value());
    // The installer is already being served at the address given to the release tool, and both are
    // in place before the program starts asking for updates.
    ASSERT_FALSE(server.Put(kManifestPath, *manifest).empty());

    Process old;
    ASSERT_TRUE(StartInstalled(old, 2));
    HWND prompt = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Looks once without waiting, since the outer loop does the waiting. Each failed look
            // posts the timer message again after 500 ms, so one that arrived too early to have an
            // effect does no harm.
            prompt = WaitForWindow(old.Id(), L"#32770", L"Sorvin の更新", 0ms);
            if (prompt != nullptr) {
                return true;
            }
            // The automatic check's timer, fired now rather than after its first delay.
            const auto apps = TopLevelWindows(old.Id(), L"SorvinAppWindow", false);
            if (!apps.empty()) {
                PostMessageW(apps.front(), WM_TIMER, kUpdateTimerId, 0);
            }
            return false;
        },
        60s, 500ms));
    // rfind from position 0 can match only at the start, so this checks the first line and leaves
    // the rest of the prompt open.
    EXPECT_EQ(DialogStaticText(prompt).rfind(std::wstring(L"Sorvin の新しいバージョン ") + kNextVersion +
                                                 L" があります（現在 " + kVersion + L"）。\n",
                                             0),
              0u)
        << testing::PrintToString(DialogStaticText(prompt));

    // The clock starts just before the answer is posted and stops at the first card of the new
    // process, so it covers download, installation and restart.
    const auto yes = Clock::now();
    PostMessageW(prompt, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(prompt, IDYES)));
    ASSERT_TRUE(old.WaitForExit(30s));
    const DWORD updated = WaitForInstance(1, old.Id(), 90s);
    ASSERT_NE(updated, 0u) << "the new version did not come back";
    Report("upgrade from yes to the first card", MillisecondsSince(yes), "ms", "plain restart", restartMs);
    // The second card is waited for only after the figure is reported, so that it does not
    // lengthen the measured time.
    ASSERT_NE(WaitForInstance(2, old.Id()), 0u);
    EXPECT_EQ(SorvinProcesses(), std::set<DWORD>{updated});
    EXPECT_EQ(VersionLineOf(updated), std::wstring(L"現在のバージョン：") + kNextVersion);
    EXPECT_EQ(CardsOf(ReadFileBytes(SettingsPath())), seeded);
    EXPECT_EQ(ProductVersionOf(InstalledExe()), kNextVersion);
}

TEST_F(Installer, SilentInstallThatCannotEndARunningSorvinFailsAndLeavesTheOldProgramWorking) {
    ASSERT_EQ(Install(kInstaller, L"/VERYSILENT"), 0);
    const auto oldProgram = ReadFileBytes(InstalledExe());
    Process holder;
    ASSERT_TRUE(holder.Start(ExeDirectory() + L"\\mutex_holder.exe", L"", environment_));
    // Without this wait the installer could look before the holder has created the mutex and would
    // then find nothing in its way.
    ASSERT_TRUE(WaitUntil(TestMutexHeld));

    const long code = Install(kNextInstaller, kUpdaterSwitches);
    // RunToEnd gives -1 for a process that did not start or end in time, so a refusal by the
    // installer is a code that is neither 0 nor -1.
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "the installer did not end";
    EXPECT_TRUE(holder.Running()) << "the installer must never kill Sorvin";
    // The holder's mutex has to go before the old program can be tried; StartInstalled below waits
    // for that.
    holder.Kill();
    ASSERT_TRUE(holder.WaitForExit(10s));

    EXPECT_TRUE(ReadFileBytes(InstalledExe()) == oldProgram) << "the previous sorvin.exe was changed";
    EXPECT_EQ(RegString(kUninstallKey, L"DisplayVersion"), std::wstring(kVersion));
    EXPECT_EQ(FileNames(InstallDir()), (std::vector<std::wstring>{L"sorvin.exe", L"uninstall.exe"}));
    // The switches included /RELAUNCH, so this also shows that a failed install does not act on
    // it.
    EXPECT_TRUE(SorvinProcesses().empty()) << "nothing was to be started after a failed install";
    Process sorvin;
    EXPECT_TRUE(StartInstalled(sorvin, 1));
}

TEST_F(Installer, InteractiveInstallThatCannotEndARunningSorvinSaysSoAndChangesNothing) {
    ASSERT_EQ(Install(kInstaller, L"/VERYSILENT"), 0);
    const auto oldProgram = ReadFileBytes(InstalledExe());
    Process holder;
    ASSERT_TRUE(holder.Start(ExeDirectory() + L"\\mutex_holder.exe", L"", environment_));
    ASSERT_TRUE(WaitUntil(TestMutexHeld));

    Process setup;
    ASSERT_TRUE(setup.Start(kNextInstaller, L"", environment_));
    const HWND welcome =
        WaitForWindow(setup.Id(), L"#32770", std::wstring(L"Sorvin ") + kNextVersion + L" セットアップ", 30s);
    ASSERT_NE(welcome, nullptr) << "the installer shows no page";
    // The welcome page's "インストール" button.
    PostMessageW(GetDlgItem(welcome, 1), BM_CLICK, 0, 0);
    // The box comes only after the installer has given up waiting for the mutex, hence the long
    // timeout.
    const HWND box =
        WaitForMessageBoxStartingWith(setup.Id(), L"Sorvin が終了しないため、続けられません。", 90s);
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDCANCEL)));
    ASSERT_TRUE(setup.WaitForExit(30s));
    // Cancelling here has an exit code of its own: the tests below expect 6 for a refused
    // downgrade and 4 for a program file that could not be written.
    EXPECT_EQ(setup.ExitCode(), 3u);
    EXPECT_TRUE(holder.Running());
    holder.Kill();
    ASSERT_TRUE(holder.WaitForExit(10s));
    EXPECT_TRUE(ReadFileBytes(InstalledExe()) == oldProgram) << "the previous sorvin.exe was changed";
    EXPECT_EQ(RegString(kUninstallKey, L"DisplayVersion"), std::wstring(kVersion));
}

TEST_F(Installer, OlderVersionOverANewerOneIsAskedForOrRefusedWithItsOwnExitCode) {
    // The next version goes in first, which makes the ordinary installer the older one for the
    // rest of the test.
    ASSERT_EQ(Install(kNextInstaller, L"/VERYSILENT"), 0);
    const auto newer = ReadFileBytes(InstalledExe());
    ASSERT_TRUE(newer.has_value());
    // Reads the program and its registry entry afresh on each call, so a refusal that changed just
    // one of them is caught too.
    auto unchanged = [&] {
        return ReadFileBytes(InstalledExe()) == newer &&
               RegString(kUninstallKey, L"DisplayVersion") == std::wstring(kNextVersion);
    };
    // Without questions: refused, as the updater's own switches would be too.
    EXPECT_EQ(Install(kInstaller, L"/VERYSILENT"), 6);
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(Install(kInstaller, kUpdaterSwitches), 6);
    EXPECT_TRUE(unchanged());

    // Asked, and declined.
    Process setup;
    ASSERT_TRUE(setup.Start(kInstaller, L"", environment_));
    const HWND box = WaitForMessageBoxStartingWith(
        setup.Id(), std::wstring(L"より新しい Sorvin ") + kNextVersion + L" がインストールされています。",
        60s);
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, IDNO)));
    ASSERT_TRUE(setup.WaitForExit(30s));
    EXPECT_EQ(setup.ExitCode(), 6u);
    EXPECT_TRUE(unchanged());

    // Wanted: the older version goes in.
    EXPECT_EQ(Install(kInstaller, L"/VERYSILENT /ALLOWDOWNGRADE"), 0);
    // The entry and the program's own version resource are checked separately, since either could
    // change without the other.
    EXPECT_EQ(RegString(kUninstallKey, L"DisplayVersion"), std::wstring(kVersion));
    EXPECT_EQ(ProductVersionOf(InstalledExe()), kVersion);
}

TEST_F(Installer, ANewProgramThatCannotBeWrittenLeavesTheOldOne) {
    ASSERT_EQ(Install(kInstaller, L"/VERYSILENT"), 0);
    const auto oldProgram = ReadFileBytes(InstalledExe());
    // A folder where the new program is to be written beside the old one.
    ASSERT_TRUE(CreateDirectoryW((InstalledExe() + L".new").c_str(), nullptr));

    // No file can be created where a folder has the same name, so writing the new program fails
    // while the old one is still in place.
    EXPECT_EQ(Install(kNextInstaller, kUpdaterSwitches), 4);
    EXPECT_TRUE(ReadFileBytes(InstalledExe()) == oldProgram) << "the previous sorvin.exe was changed";
    EXPECT_EQ(RegString(kUninstallKey, L"DisplayVersion"), std::wstring(kVersion));
    EXPECT_TRUE(SorvinProcesses().empty());
    Process sorvin;
    // The blocking folder is still there, so this also shows that the old program starts despite
    // it.
    EXPECT_TRUE(StartInstalled(sorvin, 1));
}

TEST_F(Installer, SilentUninstallKeepsTheDataAndRemovesTheRunValueOnlyForThisCopy) {
    const std::string userSettings = SeededCards();
    CreateDirectoryW(UserDataDir().c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(UserDataDir() + L"\\settings.json", userSettings));
    // `removed` is the expected outcome. The uninstaller has to recognise its own copy through
    // quotes, a leading space, another letter case and a trailing argument, and must leave a value
    // that names another folder.
    const struct {
        const char* what;
        std::wstring run;
        bool removed;
    } cases[] = {
        {"this copy, quoted", L"\"" + InstalledExe() + L"\"", true},
        {"this copy in capitals, with an argument", L" \"" + InstalledExe() + L"\" --show-windows", true},
        {"another copy", L"\"C:\\Tools\\Sorvin\\sorvin.exe\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Install(kInstaller, L"/VERYSILENT"), 0);
        std::wstring run = c.run;
        // The case is picked by a word in its description, so "capitals" has to stay in that text.
        // CharUpperW then changes the whole value in place, the argument included.
        if (std::string(c.what).find("capitals") != std::string::npos) {
            CharUpperW(run.data());
        }
        // The registry wants the size in bytes with the terminating null, hence one character more
        // than the string's length.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Sorvin", REG_SZ, run.c_str(),
                                  static_cast<DWORD>((run.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        // Taken after the install and just before the uninstall, so a difference later can only
        // come from the removal.
        const FileStamp data = StampOf(UserDataDir() + L"\\settings.json");

        // What Settings → Apps runs for a quiet removal; the uninstaller goes on from a copy of itself.
        const auto quiet = RegString(kUninstallKey, L"QuietUninstallString");
        ASSERT_TRUE(quiet.has_value());
        const size_t close = quiet->find(L'"', 1);
        ASSERT_NE(close, std::wstring::npos);
        ASSERT_EQ(RunToEnd(quiet->substr(1, close - 1), quiet->substr(close + 2), environment_), 0);
        // The process waited for above can end before its copy has finished, so the folder and the
        // key are polled for up to a minute.
        EXPECT_TRUE(WaitUntil([] { return !FileExists(InstallDir()) && !KeyExists(kUninstallKey); }, 60s));
        EXPECT_FALSE(FileExists(Shortcut()));
        EXPECT_EQ(RegString(kRunKey, L"Sorvin").has_value(), !c.removed);
        EXPECT_EQ(ReadFileBytes(UserDataDir() + L"\\settings.json"), userSettings);
        EXPECT_TRUE(StampOf(UserDataDir() + L"\\settings.json") == data);
        // The value of another copy is meant to survive the uninstall, so the test removes it
        // before the next case or test.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Sorvin");
    }
    // This folder lies outside the fixture's temporary one and RemoveInstall does not touch it, so
    // the test that created it has to delete it.
    RemoveTree(UserDataDir());
}
} // namespace
