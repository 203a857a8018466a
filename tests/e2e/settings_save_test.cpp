// When settings.json is written: once after a burst of changes, once at an exit that
// follows a change, and never as a file that fails to read back, even when killed.
#include "draw/Handles.h"
#include "e2e.h"
#include "json/Json.h"
#include "settings_e2e.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace e2e;
using namespace settings_e2e;

namespace {
using Clock = std::chrono::steady_clock;

const std::string kOneCard = "{\"windows\": [{\"windowId\": \"mover\", \"left\": 100, \"top\": 100, "
                             "\"width\": 400, \"height\": 300}]}";

void MoveCard(HWND card, int x, int y) {
    SetWindowPos(card, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string MoverAt(int x, int y) {
    Card card;
    card.id = "mover";
    card.left = std::to_string(x);
    card.top = std::to_string(y);
    card.width = "400";
    card.height = "300";
    return Document(true, {card});
}

// Waits for the file's stamp to differ from `from`; the moment it was seen, or none.
std::optional<Clock::time_point> NextWrite(const std::wstring& path, FileStamp& from, Duration timeout) {
    std::optional<Clock::time_point> seen;
    WaitUntil(
        [&] {
            const FileStamp now = StampOf(path);
            if (now == from) {
                return false;
            }
            from = now;
            seen = Clock::now();
            return true;
        },
        timeout, 2ms);
    return seen;
}

long long Milliseconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Moves the card `count` times, `spacing` apart; false when the test itself was held up
// so long between two moves that the program rightly saved in between.
bool MoveInABurst(HWND card, int count, Duration spacing, int& x, Clock::time_point& last) {
    auto previous = Clock::now();
    bool steady = true;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(spacing);
        }
        x += 10;
        MoveCard(card, x, 120);
        const auto now = Clock::now();
        if (i > 0 && now - previous > 300ms) {
            steady = false;
        }
        previous = now;
    }
    last = previous;
    return steady;
}
} // namespace

TEST(SettingsSave, BurstOfMovesWritesOnceAboutFourHundredMillisecondsAfterTheLast) {
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), kOneCard));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const std::wstring path = sorvin.SettingsPath();
    FileStamp stamp = StampOf(path);
    // A start from a file with records writes nothing by itself.
    ASSERT_FALSE(NextWrite(path, stamp, 1s).has_value());

    int x = 100;
    bool judged = false;
    for (int attempt = 0; attempt < 3 && !judged; ++attempt) {
        Clock::time_point last;
        const bool steady = MoveInABurst(card, 6, 100ms, x, last);
        const auto written = NextWrite(path, stamp, 5s);
        ASSERT_TRUE(written.has_value());
        const auto extra = NextWrite(path, stamp, 1s);
        if (!steady) {
            continue; // the burst was broken up by a stall of this machine; try again
        }
        judged = true;
        const long long after = Milliseconds(*written - last);
        EXPECT_GE(after, 300);
        EXPECT_LE(after, 1500);
        EXPECT_FALSE(extra.has_value()) << "a second write followed";
        EXPECT_EQ(ReadFileBytes(path).value_or(""), MoverAt(x, 120));
    }
    EXPECT_TRUE(judged) << "every burst was held up";
    // Nothing is left behind but the files and the rolling backups' folder, which the worker makes right
    // after the first background save has landed.
    EXPECT_TRUE(WaitUntil([&] { return FileExists(temp.File(L"backups")); }));
    EXPECT_EQ(FileNames(temp.path()),
              (std::vector<std::wstring>{L"backups", L"settings.json", L"settings.wpf-backup.json"}));
}

TEST(SettingsSave, ExitWithinTheDelayWritesOnce) {
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), kOneCard));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    const std::wstring path = sorvin.SettingsPath();
    FileStamp stamp = StampOf(path);
    HANDLE exitEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\SorvinExitEvent_test");
    ASSERT_NE(exitEvent, nullptr);

    MoveCard(card, 333, 222);
    SetEvent(exitEvent);
    CloseHandle(exitEvent);
    int writes = 0;
    while (NextWrite(path, stamp, 1s).has_value()) {
        ++writes;
    }
    ASSERT_TRUE(sorvin.WaitForExit(10s));
    while (NextWrite(path, stamp, 100ms).has_value()) {
        ++writes;
    }
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(ReadFileBytes(path).value_or(""), MoverAt(333, 222));
}

TEST(SettingsSave, DeferredSaveHeldUpByAnotherProgramLandsOnceItLetsGo) {
    TempDir temp;
    const std::wstring path = temp.File(L"settings.json");
    ASSERT_TRUE(WriteFileBytes(path, kOneCard));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    // Read without sharing its deletion, as indexers and editors do: no replace succeeds meanwhile.
    KernelHandle reader(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader);
    MoveCard(sorvin.Cards().front(), 240, 120);
    ASSERT_TRUE(WaitUntil([&] { return FileExists(temp.File(L"settings.json.tmp")); }));
    // The reader keeps the file well past any retry a save could make while the window waits.
    PumpMessagesFor(2500ms);
    EXPECT_EQ(ReadFileBytes(path).value_or(""), kOneCard);
    reader.reset();
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(path).value_or("") == MoverAt(240, 120); }, 20s))
        << "the change never reached the file after the reader let go";
    // Nothing is left behind but the files and the rolling backups' folder, which the worker makes right
    // after the first background save has landed.
    EXPECT_TRUE(WaitUntil([&] { return FileExists(temp.File(L"backups")); }));
    EXPECT_EQ(FileNames(temp.path()),
              (std::vector<std::wstring>{L"backups", L"settings.json", L"settings.wpf-backup.json"}));
}

TEST(SettingsSave, KillingTheProcessNeverLeavesAnUnreadableFile) {
    // A large memo makes every write long enough to be hit by a kill.
    const std::string memo(4 << 20, 'm');
    const std::string original = "{\"windows\": [{\"windowId\": \"mover\", \"left\": 100, \"top\": 100, "
                                 "\"textContent\": \"" +
                                 memo + "\"}]}";
    std::mt19937 random(20240607u);
    TempDir temp;
    ASSERT_TRUE(WriteFileBytes(temp.File(L"settings.json"), original));
    const std::wstring path = temp.File(L"settings.json");
    const std::wstring temporary = temp.File(L"settings.json.tmp");
    int writesSeen = 0;
    int killsDuringWrite = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        DeleteFileW(temporary.c_str());
        Sorvin sorvin(temp.path());
        ASSERT_TRUE(sorvin.Start());
        const HWND card = sorvin.Cards().front();
        FileStamp stamp = StampOf(path);
        // A few moves, each saved on its own. Odd rounds kill at a random moment near the
        // last save; even rounds kill the moment a save is seen under way.
        const bool atFirstSight = round % 2 == 0;
        const int moves = std::uniform_int_distribution<int>(1, 3)(random);
        bool killed = false;
        for (int i = 0; i < moves && !killed; ++i) {
            MoveCard(card, i % 2 == 0 ? 140 : 100, 100 + round);
            const bool lastMove = i + 1 == moves;
            const Duration wait(lastMove ? std::uniform_int_distribution<int>(370, 470)(random) : 450);
            const auto until = Clock::now() + (lastMove && atFirstSight ? 2s : wait);
            while (Clock::now() < until) {
                const bool underWay = FileExists(temporary) || !(StampOf(path) == stamp);
                if (!(StampOf(path) == stamp)) {
                    stamp = StampOf(path);
                    ++writesSeen;
                }
                if (lastMove && atFirstSight && underWay) {
                    TerminateProcess(sorvin.process().Handle(), 1);
                    killed = true;
                    ++killsDuringWrite;
                    break;
                }
                std::this_thread::yield();
            }
        }
        ASSERT_TRUE(TerminateProcess(sorvin.process().Handle(), 1) || killed);
        ASSERT_TRUE(sorvin.WaitForExit(10s));

        const std::optional<std::string> text = ReadFileBytes(path);
        ASSERT_TRUE(text.has_value());
        JsonValue document;
        ASSERT_TRUE(ParseJsonDocument(*text, document)) << text->size() << " bytes";
        const JsonValue* windows = FindMember(document, "windows");
        ASSERT_NE(windows, nullptr);
        ASSERT_EQ(windows->elements.size(), 1u);
        EXPECT_EQ(MemberString(windows->elements[0], "textContent"), memo);
    }
    // The stream did produce saves to interrupt, and some kills hit one under way.
    EXPECT_GT(writesSeen, 10);
    EXPECT_GT(killsDuringWrite, 5);
}
