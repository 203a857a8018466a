// The harness itself: test instances share one set of kernel object names, so a start must never
// meet an earlier test's instance that has not fully ended, and a failed start says why.
#include "draw/Handles.h"
#include "e2e.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace e2e;

namespace {
// This process plays the earlier instance: holding a handle keeps the named mutex in existence.
KernelHandle HoldTestInstanceMutex() {
    return KernelHandle(CreateMutexW(nullptr, FALSE, L"Local\\SorvinSingleInstanceMutex_test"));
}
} // namespace

TEST(Harness, StartWaitsUntilAnEarlierInstanceHasLetGoOfTheMutex) {
    ASSERT_TRUE(WaitForNoTestInstance());
    KernelHandle held = HoldTestInstanceMutex();
    ASSERT_TRUE(held);
    ASSERT_TRUE(TestInstanceHoldsTheMutex());
    // The earlier instance ends a moment after the next test has begun its start.
    std::thread ending([&] {
        Sleep(1500);
        held.reset();
    });
    TempDir temp;
    Sorvin sorvin(temp.path());
    const testing::AssertionResult started = sorvin.Start();
    ending.join();
    EXPECT_TRUE(started);
    EXPECT_TRUE(sorvin.process().Running());
}

TEST(Harness, StartThatMeetsAnInstanceThatNeverEndsSaysSo) {
    ASSERT_TRUE(WaitForNoTestInstance());
    const KernelHandle held = HoldTestInstanceMutex();
    ASSERT_TRUE(held);
    TempDir temp;
    Sorvin sorvin(temp.path());
    const testing::AssertionResult started = sorvin.Start(L"", 1, 1s);
    ASSERT_FALSE(started);
    EXPECT_NE(std::string(started.message()).find("still held the single-instance mutex"), std::string::npos)
        << started.message();
    // It gave up before starting anything, rather than starting a second instance.
    EXPECT_EQ(sorvin.Id(), 0u);
}
