// Many cards: requests are served while the cards are still being made, and the exit ends the
// process right after its save, however many windows are open.
#include "dialogs_e2e.h"
#include "e2e.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace e2e;

namespace {
using Clock = std::chrono::steady_clock;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Counts the quoted key as plain text instead of parsing the JSON, one hit per card record. A file
// that could not be read counts as 0, so a comparison with the expected number fails instead of
// crashing.
size_t RecordsIn(const std::optional<std::string>& text) {
    size_t count = 0;
    for (size_t at = text ? text->find("\"windowId\"") : std::string::npos; at != std::string::npos;
         at = text->find("\"windowId\"", at + 1)) {
        ++count;
    }
    return count;
}

// Asks for the exit; the moment the exit save lands and the moment the process has ended.
struct ExitTimes {
    // Both times are milliseconds from the same moment, just before the request process starts; -1
    // means the event was not seen.
    double saveMs = -1;
    double endMs = -1;
};
// Needs a running instance. The settings file's stamp is taken before the request starts, so even
// an immediate save shows as a change. If the request cannot start, both times stay -1.
ExitTimes ExitAndTime(Sorvin& sorvin, Duration timeout) {
    ExitTimes times;
    const FileStamp before = StampOf(sorvin.SettingsPath());
    const auto asked = Clock::now();
    Process request;
    if (!request.Start(SorvinExePath(), L"--exit-app", sorvin.environment())) {
        return times;
    }
    WaitUntil(
        [&] {
            // Only the first change of the stamp is timed; later writes leave the value alone. The
            // times are no finer than the 5 ms poll.
            if (times.saveMs < 0 && !(StampOf(sorvin.SettingsPath()) == before)) {
                times.saveMs = MillisecondsBetween(asked, Clock::now());
            }
            return !sorvin.process().Running();
        },
        timeout, 5ms);
    // The wait also ends on its timeout, so the process is looked at again: endMs stays -1 if it
    // still runs.
    if (!sorvin.process().Running()) {
        times.endMs = MillisecondsBetween(asked, Clock::now());
    }
    request.WaitForExit(timeout);
    return times;
}
} // namespace

TEST(ManyCards, RequestsAreServedWhileAHundredThousandCardsAreBeingMade) {
    constexpr size_t kCards = 100000;
    TempDir temp;
    ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"), std::vector<SeedCard>(kCards)));
    Sorvin sorvin(temp.path());
    const auto started = Clock::now();
    // Waits for one card only, so that the requests below arrive while the rest are still being
    // made.
    ASSERT_TRUE(sorvin.Start(L"", 1, 120s));
    const double firstCardMs = MillisecondsBetween(started, Clock::now());

    // The answer comes once the list shows; without steps it would come after every card exists.
    const auto asked = Clock::now();
    ASSERT_EQ(sorvin.RunSecond(L"--show-windows", 60s), 0);
    EXPECT_NE(dialogs_e2e::WaitForWindowList(sorvin), nullptr) << "the window list request was not served";
    const double listMs = MillisecondsBetween(asked, Clock::now());
    const size_t made = sorvin.Cards(false).size();
    // The time runs from before the launch, so starting up counts too: 400 cards after 8000 ms
    // give 400 / 8 = 50 per second.
    const double madePerSecond = made / (MillisecondsBetween(started, Clock::now()) / 1000);

    const ExitTimes exit = ExitAndTime(sorvin, 120s);
    ASSERT_GE(exit.endMs, 0) << "the exit request was not served";
    EXPECT_LT(made, kCards) << "every card was made before the requests; nothing here tests the steps";
    EXPECT_EQ(RecordsIn(ReadFileBytes(sorvin.SettingsPath())), kCards) << "cards not yet made were lost";
    std::printf(
        "[ figure   ] %zu cards: first card after %.0f ms, window list request served in %.0f ms "
        "with %zu cards made (%.1f per second), exit request served in %.0f ms (save after %.0f ms)\n",
        kCards, firstCardMs, listMs, made, madePerSecond, exit.endMs, exit.saveMs);
    std::fflush(stdout);
}

TEST(ManyCards, ExitWithFiveHundredCardsEndsTheProcessRightAfterItsSave) {
    // Baseline of the same run: the exit of an instance with one card.
    ExitTimes one;
    {
        // The inner scope ends this instance and its folder before the second one starts, as test
        // instances share one mutex name.
        TempDir temp;
        ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"), {SeedCard{}}));
        Sorvin sorvin(temp.path());
        ASSERT_TRUE(sorvin.Start());
        one = ExitAndTime(sorvin, 60s);
        ASSERT_GE(one.endMs, 0);
    }
    constexpr size_t kCards = 500;
    TempDir temp;
    ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"), std::vector<SeedCard>(kCards)));
    Sorvin sorvin(temp.path());
    // Here all the cards must exist before the exit is asked for, since the cost of ending with
    // many open windows is what gets measured.
    ASSERT_TRUE(sorvin.Start(L"", kCards, 300s));
    const ExitTimes many = ExitAndTime(sorvin, 120s);
    // Destroying the windows one by one took minutes here.
    ASSERT_GE(many.endMs, 0) << "the process did not end";
    // The subtraction below needs a real save time; a -1 would add a millisecond instead of
    // failing.
    ASSERT_GE(many.saveMs, 0) << "the exit did not save";
    EXPECT_EQ(RecordsIn(ReadFileBytes(sorvin.SettingsPath())), kCards);
    const double manyAfterSave = many.endMs - many.saveMs;
    // Without a seen save the whole time since the request counts: an end at 120 ms gives 40 after
    // a save at 80, but 120 when saveMs is -1.
    const double oneAfterSave = one.endMs - (one.saveMs < 0 ? 0 : one.saveMs);
    // The figures are printed, not asserted; the ratio shows as 0 when the baseline is not above
    // zero.
    std::printf("[ figure   ] exit with %zu cards: process ended %.0f ms after its save (%.0f ms after the "
                "request); with one card: %.0f ms after its save (ratio %.2f)\n",
                kCards, manyAfterSave, many.endMs, oneAfterSave,
                oneAfterSave > 0 ? manyAfterSave / oneAfterSave : 0.0);
    std::fflush(stdout);
}
