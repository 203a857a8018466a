// The update flow through the real sorvin.exe: a test instance checks a loopback server (its manifest
// signed by the real release tool with the test key), asks the user in a message box read from outside,
// and hands over to a test installer that records how it was started. Manual checks are asked for
// through the tray menu with real keys.
#include "dialogs_e2e.h"
#include "e2e.h"
#include "tray_e2e.h"

#include "TestServer.h"
#include "TestServerPaths.h"
#include "settings/TextConvert.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace e2e;
using test_server::Narrow;
using test_server::TestServer;
using tray_e2e::CheckForUpdateFromTray;

namespace {
constexpr UINT_PTR kUpdateTimerId = 49374;
const std::wstring kManifestPath = L"/flow/version.json";
const std::wstring kInstallerPath = L"/flow/sorvin-setup.exe";
const std::wstring kUpToDate = L"最新のバージョンです（1.0.0）。";
const std::wstring kMismatch = L"ダウンロードしたファイルが更新情報と一致しません。";
const std::wstring kPromptTail =
    L"\n今すぐ更新しますか？\n（Sorvin "
    L"はいったん終了し、更新後に自動で起動します。メモ・設定はそのまま引き継がれます）";

// Every dialog of the process, shown or not yet shown.
std::vector<HWND> AllDialogs(const Sorvin& sorvin) {
    return TopLevelWindows(sorvin.Id(), L"#32770", false);
}

HWND WaitForBox(const Sorvin& sorvin, Duration timeout = 20s) {
    HWND box = nullptr;
    WaitUntil(
        [&] {
            const auto dialogs = DialogsOf(sorvin.Id());
            box = dialogs.empty() ? nullptr : dialogs.front();
            return box != nullptr;
        },
        timeout);
    return box;
}

void Answer(HWND box, int button) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

class UpdateFlow : public testing::Test {
  protected:
    void SetUp() override {
        if (!test_server::kBuildTrustsTestKey) {
            GTEST_SKIP() << "this build trusts a publisher's key; the test key cannot sign its releases";
        }
        ASSERT_TRUE(server_.Start()) << "the loopback test server did not start";
        installerLog_ = temp_.File(L"installer-log.txt");
        Environment environment;
        environment.set.emplace_back(L"SORVIN_UPDATE_URL", server_.Url(kManifestPath));
        environment.set.emplace_back(L"SORVIN_TEST_INSTALLER_LOG", installerLog_);
        dataDir_ = temp_.File(L"data");
        sorvin_ = std::make_unique<Sorvin>(dataDir_, environment);
    }

    TestServer& server() { return server_; }
    Sorvin& sorvin() { return *sorvin_; }
    const std::wstring& dataDir() const { return dataDir_; }
    const std::wstring& installerLog() const { return installerLog_; }

    // Publishes the test installer and a manifest for it, signed by sorvin-release with the test key.
    void PublishRelease(const std::wstring& version, const std::wstring& notes = L"",
                        const std::wstring& installerFile = ExeDirectory() + L"\\update_installer.exe") {
        const auto installer = ReadFileBytes(installerFile);
        ASSERT_TRUE(installer.has_value());
        ASSERT_FALSE(server().Put(kInstallerPath, *installer).empty());
        const std::wstring work = temp_.File(L"release");
        CreateDirectoryW(work.c_str(), nullptr);
        std::wstring arguments = L"sign \"" + test_server::TestKeyPath() + L"\" " + version + L" \"" +
                                 installerFile + L"\" " + server().Url(kInstallerPath);
        if (!notes.empty()) {
            arguments += L" \"" + notes + L"\"";
        }
        Process tool;
        ASSERT_TRUE(tool.Start(ExeDirectory() + L"\\sorvin-release.exe", arguments, {}, work));
        ASSERT_TRUE(tool.WaitForExit(30s));
        ASSERT_EQ(tool.ExitCode(), 0u) << "sorvin-release sign failed";
        const auto manifest = ReadFileBytes(work + L"\\version.json");
        ASSERT_TRUE(manifest.has_value());
        ASSERT_FALSE(server().Put(kManifestPath, *manifest).empty());
    }

    // Fires the automatic check's timer until the server has seen `count` manifest requests in all
    // (a tick while a check runs starts nothing, so it is simply fired again).
    bool TickUntilManifestRequests(size_t count) {
        return WaitUntil(
            [&] {
                if (server().CountRequests(Narrow(kManifestPath)) >= count) {
                    return true;
                }
                PostMessageW(sorvin().AppWindow(), WM_TIMER, kUpdateTimerId, 0);
                return false;
            },
            30s, 200ms);
    }

    size_t ManifestRequests() { return server().CountRequests(Narrow(kManifestPath)); }
    size_t InstallerDownloads() { return server().CountRequests(Narrow(kInstallerPath)); }

    // The settings file the instance finds at start.
    void SeedSettings(const std::string& json) {
        CreateDirectoryW(dataDir_.c_str(), nullptr);
        ASSERT_TRUE(WriteFileBytes(sorvin().SettingsPath(), json));
    }

    // Release notes of several lines go to the release tool in a file ("@file" in place of the text).
    std::wstring NotesFile(const std::wstring& notes) {
        const std::wstring path = temp_.File(L"notes.txt");
        EXPECT_TRUE(WriteFileBytes(path, WideToUtf8(notes)));
        return L"@" + path;
    }

    // True once the UI thread has handled everything posted to it before this call: a tray click posted
    // now opens the window list only after them, and the list is closed again.
    bool UiThreadCaughtUp() {
        tray_e2e::PostTrayClick(sorvin(), WM_LBUTTONUP);
        const HWND list = dialogs_e2e::WaitForWindowList(sorvin());
        if (list == nullptr) {
            return false;
        }
        dialogs_e2e::ClickButton(list, IDCANCEL);
        return WaitUntil([&] { return !IsWindow(list); });
    }

  private:
    TempDir temp_;
    TestServer server_;
    std::wstring dataDir_;
    std::wstring installerLog_;
    std::unique_ptr<Sorvin> sorvin_;
};

TEST_F(UpdateFlow, AutomaticChecksStaySilentUntilAnInstallerIsReadyAndAfterItWasDeclined) {
    ASSERT_TRUE(sorvin().Start());
    ASSERT_NE(sorvin().AppWindow(), nullptr);

    // Up to date, then a server failure: an automatic check shows neither.
    ASSERT_FALSE(server().Put(kManifestPath, "{\"version\": \"1.0.0\"}").empty());
    ASSERT_TRUE(TickUntilManifestRequests(1));
    ASSERT_FALSE(server().Put(kManifestPath, "", 500).empty());
    ASSERT_TRUE(TickUntilManifestRequests(2));

    // A newer version: the installer is downloaded first, then the prompt asks.
    PublishRelease(L"1.0.1", L"修正と改善");
    ASSERT_TRUE(TickUntilManifestRequests(3));
    const HWND prompt = WaitForBox(sorvin());
    ASSERT_NE(prompt, nullptr);
    // The two quiet checks before it showed nothing.
    EXPECT_EQ(AllDialogs(sorvin()).size(), 1u);
    EXPECT_EQ(WindowText(prompt), L"Sorvin の更新");
    EXPECT_EQ(DialogStaticText(prompt),
              L"Sorvin の新しいバージョン 1.0.1 があります（現在 1.0.0）。\n\n修正と改善\n" + kPromptTail);
    EXPECT_EQ(InstallerDownloads(), 1u);
    EXPECT_TRUE(FileExists(dataDir() + L"\\update\\sorvin-setup-1.0.1.exe"));
    Answer(prompt, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));

    // Declined: the next automatic check reuses the installer and asks nothing. A further tick can only
    // start once that check's result was handled, and a box would then already exist.
    ASSERT_TRUE(TickUntilManifestRequests(4));
    ASSERT_TRUE(TickUntilManifestRequests(5));
    EXPECT_TRUE(AllDialogs(sorvin()).empty());
    EXPECT_EQ(InstallerDownloads(), 1u);
    EXPECT_FALSE(FileExists(installerLog()));

    EXPECT_TRUE(sorvin().process().Running());
}

TEST_F(UpdateFlow, YesStartsTheInstallerWithTheSilentSwitchesAndSorvinExitsSaved) {
    ASSERT_TRUE(sorvin().Start());
    PublishRelease(L"1.0.1");
    ASSERT_TRUE(TickUntilManifestRequests(1));
    const HWND prompt = WaitForBox(sorvin());
    ASSERT_NE(prompt, nullptr);
    // Without notes one empty line separates the first line from the question.
    EXPECT_EQ(DialogStaticText(prompt),
              L"Sorvin の新しいバージョン 1.0.1 があります（現在 1.0.0）。\n" + kPromptTail);
    Answer(prompt, IDYES);

    ASSERT_TRUE(sorvin().WaitForExit(20s));
    EXPECT_EQ(sorvin().process().ExitCode(), 0u);
    EXPECT_TRUE(FileExists(sorvin().SettingsPath()));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(installerLog()); }, 20s));
    const auto record = ReadFileBytes(installerLog());
    ASSERT_TRUE(record.has_value());
    const std::wstring text = Utf8ToWide(*record);
    const size_t lineEnd = text.find(L'\n');
    ASSERT_NE(lineEnd, std::wstring::npos);
    EXPECT_EQ(
        _wcsicmp(text.substr(0, lineEnd).c_str(), (dataDir() + L"\\update\\sorvin-setup-1.0.1.exe").c_str()),
        0)
        << testing::PrintToString(text);
    const std::wstring switches = L" /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /RELAUNCH\n";
    ASSERT_GE(text.size(), switches.size());
    EXPECT_EQ(text.substr(text.size() - switches.size()), switches) << testing::PrintToString(text);
}

TEST_F(UpdateFlow, ManifestThatFailsItsSignatureStartsNoDownload) {
    ASSERT_TRUE(sorvin().Start());
    PublishRelease(L"1.0.1");
    // A newer version under a signature that is no signature of it.
    const std::string tampered =
        "{\"version\": \"1.0.2\", \"url\": \"" + Narrow(server().Url(kInstallerPath)) + "\", \"sha256\": \"" +
        std::string(64, 'a') + "\", \"signature\": \"" + std::string(86, 'A') + "==\"}";
    ASSERT_FALSE(server().Put(kManifestPath, tampered).empty());
    ASSERT_TRUE(TickUntilManifestRequests(1));
    ASSERT_TRUE(TickUntilManifestRequests(2));
    EXPECT_TRUE(AllDialogs(sorvin()).empty());
    EXPECT_EQ(InstallerDownloads(), 0u);
    EXPECT_FALSE(FileExists(dataDir() + L"\\update\\sorvin-setup-1.0.2.exe"));
}

TEST_F(UpdateFlow, InstallerThatCannotStartIsReportedAndKept) {
    ASSERT_TRUE(sorvin().Start());
    // Signed and matching its digest, but no program.
    const std::wstring broken = dataDir() + L"-broken-installer.exe";
    ASSERT_TRUE(WriteFileBytes(broken, std::string(4096, '\x5A')));
    PublishRelease(L"1.0.1", L"", broken);
    ASSERT_TRUE(TickUntilManifestRequests(1));
    const HWND prompt = WaitForBox(sorvin());
    ASSERT_NE(prompt, nullptr);
    Answer(prompt, IDYES);
    HWND warning = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND dialog : DialogsOf(sorvin().Id())) {
                if (DialogStaticText(dialog) == L"更新プログラムを起動できませんでした。") {
                    warning = dialog;
                }
            }
            return warning != nullptr;
        },
        30s));
    EXPECT_EQ(WindowText(warning), L"Sorvin");
    Answer(warning, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));
    EXPECT_TRUE(sorvin().process().Running());
    EXPECT_TRUE(FileExists(dataDir() + L"\\update\\sorvin-setup-1.0.1.exe"));
    DeleteFileW(broken.c_str());
}

TEST_F(UpdateFlow, ManualCheckFromTheTrayReportsTheCurrentVersionWhenNothingIsNewer) {
    ASSERT_TRUE(sorvin().Start());
    PublishRelease(L"1.0.0");
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    const HWND box = WaitForMessageBox(sorvin().Id(), kUpToDate, 20s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), L"Sorvin");
    EXPECT_EQ(ManifestRequests(), 1u);
    EXPECT_EQ(InstallerDownloads(), 0u);
    Answer(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));
    EXPECT_TRUE(sorvin().process().Running());
}

TEST_F(UpdateFlow, NotesStandInThePromptAndAfterNoOnlyAManualCheckAsksAgain) {
    ASSERT_TRUE(sorvin().Start());
    PublishRelease(L"1.0.1", NotesFile(L"・起動を速くしました\n・メモの保存を改善しました"));
    const std::wstring expected = L"Sorvin の新しいバージョン 1.0.1 があります（現在 1.0.0）。\n"
                                  L"\n・起動を速くしました\n・メモの保存を改善しました\n" +
                                  kPromptTail;
    ASSERT_TRUE(TickUntilManifestRequests(1));
    const HWND first = WaitForBox(sorvin());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(WindowText(first), L"Sorvin の更新");
    EXPECT_EQ(DialogStaticText(first), expected);
    Answer(first, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));

    // Declined: the user asking still gets the same prompt, for the installer already downloaded.
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    const HWND again = WaitForBox(sorvin());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(WindowText(again), L"Sorvin の更新");
    EXPECT_EQ(DialogStaticText(again), expected);
    EXPECT_EQ(ManifestRequests(), 2u);
    EXPECT_EQ(InstallerDownloads(), 1u);
    Answer(again, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));
    EXPECT_TRUE(sorvin().process().Running());
    EXPECT_FALSE(FileExists(installerLog()));
}

TEST_F(UpdateFlow, ManualRequestWhileACheckRunsStartsNoSecondCheckAndShowsNothing) {
    ASSERT_TRUE(sorvin().Start());
    const std::string upToDate = "{\"version\": \"1.0.0\"}";

    // A manual check held at the server: a second request is dropped, and only the first one reports.
    ASSERT_FALSE(server().Put(kManifestPath, upToDate, 200, true).empty());
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    ASSERT_TRUE(WaitUntil([&] { return ManifestRequests() == 1; }, 20s));
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    ASSERT_TRUE(UiThreadCaughtUp());
    ASSERT_TRUE(server().Release(kManifestPath));
    const HWND box = WaitForMessageBox(sorvin().Id(), kUpToDate, 20s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ManifestRequests(), 1u);
    Answer(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));

    // An automatic check held at the server: the manual request is dropped, and the running check
    // still reports as automatic, that is not at all.
    ASSERT_FALSE(server().Put(kManifestPath, upToDate, 200, true).empty());
    ASSERT_TRUE(TickUntilManifestRequests(2));
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    ASSERT_TRUE(UiThreadCaughtUp());
    EXPECT_EQ(ManifestRequests(), 2u);
    ASSERT_TRUE(server().Release(kManifestPath));
    // Each further tick starts a check only once the one before was handled, and a box would then exist.
    ASSERT_TRUE(TickUntilManifestRequests(3));
    ASSERT_TRUE(TickUntilManifestRequests(4));
    EXPECT_TRUE(AllDialogs(sorvin()).empty());
    EXPECT_TRUE(sorvin().process().Running());
}

TEST_F(UpdateFlow, WithAutoUpdateOffTheTimerStartsNothingWhileTheTrayStillChecks) {
    SeedSettings("{\"autoUpdate\": false, \"windows\": []}");
    ASSERT_TRUE(sorvin().Start());
    ASSERT_FALSE(server().Put(kManifestPath, "{\"version\": \"1.0.0\"}").empty());
    for (int tick = 0; tick < 3; ++tick) {
        PostMessageW(sorvin().AppWindow(), WM_TIMER, kUpdateTimerId, 0);
    }
    // The menu's click is posted after the ticks, so they are handled before the manual check starts.
    // Had one of them started a check, the server would see two requests, or the manual request would
    // meet a running check and show nothing.
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    const HWND box = WaitForMessageBox(sorvin().Id(), kUpToDate, 20s);
    ASSERT_NE(box, nullptr);
    const std::string manifest = Narrow(kManifestPath);
    EXPECT_EQ(server().Log(),
              (std::vector<std::pair<std::string, std::string>>{{"PUT", manifest}, {"GET", manifest}}));
    Answer(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));
}
TEST_F(UpdateFlow, InstallerSwappedDuringThePromptIsNotStarted) {
    ASSERT_TRUE(sorvin().Start());
    PublishRelease(L"1.0.1");
    ASSERT_TRUE(TickUntilManifestRequests(1));
    const HWND prompt = WaitForBox(sorvin());
    ASSERT_NE(prompt, nullptr);

    // Another program of the user, a working one, whose digest is not the signed one.
    const std::wstring installer = dataDir() + L"\\update\\sorvin-setup-1.0.1.exe";
    const auto genuine = ReadFileBytes(ExeDirectory() + L"\\update_installer.exe");
    ASSERT_TRUE(genuine.has_value());
    const std::string other = *genuine + std::string(4096, 'S');
    const std::wstring otherFile = dataDir() + L"-other.exe";
    ASSERT_TRUE(WriteFileBytes(otherFile, other));

    // While the prompt is open no process can write, replace, rename or delete the verified file.
    EXPECT_FALSE(CopyFileW(otherFile.c_str(), installer.c_str(), FALSE));
    EXPECT_FALSE(MoveFileExW(otherFile.c_str(), installer.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExW(installer.c_str(), (installer + L".moved").c_str(), 0));
    EXPECT_FALSE(DeleteFileW(installer.c_str()));
    const HANDLE writer =
        CreateFileW(installer.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) {
        CloseHandle(writer);
    }
    DeleteFileW(otherFile.c_str());

    // A process that no sharing rule stops (under Wine the server, a Unix process) writes it in place:
    // the digest, checked again under the held handle, refuses what is there now.
    if (!server().Overwrite(installer, other)) {
        Answer(prompt, IDNO);
        GTEST_SKIP() << "no process here gets past the held file's sharing rules to change it";
    }
    Answer(prompt, IDYES);
    const HWND warning = WaitForMessageBox(sorvin().Id(), kMismatch, 20s);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(WindowText(warning), L"Sorvin");
    Answer(warning, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));
    EXPECT_TRUE(sorvin().process().Running());
    EXPECT_FALSE(FileExists(installerLog()));
}

TEST_F(UpdateFlow, CheckWhileThePromptIsOpenKeepsThePromptedInstaller) {
    ASSERT_TRUE(sorvin().Start());
    PublishRelease(L"1.0.1");
    ASSERT_TRUE(TickUntilManifestRequests(1));
    const HWND first = WaitForBox(sorvin());
    ASSERT_NE(first, nullptr);

    // The server names another version now; the check during the open prompt prepares it and asks again
    // from inside the first box.
    PublishRelease(L"1.0.2");
    ASSERT_TRUE(TickUntilManifestRequests(2));
    HWND second = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (HWND dialog : DialogsOf(sorvin().Id())) {
                if (dialog != first && DialogStaticText(dialog).find(L"1.0.2") != std::wstring::npos) {
                    second = dialog;
                }
            }
            return second != nullptr;
        },
        30s));
    EXPECT_TRUE(FileExists(dataDir() + L"\\update\\sorvin-setup-1.0.1.exe"));
    EXPECT_TRUE(FileExists(dataDir() + L"\\update\\sorvin-setup-1.0.2.exe"));
    Answer(second, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(second); }));

    // "はい" in the first box starts the installer it spoke of.
    Answer(first, IDYES);
    ASSERT_TRUE(sorvin().WaitForExit(20s));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(installerLog()); }, 20s));
    const std::wstring record = Utf8ToWide(ReadFileBytes(installerLog()).value_or(std::string()));
    const std::wstring expected = dataDir() + L"\\update\\sorvin-setup-1.0.1.exe";
    EXPECT_EQ(_wcsnicmp(record.c_str(), expected.c_str(), expected.size()), 0)
        << testing::PrintToString(record);
}
TEST_F(UpdateFlow, LongNotesAreCutSoTheQuestionAndItsButtonsStayOnTheScreen) {
    ASSERT_TRUE(sorvin().Start());
    std::wstring notes;
    for (int line = 1; line <= 20000; ++line) {
        notes += L"l" + std::to_wstring(line) + L"\n";
    }
    PublishRelease(L"1.0.1", NotesFile(notes));
    ASSERT_TRUE(TickUntilManifestRequests(1));
    const HWND prompt = WaitForBox(sorvin());
    ASSERT_NE(prompt, nullptr);
    std::wstring shown;
    for (int line = 1; line <= 20; ++line) {
        shown += (line > 1 ? L"\n" : L"") + (L"l" + std::to_wstring(line));
    }
    EXPECT_EQ(DialogStaticText(prompt), L"Sorvin の新しいバージョン 1.0.1 があります（現在 1.0.0）。\n\n" +
                                            shown + L"…\n" + kPromptTail);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    auto onScreen = [&](HWND window) {
        const RECT r = WindowRectOf(window);
        return r.left >= screen.left && r.top >= screen.top && r.right <= screen.right &&
               r.bottom <= screen.bottom;
    };
    EXPECT_TRUE(onScreen(prompt));
    for (const int button : {IDYES, IDNO}) {
        const HWND control = GetDlgItem(prompt, button);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(onScreen(control)) << button;
    }
    Answer(prompt, IDNO);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));
}
TEST_F(UpdateFlow, TricklingManifestOrInstallerEndsAsInterruptedWithinTheTimeLimit) {
    // The instance's transfers get 3 s each; the server sends a byte every half second.
    sorvin().environment().set.emplace_back(L"SORVIN_UPDATE_TIME_LIMIT_MS", L"3000");
    ASSERT_TRUE(sorvin().Start());
    const std::wstring interrupted = L"更新を確認できませんでした。\nダウンロードが中断されました。";
    const std::string slowManifest = "{\"version\": \"1.0.0\", \"notes\": \"" + std::string(100, 'n') + "\"}";
    ASSERT_FALSE(server().Put(kManifestPath, slowManifest, 200, false, 0.5).empty());
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    // Far less than the minute the manifest would take.
    HWND box = WaitForMessageBox(sorvin().Id(), interrupted, 20s);
    ASSERT_NE(box, nullptr);
    Answer(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));

    PublishRelease(L"1.0.1");
    const auto installer = ReadFileBytes(ExeDirectory() + L"\\update_installer.exe");
    ASSERT_TRUE(installer.has_value());
    ASSERT_FALSE(server().Put(kInstallerPath, *installer, 200, false, 0.5).empty());
    // The updater is free again: this manual check runs and ends in time too.
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    box = WaitForMessageBox(sorvin().Id(), interrupted, 20s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(InstallerDownloads(), 1u);
    EXPECT_TRUE(FileNames(dataDir() + L"\\update").empty());
    Answer(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));
    EXPECT_TRUE(sorvin().process().Running());
}
} // namespace
