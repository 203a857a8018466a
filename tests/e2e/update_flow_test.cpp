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

#include <functional>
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

    // Publishes the test installer of that version and a manifest for it, signed by sorvin-release with
    // the test key.
    void PublishRelease(const std::wstring& version, const std::wstring& notes = L"") {
        const std::wstring installerFile = VersionedInstaller(version);
        const auto installer = ReadFileBytes(installerFile);
        ASSERT_TRUE(installer.has_value());
        ASSERT_FALSE(server().Put(kInstallerPath, *installer).empty());
        const std::wstring work = temp_.File(L"release");
        CreateDirectoryW(work.c_str(), nullptr);
        // The loopback server speaks plain HTTP.
        std::wstring arguments = L"sign --allow-http \"" + test_server::TestKeyPath() + L"\" " + version +
                                 L" \"" + installerFile + L"\" " + server().Url(kInstallerPath);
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

    static std::wstring VersionedInstaller(const std::wstring& version) {
        return ExeDirectory() + L"\\update_installer-" + version + L".exe";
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

    // Automatic checks up to `count` manifest requests, of which the last two show nothing: a tick starts
    // a check only once the one before was handled, and a box would then exist.
    void ExpectQuietChecksUpTo(size_t count) {
        ASSERT_TRUE(TickUntilManifestRequests(count - 1));
        ASSERT_TRUE(TickUntilManifestRequests(count));
        EXPECT_TRUE(AllDialogs(sorvin()).empty());
    }

    // Answers the box and waits until no dialog of the process is left.
    void AnswerAll(HWND box, int button) {
        Answer(box, button);
        ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));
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

    // Starts the instance and publishes 1.0.1: the prompt, once the automatic check prepared it.
    void OpenPromptFor101(HWND& prompt) {
        ASSERT_TRUE(sorvin().Start());
        PublishRelease(L"1.0.1");
        ASSERT_TRUE(TickUntilManifestRequests(1));
        prompt = WaitForBox(sorvin());
        ASSERT_NE(prompt, nullptr);
    }

    // Another program of the user, a working one that would leave a record too, whose digest is not the
    // signed one.
    static std::string OtherProgram() {
        return ReadFileBytes(ExeDirectory() + L"\\update_installer.exe").value_or(std::string()) +
               std::string(4096, 'S');
    }

    // Opens the prompt for 1.0.1, lets `swap` put another working program (one that would leave a record
    // too) where the verified installer was, and answers はい. Only the verified installer may start: the
    // mismatch is reported with nothing started, or, where the platform refused the swap, the verified
    // file is the one that runs.
    void ExpectOnlyTheVerifiedInstallerStarts(
        const std::function<bool(const std::wstring& installer, const std::wstring& other)>& swap) {
        HWND prompt = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenPromptFor101(prompt));
        const std::wstring installer = dataDir() + L"\\update\\sorvin-setup-1.0.1.exe";
        const std::wstring otherFile = temp_.File(L"other.exe");
        ASSERT_TRUE(WriteFileBytes(otherFile, OtherProgram()));

        const bool swapped = swap(installer, otherFile);
        if (test_server::RunningUnderWine()) {
            // Nothing there stops any of the swaps: the check below is the only guard left.
            EXPECT_TRUE(swapped);
        }
        Answer(prompt, IDYES);
        if (!swapped) {
            ASSERT_TRUE(sorvin().WaitForExit(20s));
            ASSERT_TRUE(WaitUntil([&] { return FileExists(installerLog()); }, 20s));
            const auto record = ReadFileBytes(installerLog());
            ASSERT_TRUE(record.has_value());
            EXPECT_EQ(_wcsnicmp(Utf8ToWide(*record).c_str(), installer.c_str(), installer.size()), 0);
            return;
        }
        const HWND warning = WaitForMessageBox(sorvin().Id(), kMismatch, 20s);
        ASSERT_NE(warning, nullptr);
        // The other program was ended before the warning came: had it run at all, its record would be here.
        EXPECT_FALSE(FileExists(installerLog()));
        Answer(warning, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));
        EXPECT_TRUE(sorvin().process().Running());
        EXPECT_FALSE(FileExists(installerLog()));
    }

    std::wstring TempFile(const std::wstring& name) { return temp_.File(name); }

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

    // Declined: the next automatic checks reuse the installer and ask nothing.
    ExpectQuietChecksUpTo(5);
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
    // The release tool signs no such file (it has no version resource): signed here instead.
    const std::string broken(4096, '\x5A');
    const std::string sha256 = server().Put(kInstallerPath, broken);
    ASSERT_FALSE(sha256.empty());
    const std::string signature = server().PythonSign(test_server::kSigningTag, "1.0.1", sha256);
    ASSERT_FALSE(signature.empty());
    ASSERT_FALSE(server()
                     .Put(kManifestPath, "{\"version\": \"1.0.1\", \"url\": " +
                                             test_server::Quoted(Narrow(server().Url(kInstallerPath))) +
                                             ", \"sha256\": \"" + sha256 + "\", \"signature\": \"" +
                                             signature + "\"}")
                     .empty());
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

TEST_F(UpdateFlow, ManualRequestWhileACheckRunsSaysSoAndTheRunningCheckAnswersIt) {
    ASSERT_TRUE(sorvin().Start());
    const std::string upToDate = "{\"version\": \"1.0.0\"}";
    const std::wstring underWay = L"更新を確認しています。結果はこのあとお知らせします。";

    // A manual check held at the server: a second request starts no second check, and says so.
    ASSERT_FALSE(server().Put(kManifestPath, upToDate, 200, true).empty());
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    ASSERT_TRUE(WaitUntil([&] { return ManifestRequests() == 1; }, 20s));
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    HWND notice = WaitForMessageBox(sorvin().Id(), underWay, 20s);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(WindowText(notice), L"Sorvin");
    Answer(notice, IDOK);
    ASSERT_TRUE(server().Release(kManifestPath));
    HWND box = WaitForMessageBox(sorvin().Id(), kUpToDate, 20s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ManifestRequests(), 1u);
    Answer(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));

    // An automatic check held at the server: the user asking gets the notice, and the running check's
    // result, reported as for a manual check.
    ASSERT_FALSE(server().Put(kManifestPath, upToDate, 200, true).empty());
    ASSERT_TRUE(TickUntilManifestRequests(2));
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    notice = WaitForMessageBox(sorvin().Id(), underWay, 20s);
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(server().Release(kManifestPath));
    // The result arrives while the notice is still open.
    box = WaitForMessageBox(sorvin().Id(), kUpToDate, 20s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ManifestRequests(), 2u);
    Answer(box, IDOK);
    Answer(notice, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));

    // Answered once: the next automatic checks are quiet again.
    ExpectQuietChecksUpTo(4);
    EXPECT_TRUE(sorvin().process().Running());
}

TEST_F(UpdateFlow, ManifestServerThatNeverAnswersEndsTheManualCheckInItsTime) {
    // Accepts and never answers: Wine's synchronous receive honoured no timeout here.
    for (auto& [name, value] : sorvin().environment().set) {
        if (name == L"SORVIN_UPDATE_URL") {
            value = server().Url(L"/raw/silent");
        }
    }
    sorvin().environment().set.emplace_back(L"SORVIN_UPDATE_TIME_LIMIT_MS", L"3000");
    ASSERT_TRUE(sorvin().Start());
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    const HWND box = WaitForMessageBox(sorvin().Id(),
                                       L"更新を確認できませんでした。\nダウンロードが中断されました。", 20s);
    ASSERT_NE(box, nullptr);
    Answer(box, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return AllDialogs(sorvin()).empty(); }));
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
    HWND prompt = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPromptFor101(prompt));
    const std::wstring installer = dataDir() + L"\\update\\sorvin-setup-1.0.1.exe";
    const std::string other = OtherProgram();
    ASSERT_GT(other.size(), 4096u);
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
    const auto installer = ReadFileBytes(VersionedInstaller(L"1.0.1"));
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

// Four ways to make the installer's path name another file while the prompt is open. Under Wine all four
// succeed (a folder holding an open file can be renamed there, and the test server is a Unix process).
TEST_F(UpdateFlow, UpdateFolderRenamedAndPlantedAgainStartsNothing) {
    ExpectOnlyTheVerifiedInstallerStarts([&](const std::wstring& installer, const std::wstring& other) {
        const std::wstring folder = dataDir() + L"\\update";
        return MoveFileExW(folder.c_str(), (folder + L"-aside").c_str(), 0) &&
               CreateDirectoryW(folder.c_str(), nullptr) && CopyFileW(other.c_str(), installer.c_str(), TRUE);
    });
}

TEST_F(UpdateFlow, DataFolderRenamedAndPlantedAgainStartsNothing) {
    ExpectOnlyTheVerifiedInstallerStarts([&](const std::wstring& installer, const std::wstring& other) {
        return MoveFileExW(dataDir().c_str(), TempFile(L"data-aside").c_str(), 0) &&
               CreateDirectoryW(dataDir().c_str(), nullptr) &&
               CreateDirectoryW((dataDir() + L"\\update").c_str(), nullptr) &&
               CopyFileW(other.c_str(), installer.c_str(), TRUE);
    });
}

TEST_F(UpdateFlow, FileRenamedOverTheInstallerFromOutsideStartsNothing) {
    ExpectOnlyTheVerifiedInstallerStarts([&](const std::wstring& installer, const std::wstring& other) {
        return server().UnixFileSteps({{L"rename", other, installer}});
    });
}

TEST_F(UpdateFlow, UpdateFolderMovedAsideAndPlantedFromOutsideStartsNothing) {
    ExpectOnlyTheVerifiedInstallerStarts([&](const std::wstring& installer, const std::wstring& other) {
        const std::wstring folder = dataDir() + L"\\update";
        return server().UnixFileSteps(
            {{L"rename", folder, folder + L"-aside"}, {L"mkdir", folder}, {L"copy", other, installer}});
    });
}

TEST_F(UpdateFlow, InstalledVersionThatDidNotTakeIsHeldBackForADayAndSaidOnce) {
    // The installer of 1.0.1 runs and installs nothing: the program that comes back is still 1.0.0.
    HWND prompt = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenPromptFor101(prompt));
    Answer(prompt, IDYES);
    ASSERT_TRUE(sorvin().WaitForExit(20s));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(installerLog()); }, 20s));

    ASSERT_TRUE(sorvin().Start());
    ASSERT_TRUE(TickUntilManifestRequests(2));
    const HWND notice = WaitForMessageBox(
        sorvin().Id(),
        L"バージョン 1.0.1 への更新が反映されませんでした（現在 1.0.0）。\n自動の更新確認では、1 "
        L"日のあいだこのバージョンをお知らせしません。",
        20s);
    ASSERT_NE(notice, nullptr);
    AnswerAll(notice, IDOK);
    // Said once: later checks neither ask nor download.
    ExpectQuietChecksUpTo(4);
    EXPECT_EQ(InstallerDownloads(), 1u);

    // The user asking is still offered it.
    ASSERT_TRUE(CheckForUpdateFromTray(sorvin()));
    const HWND again = WaitForBox(sorvin());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(WindowText(again), L"Sorvin の更新");
    AnswerAll(again, IDNO);
}

TEST_F(UpdateFlow, StartAfterAnUpdateThatTookRemovesTheDownloadedInstaller) {
    // The record the last installer's start left, for the version now running, beside its download and
    // a file that is not the updater's.
    const std::wstring folder = dataDir() + L"\\update";
    CreateDirectoryW(dataDir().c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(folder + L"\\last-install.txt", "1.0.0\n13300000000\npending\n"));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\sorvin-setup-1.0.0.exe", "MZ installed"));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\someone-else.txt", "kept"));
    ASSERT_TRUE(sorvin().Start());
    ASSERT_TRUE(WaitUntil([&] { return !FileExists(folder + L"\\sorvin-setup-1.0.0.exe"); }, 20s));
    // The record goes right after the download, so it is waited for too.
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(folder + L"\\last-install.txt"); }, 5s));
    EXPECT_TRUE(FileExists(folder + L"\\someone-else.txt"));

    // A record of a version that is not running keeps everything where it is.
    ASSERT_TRUE(sorvin().Exit());
    ASSERT_TRUE(WriteFileBytes(folder + L"\\last-install.txt", "1.0.1\n13300000000\npending\n"));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\sorvin-setup-1.0.1.exe", "MZ pending"));
    ASSERT_TRUE(sorvin().Start());
    ASSERT_TRUE(UiThreadCaughtUp());
    EXPECT_TRUE(FileExists(folder + L"\\sorvin-setup-1.0.1.exe"));
    EXPECT_TRUE(FileExists(folder + L"\\last-install.txt"));
}
} // namespace
