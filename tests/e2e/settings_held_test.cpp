// settings.json held open by another program while Sorvin starts: a moment's hold is waited out and
// the file read once free; a hold that outlasts the wait is told once, leaves the file untouched while
// it lasts, and the file's cards come up as soon as it is let go.
#include "dialogs_e2e.h"
#include "e2e.h"
#include "text_card_e2e.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace e2e;
using dialogs_e2e::ClickButton;

namespace {
const wchar_t kCannotReadText[] =
    L"設定ファイル（settings.json）を読み込めませんでした。ほかのプログラムが使用している可能性があります。"
    L"読み込めるようになりしだいカードを表示します。それまでは設定を保存しないため、ファイルは上書きされませ"
    L"ん。";

const std::string kTwoCards =
    "{\"autoUpdate\": false, \"windows\": ["
    "{\"windowId\": \"first\", \"windowTitle\": \"One\", \"left\": 100, \"top\": 100},"
    "{\"windowId\": \"second\", \"windowTitle\": \"Two\", \"left\": 600, \"top\": 100}]}";

// Opening for reading with every sharing mode fails only while another program holds the file.
bool IsHeld(const std::wstring& path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(file);
    return false;
}

// Starts the helper that holds the file and waits until it does. A helper that Wine fails to start
// (see StartSorvin) is started again; the message says how the last one ended.
testing::AssertionResult Hold(Process& holder, const std::wstring& path, const wchar_t* sharing, int ms) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!holder.Start(ExeDirectory() + L"\\file_holder.exe",
                          L"\"" + path + L"\" " + sharing + L" " + std::to_wstring(ms), Environment{})) {
            continue;
        }
        if (WaitUntil([&] { return IsHeld(path) || !holder.Running(); }, 20s) && IsHeld(path)) {
            return testing::AssertionSuccess();
        }
        holder.Kill();
    }
    return testing::AssertionFailure() << "file_holder.exe did not hold the file (last error "
                                       << GetLastError() << ", exit code " << holder.ExitCode() << ")";
}

// Writes the two cards to path and has the helper hold the file.
testing::AssertionResult SeedAndHold(const std::wstring& path, Process& holder, const wchar_t* sharing,
                                     int ms) {
    if (!WriteFileBytes(path, kTwoCards)) {
        return testing::AssertionFailure() << "the settings file could not be written";
    }
    return Hold(holder, path, sharing, ms);
}

// A holder never outlives its test, whatever assertion ends it.
struct EndsWithTheTest {
    Process& holder;
    ~EndsWithTheTest() { holder.Kill(); }
};

// Under Wine on a busy machine CreateProcessW of sorvin.exe now and then fails with
// ERROR_INTERNAL_ERROR right after the holder started, before any code of the program runs; such a
// start is made again. A start that ran and then failed is reported as it is.
testing::AssertionResult StartSorvin(Sorvin& sorvin, size_t cards, Duration timeout = 20s) {
    testing::AssertionResult result = sorvin.Start(L"", cards, timeout);
    for (int retry = 0; !result && sorvin.Id() == 0 && retry < 3; ++retry) {
        result = sorvin.Start(L"", cards, timeout);
    }
    return result;
}

std::string ReadText(const std::wstring& path) {
    return ReadFileBytes(path).value_or("<missing>");
}

std::string Shown(const std::vector<std::wstring>& names) {
    std::string text;
    for (const std::wstring& name : names) {
        text += std::string(name.begin(), name.end()) + " ";
    }
    return text;
}
} // namespace

TEST(SettingsHeld, FileHeldForAMomentAtStartIsReadOnceFree) {
    // Without any sharing, and with only delete sharing (the file could be moved, but must not be).
    for (const wchar_t* sharing : {L"none", L"delete"}) {
        SCOPED_TRACE(testing::Message() << "sharing " << sharing);
        TempDir temp;
        const std::wstring path = temp.File(L"settings.json");
        Process holder;
        const EndsWithTheTest end{holder};
        ASSERT_TRUE(SeedAndHold(path, holder, sharing, 3000));
        Sorvin sorvin(temp.path());
        ASSERT_TRUE(StartSorvin(sorvin, 2, 30s));
        EXPECT_TRUE(DialogsOf(sorvin.Id()).empty());
        EXPECT_TRUE(holder.WaitForExit(10s));
        EXPECT_EQ(FileNames(temp.path()),
                  (std::vector<std::wstring>{L"settings.json", L"settings.wpf-backup.json"}))
            << Shown(FileNames(temp.path()));
        EXPECT_EQ(ReadText(path), kTwoCards);
        ASSERT_TRUE(sorvin.Exit());
        // Read, so saved again: both cards in the program's own layout.
        const std::string saved = ReadText(path);
        EXPECT_NE(saved.find("\"autoUpdate\": false"), std::string::npos) << saved;
        EXPECT_NE(saved.find("\"windowId\": \"first\""), std::string::npos) << saved;
        EXPECT_NE(saved.find("\"windowId\": \"second\""), std::string::npos) << saved;
    }
}

TEST(SettingsHeld, FileHeldThroughTheStartIsNeverReplacedWhileHeldAndReadOnceFree) {
    for (const wchar_t* sharing : {L"none", L"delete"}) {
        SCOPED_TRACE(testing::Message() << "sharing " << sharing);
        TempDir temp;
        const std::wstring path = temp.File(L"settings.json");
        Process holder;
        const EndsWithTheTest end{holder};
        ASSERT_TRUE(SeedAndHold(path, holder, sharing, 120000));
        Sorvin sorvin(temp.path());
        const DWORD began = GetTickCount();
        ASSERT_TRUE(StartSorvin(sorvin, 0));
        const HWND box = WaitForMessageBox(sorvin.Id(), kCannotReadText, 30s);
        ASSERT_NE(box, nullptr);
        // The read was tried for at least five seconds before giving up.
        EXPECT_GE(GetTickCount() - began, 5000u);
        EXPECT_EQ(WindowText(box), L"Sorvin");
        // Nothing was moved aside or written while the user reads the box.
        EXPECT_EQ(FileNames(temp.path()), std::vector<std::wstring>{L"settings.json"});
        ClickButton(box, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 1; }, 20s));

        // A change of the run while the file is still held is kept in memory, never written over it.
        // (The held file cannot be read from here either: its stamp tells whether it was written.)
        const FileStamp before = StampOf(path);
        const HWND card = sorvin.Cards().front();
        SetWindowPos(card, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        PumpMessagesFor(1500ms);
        EXPECT_TRUE(StampOf(path) == before);
        EXPECT_EQ(before.size, kTwoCards.size());
        EXPECT_EQ(FileNames(temp.path()), std::vector<std::wstring>{L"settings.json"});

        // The other program lets go: the file's cards come up, and the card the user moved stays beside them.
        holder.Kill();
        EXPECT_TRUE(WaitUntil([&] { return sorvin.Cards().size() == 3; }, 30s)) << sorvin.Cards().size();
        EXPECT_TRUE(DialogsOf(sorvin.Id()).empty()) << "told more than once";
        ASSERT_TRUE(sorvin.Exit());
        const std::string saved = ReadText(path);
        EXPECT_NE(saved.find("\"autoUpdate\": false"), std::string::npos) << saved;
        EXPECT_NE(saved.find("\"windowId\": \"first\""), std::string::npos) << saved;
        EXPECT_NE(saved.find("\"windowId\": \"second\""), std::string::npos) << saved;
        EXPECT_NE(saved.find("\"left\": 30,"), std::string::npos) << saved;
        EXPECT_EQ(ReadText(temp.File(L"settings.wpf-backup.json")), kTwoCards);
    }
}

// A background write that meets the held file while the end-of-session save waits for it: its older
// snapshot is never tried again afterwards, so the file keeps the memo that save wrote. A long title
// makes every write take a while, and the memo's edit and the query are posted as one of the tries
// begins, so that the save comes while it is under way.
TEST(SettingsHeld, OlderSnapshotNeverLandsAfterTheEndOfSessionSave) {
    TempDir temp;
    SeedCard seed;
    seed.text = true;
    while (seed.title.size() < 6000000) {
        seed.title += "a title long enough that every write of the file takes a while, ";
    }
    ASSERT_TRUE(WriteSeedSettings(temp.path() + L"\\settings.json", {seed}));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(StartSorvin(sorvin, 1, 60s));
    const text_e2e::TextCard card = text_e2e::FindTextCard(sorvin);
    ASSERT_NE(card.memo, nullptr);
    const HWND app = sorvin.AppWindow();
    const std::wstring path = sorvin.SettingsPath();
    const std::wstring temporary = path + L".tmp";
    const auto saved = [&] { return text_e2e::SavedText(path).value_or(L"(none)"); };

    Process holder;
    const EndsWithTheTest end{holder};
    ASSERT_TRUE(Hold(holder, path, L"none", 120000));
    Send(card.memo, WM_CHAR, L'a', 1);
    // The background save meets the held file and tries again, writing its temporary file anew each time.
    ASSERT_TRUE(WaitUntil([&] { return FileExists(temporary); }, 10s));
    const FileStamp first = StampOf(temporary);
    ASSERT_TRUE(WaitUntil([&] { return !(StampOf(temporary) == first); }, 10s, 1ms));
    ASSERT_TRUE(PostMessageW(card.memo, WM_CHAR, L'b', 1));
    ASSERT_TRUE(PostMessageW(app, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    // The end-of-session save writes its own temporary file once the write under way has ended, and
    // tries to put it in place for about a second: the holder lets go meanwhile.
    const FileStamp retry = StampOf(temporary);
    WaitUntil([&] { return !(StampOf(temporary) == retry); }, 5s, 1ms);
    holder.Kill();
    ASSERT_TRUE(Send(app, WM_NULL, 0, 0, 30000)) << "the query was not answered";
    if (saved() != L"ab") {
        // The machine was too slow for the second: the file is free now, and the next query writes it.
        ASSERT_EQ(Send(app, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, 30000), std::optional<LRESULT>(TRUE));
    }
    ASSERT_EQ(saved(), L"ab");
    // A snapshot that met the held file is tried again within 5 s at the latest.
    EXPECT_FALSE(WaitUntil([&] { return saved() != L"ab"; }, 7s))
        << "an older snapshot replaced the file: " << ::testing::PrintToString(saved());
}

TEST(SettingsHeld, FileHeldEightSecondsBringsItsCardsUpInPlaceOfTheUntouchedCard) {
    auto titlesOf = [](Sorvin& sorvin) {
        std::vector<std::wstring> shown;
        for (HWND card : sorvin.Cards()) {
            shown.push_back(WindowText(card));
        }
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    const std::vector<std::wstring> fileCards{L"Sorvin - One", L"Sorvin - Two"};
    bool judged = false;
    for (int attempt = 0; attempt < 3 && !judged; ++attempt) {
        SCOPED_TRACE(testing::Message() << "attempt " << attempt);
        TempDir temp;
        const std::wstring path = temp.File(L"settings.json");
        Process holder;
        const EndsWithTheTest end{holder};
        ASSERT_TRUE(SeedAndHold(path, holder, L"none", 8000));
        Sorvin sorvin(temp.path());
        ASSERT_TRUE(StartSorvin(sorvin, 0));
        HWND box = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] {
                box = WaitForMessageBox(sorvin.Id(), kCannotReadText, 0ms);
                return box != nullptr || titlesOf(sorvin) == fileCards;
            },
            30s));
        if (box == nullptr) {
            // This machine was so slow to start the program that the hold ended within its five seconds of
            // waiting: nothing to judge, try again.
            ASSERT_TRUE(sorvin.Exit());
            continue;
        }
        judged = true;
        ClickButton(box, IDOK);
        // The default card, then the file's two in its place once the holder has let go.
        EXPECT_TRUE(WaitUntil([&] { return titlesOf(sorvin) == fileCards; }, 30s)) << Shown(titlesOf(sorvin));
        EXPECT_TRUE(holder.WaitForExit(10s));
        // Saving is on again: a move lands, and nothing of the stand-in card is written.
        const HWND one = FindWindowW(L"SorvinCardWindow", L"Sorvin - One");
        ASSERT_NE(one, nullptr);
        SetWindowPos(one, nullptr, 70, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(
            WaitUntil([&] { return ReadText(path).find("\"left\": 70,") != std::string::npos; }, 20s));
        ASSERT_TRUE(sorvin.Exit());
        const std::string saved = ReadText(path);
        size_t records = 0;
        for (size_t at = saved.find("\"windowId\""); at != std::string::npos;
             at = saved.find("\"windowId\"", at + 1)) {
            ++records;
        }
        EXPECT_EQ(records, 2u) << saved;
        EXPECT_NE(saved.find("\"windowId\": \"first\""), std::string::npos) << saved;
        EXPECT_NE(saved.find("\"windowId\": \"second\""), std::string::npos) << saved;
        EXPECT_EQ(ReadText(temp.File(L"settings.wpf-backup.json")), kTwoCards);
    }
    EXPECT_TRUE(judged) << "every start outlasted the hold";
}
