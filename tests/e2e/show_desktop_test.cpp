// Pinned cards through Show Desktop, with a stand-in for the desktop's window (no Explorer runs under
// Wine): the stand-in minimises what has a minimise box and comes forward, as Show Desktop does.
#include "e2e.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace e2e;

namespace {
constexpr UINT kShowDesktop = WM_APP;

// Waits while this thread's own windows are served (the stand-in minimises one of them).
bool PumpUntil(const std::function<bool()>& condition, Duration timeout = 10s) {
    return WaitUntil(
        [&] {
            PumpMessagesFor(5ms);
            return condition();
        },
        timeout);
}

// Brings one of this test's windows forward, with the event Windows raises for it (Wine 8 raises none).
bool ComeForward(HWND window) {
    if (!BringToFront(window)) {
        return false;
    }
    NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
    return true;
}

bool HasMinimizeBox(HWND window) {
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_MINIMIZEBOX) != 0;
}

// Whether this platform tells an out-of-context hook when another program takes the foreground.
std::atomic<int> foregroundEvents{0};
void CALLBACK CountForeground(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
    ++foregroundEvents;
}

class ShowDesktop : public ::testing::TestWithParam<const wchar_t*> {};
} // namespace

TEST_P(ShowDesktop, PinnedCardsStayAboveTheDesktopAndSinkBehindTheNextWindow) {
    const std::wstring desktopClass = GetParam();
    TempDir temp;
    SeedCard loose;
    loose.title = "loose";
    loose.left = 80;
    SeedCard pinnedSeed;
    pinnedSeed.title = "pinned";
    pinnedSeed.left = 600;
    pinnedSeed.pinned = true;
    ASSERT_TRUE(WriteSeedSettings(temp.File(L"settings.json"), {loose, pinnedSeed}));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start(L"", 2));
    HWND unpinned = nullptr;
    HWND pinned = nullptr;
    for (HWND card : sorvin.Cards()) {
        (WindowRectOf(card).left < 400 ? unpinned : pinned) = card;
    }
    ASSERT_NE(unpinned, nullptr);
    ASSERT_NE(pinned, nullptr);
    EXPECT_FALSE(HasMinimizeBox(pinned)) << "Show Desktop would minimise it";
    EXPECT_TRUE(HasMinimizeBox(unpinned));

    // A normal window of another program in front.
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 900,
                                       700, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(ComeForward(other));
    ASSERT_TRUE(PumpUntil([&] { return IsAboveInZOrder(other, pinned); }));

    Process shell;
    ASSERT_TRUE(shell.Start(ExeDirectory() + L"\\desktop_shell.exe", desktopClass, {}));
    HWND desktop = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        const auto found = TopLevelWindows(shell.Id(), desktopClass.c_str(), true);
        desktop = found.empty() ? nullptr : found.front();
        return desktop != nullptr;
    }));
    const HWINEVENTHOOK probe = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                                CountForeground, 0, 0, WINEVENT_OUTOFCONTEXT);
    foregroundEvents = 0;
    ASSERT_TRUE(PostMessageW(desktop, kShowDesktop, 0, 0));
    ASSERT_TRUE(PumpUntil([&] {
        return GetForegroundWindow() == desktop && IsIconic(other) && IsIconic(unpinned);
    })) << "the stand-in did not show the desktop";
    // Show Desktop minimises what it can: never the pinned card.
    EXPECT_TRUE(IsWindowVisible(pinned));
    EXPECT_FALSE(IsIconic(pinned));
    PumpUntil([&] { return foregroundEvents > 0; }, 2s);
    if (probe != nullptr) {
        UnhookWinEvent(probe);
    }
    if (foregroundEvents == 0) {
        PostMessageW(desktop, WM_CLOSE, 0, 0);
        shell.WaitForExit(10s);
        DestroyWindow(other);
        GTEST_SKIP() << "no EVENT_SYSTEM_FOREGROUND reached an out-of-context hook, not even the one the "
                        "stand-in raises, so no card can notice the desktop here";
    }
    EXPECT_TRUE(PumpUntil([&] { return IsAboveInZOrder(pinned, desktop); }))
        << "the pinned card stays behind the desktop";
    EXPECT_FALSE(IsIconic(pinned));
    // A click on the pinned card activates it and leaves it above the desktop.
    const RECT p = WindowRectOf(pinned);
    MouseClick(p.left + 200, p.top + 200);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == pinned; }));
    EXPECT_TRUE(IsAboveInZOrder(pinned, desktop));

    // Another window comes forward: the pinned card sinks behind it, and behind the desktop again.
    ShowWindow(other, SW_RESTORE);
    ASSERT_TRUE(ComeForward(other));
    EXPECT_TRUE(PumpUntil([&] { return IsAboveInZOrder(other, pinned) && IsAboveInZOrder(desktop, pinned); }))
        << "other above the pinned card: " << IsAboveInZOrder(other, pinned)
        << ", desktop above it: " << IsAboveInZOrder(desktop, pinned);
    EXPECT_FALSE(IsIconic(pinned));

    PostMessageW(desktop, WM_CLOSE, 0, 0);
    EXPECT_TRUE(shell.WaitForExit(10s));
    DestroyWindow(other);
}

// Windows 10 and 11 before 24H2 keep the icons in a WorkerW once the desktop has been shown;
// Windows 11 24H2 keeps them in Progman itself.
INSTANTIATE_TEST_SUITE_P(DesktopWindows, ShowDesktop, ::testing::Values(L"WorkerW", L"Progman"),
                         [](const ::testing::TestParamInfo<const wchar_t*>& info) {
                             return std::string(info.param[0] == L'W' ? "WorkerW" : "Progman");
                         });
