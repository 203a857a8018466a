// The process as a whole: one instance per session, hand-over through a second start, exit.
#include "draw/Handles.h"
#include "e2e.h"

#include <gtest/gtest.h>

using namespace e2e;

TEST(Lifecycle, FirstStartWithExitEndsAtOnceAndCreatesNothing) {
    TempDir temp;
    const std::wstring dataDir = temp.File(L"data");
    Sorvin sorvin(dataDir);
    Process first;
    Environment env;
    env.set.emplace_back(L"SORVIN_DATA_DIR", dataDir);
    ASSERT_TRUE(WaitForNoTestInstance()) << "an earlier test instance still runs";
    ASSERT_TRUE(first.Start(SorvinExePath(), L"--exit-app", env));
    ASSERT_TRUE(first.WaitForExit(10s));
    EXPECT_EQ(first.ExitCode(), 0u);
    EXPECT_FALSE(FileExists(dataDir));
}

TEST(Lifecycle, SecondStartWithExitEndsTheFirstInstance) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    EXPECT_EQ(sorvin.Cards().size(), 1u);
    EXPECT_EQ(sorvin.RunSecond(L"  --EXIT-APP "), 0);
    ASSERT_TRUE(sorvin.WaitForExit(15s));
    EXPECT_EQ(sorvin.process().ExitCode(), 0u);
}

namespace {
// Asks the running instance to exit and waits until its exit save has rewritten the seeded file:
// from then on the instance is on its way out, though its process may live on for seconds.
void ExitAndWaitForTheExitSave(Sorvin& first, const std::string& seeded) {
    ASSERT_EQ(first.RunSecond(L"--exit-app"), 0);
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(first.SettingsPath()) != seeded; }, 20s));
}

// Starts a plain instance on the same data folder at once, without the harness's wait for the
// earlier instance, and expects it to end up running with its card.
void ExpectAPlainStartToRun(Sorvin& next, Sorvin& first) {
    ASSERT_TRUE(next.process().Start(SorvinExePath(), L"", next.environment()));
    EXPECT_TRUE(WaitUntil([&] { return !next.Cards().empty(); }, 40s))
        << "the start met the exiting instance and no Sorvin runs now (exit code "
        << next.process().ExitCode() << ")";
    EXPECT_TRUE(first.WaitForExit(30s));
    EXPECT_TRUE(next.process().Running());
}
} // namespace

TEST(Lifecycle, PlainStartRightAfterAnExitEndsWithARunningInstance) {
    TempDir temp;
    ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"), {SeedCard{}}));
    const std::string seeded = *ReadFileBytes(temp.File(L"settings.json"));
    Sorvin first(temp.path());
    ASSERT_TRUE(first.Start());
    ExitAndWaitForTheExitSave(first, seeded);
    Sorvin next(temp.path());
    ExpectAPlainStartToRun(next, first);
}

TEST(Lifecycle, PlainStartThatMeetsTheMutexOfAnExitingInstanceWaitsForItAndRuns) {
    TempDir temp;
    ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"), {SeedCard{}}));
    const std::string seeded = *ReadFileBytes(temp.File(L"settings.json"));
    Sorvin first(temp.path());
    ASSERT_TRUE(first.Start());
    // A handle kept open here keeps the mutex in existence after the exiting instance let go of
    // it, as a process that lingers after its exit save does: every later start meets it.
    const KernelHandle lingering(OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\SorvinSingleInstanceMutex_test"));
    ASSERT_TRUE(lingering);
    ExitAndWaitForTheExitSave(first, seeded);
    Sorvin next(temp.path());
    ExpectAPlainStartToRun(next, first);
}

TEST(Lifecycle, RepeatedExitRequestsEndTheInstanceOnce) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    // Two requests before the first is served: the auto-reset event serves them once.
    Process a;
    Process b;
    Environment env = sorvin.environment();
    ASSERT_TRUE(a.Start(SorvinExePath(), L"--exit-app", env));
    ASSERT_TRUE(b.Start(SorvinExePath(), L"--exit-app", env));
    EXPECT_TRUE(a.WaitForExit(15s));
    EXPECT_TRUE(b.WaitForExit(15s));
    ASSERT_TRUE(sorvin.WaitForExit(15s));
    EXPECT_EQ(sorvin.process().ExitCode(), 0u);
}

TEST(Lifecycle, SecondStartShowsNoWindowAndReturnsZero) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    Process second;
    ASSERT_TRUE(second.Start(SorvinExePath(), L"", sorvin.environment()));
    ASSERT_TRUE(second.WaitForExit(15s));
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_TRUE(TopLevelWindows(second.Id(), nullptr, false).empty());
    EXPECT_TRUE(sorvin.process().Running());
}

TEST(Lifecycle, ActivationBringsTheFirstVisibleCardForward) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    // Something else in front, then a plain second start.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(BringToFront(other));
    ASSERT_EQ(sorvin.RunSecond(L""), 0);
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == card; }, 10s));
    DestroyWindow(other);
}

TEST(Lifecycle, ActivationRestoresTheFirstMinimisedCard) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND card = sorvin.Cards().front();
    ShowWindowAsync(card, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(card) != FALSE; }));
    ASSERT_EQ(sorvin.RunSecond(L"--anything"), 0);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(card) == FALSE && IsWindowVisible(card); }));
}

TEST(Lifecycle, NormalAndTestInstanceRunSideBySide) {
    TempDir temp;
    Sorvin test(temp.path());
    ASSERT_TRUE(test.Start());
    // A normal instance: no SORVIN_DATA_DIR. Its data lives under the prefix's local application data.
    Environment normalEnv;
    normalEnv.set.emplace_back(L"SORVIN_DATA_DIR", L"");
    Process normal;
    ASSERT_TRUE(normal.Start(SorvinExePath(), L"", normalEnv));
    EXPECT_TRUE(
        WaitUntil([&] { return !TopLevelWindows(normal.Id(), L"SorvinCardWindow", true).empty(); }, 20s));
    EXPECT_TRUE(test.process().Running());
    EXPECT_TRUE(normal.Running());
    // Each exit request reaches only its own instance.
    Process exitNormal;
    ASSERT_TRUE(exitNormal.Start(SorvinExePath(), L"--exit-app", normalEnv));
    EXPECT_TRUE(normal.WaitForExit(15s));
    EXPECT_TRUE(test.process().Running());
}

TEST(Lifecycle, ActivationLeavesAPinnedCardBelowOtherWindows) {
    TempDir temp;
    WriteFileBytes(temp.File(L"settings.json"),
                   R"({"windows": [{"windowId": "a", "chromePinned": true, "left": 100, "top": 100},
                                   {"windowId": "b", "left": 900, "top": 100}]})");
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start(L"", 2));
    HWND pinned = nullptr;
    for (HWND card : sorvin.Cards()) {
        if (WindowRectOf(card).left == 100) {
            pinned = card;
        }
    }
    ASSERT_NE(pinned, nullptr);
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 50, 50, 300, 300,
                                       nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(BringToFront(other));
    ASSERT_TRUE(WaitUntil([&] { return IsAboveInZOrder(other, pinned); }, 5s));
    // The pinned card is the first visible card, so activation picks it and only pushes it down.
    ASSERT_EQ(sorvin.RunSecond(L""), 0);
    PumpMessagesFor(300ms);
    EXPECT_TRUE(IsAboveInZOrder(other, pinned));
    EXPECT_NE(GetForegroundWindow(), pinned);
    DestroyWindow(other);
}

TEST(Lifecycle, CloseRequestsLikeTaskkillsLeaveTheApplicationWindowInPlace) {
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const HWND app = sorvin.AppWindow();
    ASSERT_NE(app, nullptr);
    // taskkill without /F posts WM_CLOSE to the top-level windows of the process; sent here, so
    // that each has been handled when the call returns.
    for (HWND window : sorvin.Windows(nullptr, false)) {
        EXPECT_TRUE(Send(window, WM_CLOSE).has_value());
    }
    EXPECT_TRUE(IsWindow(app));
    EXPECT_TRUE(TrayIconExists(app, 1));
    EXPECT_EQ(Send(app, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_TRUE(sorvin.process().Running());
    EXPECT_TRUE(sorvin.Exit());
}

namespace {
// True while another process holds the lock that starts take turns at to hand over a request.
bool HandOverLockHeldElsewhere() {
    const KernelHandle lock(OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\SorvinRequestLock_test"));
    if (!lock) {
        return false;
    }
    const DWORD result = WaitForSingleObject(lock.get(), 0);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
        ReleaseMutex(lock.get());
        return false;
    }
    return result == WAIT_TIMEOUT;
}
} // namespace

TEST(Lifecycle, PlainStartTogetherWithAnExitEndsWithARunningInstance) {
    for (int trial = 0; trial < 3; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        TempDir temp;
        ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"), {SeedCard{}}));
        Sorvin first(temp.path());
        ASSERT_TRUE(first.Start());
        const HWND app = first.AppWindow();
        ASSERT_NE(app, nullptr);
        const KernelHandle ui(
            OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(app, nullptr)));
        ASSERT_TRUE(ui);
        // With the instance's UI thread held, both requests reach it before it serves either: the
        // same instant, made wide enough to be met every time.
        ASSERT_NE(SuspendThread(ui.get()), static_cast<DWORD>(-1));
        Process exit;
        ASSERT_TRUE(exit.Start(SorvinExePath(), L"--exit-app", first.environment()));
        EXPECT_TRUE(exit.WaitForExit(20s));
        Sorvin next(temp.path());
        ASSERT_TRUE(next.process().Start(SorvinExePath(), L"", next.environment()));
        // Once the plain start waits in its turn at the hand-over, its request is on its way.
        WaitUntil([&] { return HandOverLockHeldElsewhere() || !next.process().Running(); }, 20s);
        ResumeThread(ui.get());
        EXPECT_TRUE(first.WaitForExit(30s));
        EXPECT_TRUE(WaitUntil([&] { return !next.Cards().empty(); }, 40s))
            << "the start met the exiting instance and no Sorvin runs now (exit code "
            << next.process().ExitCode() << ")";
        EXPECT_TRUE(next.process().Running());
    }
}
