// A request event whose name another program already gave to another kind of object: the instance
// runs without that one request, stays idle and still serves the others.
#include "dialogs_e2e.h"
#include "draw/Handles.h"
#include "e2e.h"

#include <gtest/gtest.h>

#include <string>

using namespace e2e;

namespace {
// Kernel and user time the process has used so far, in milliseconds (0 when it cannot be read).
ULONGLONG CpuMilliseconds(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return 0;
    }
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) / 10000;
}

struct SquattedCase {
    const wchar_t* eventName;
    // A request that goes through another event and must still be served.
    const wchar_t* otherRequest;
};

class RequestEvents : public testing::TestWithParam<SquattedCase> {};

std::string CaseName(const testing::TestParamInfo<SquattedCase>& info) {
    const char* const names[] = {"Activate", "ShowPicker", "Exit"};
    return names[info.index];
}
} // namespace

TEST_P(RequestEvents, ANameHeldByAnotherObjectLeavesTheLoopIdleAndTheOtherRequestsServed) {
    const SquattedCase& c = GetParam();
    ASSERT_TRUE(WaitForNoTestInstance());
    const KernelHandle squatter(
        CreateMutexW(nullptr, FALSE, (std::wstring(L"Local\\") + c.eventName).c_str()));
    ASSERT_TRUE(squatter);
    TempDir temp;
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());

    // An idle instance uses next to no processor time; a loop whose every wait fails uses a core.
    // Wine reports no processor time for other processes (a started instance shows 0), so there
    // only the requests below can show a broken wait.
    const ULONGLONG before = CpuMilliseconds(sorvin.process().Handle());
    if (before > 0) {
        PumpMessagesFor(2000ms);
        const ULONGLONG used = CpuMilliseconds(sorvin.process().Handle()) - before;
        EXPECT_LT(used, 500u) << "the instance used " << used << " ms of processor time in 2 s while idle";
    }

    if (std::wstring(c.otherRequest) == L"--exit-app") {
        EXPECT_EQ(sorvin.RunSecond(c.otherRequest), 0);
        EXPECT_TRUE(sorvin.WaitForExit(20s)) << "the exit request was not served";
    } else {
        EXPECT_EQ(sorvin.RunSecond(c.otherRequest), 0);
        EXPECT_NE(dialogs_e2e::WaitForWindowList(sorvin), nullptr)
            << "the window list request was not served";
        // Its exit request cannot reach it, so it ends by force.
        sorvin.process().Kill();
    }
}

INSTANTIATE_TEST_SUITE_P(Squatted, RequestEvents,
                         testing::Values(SquattedCase{L"SorvinActivateEvent_test", L"--exit-app"},
                                         SquattedCase{L"SorvinShowPickerEvent_test", L"--exit-app"},
                                         SquattedCase{L"SorvinExitEvent_test", L"--show-windows"}),
                         CaseName);
