// Requests of later starts and the end of the session while a modal loop runs: the card settings
// dialog, the window list's delete question or a card's menu. Each is served from inside that loop.
#include "card_layout.h"
#include "dialogs_e2e.h"
#include "text_card_e2e.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>

using namespace e2e;
using namespace text_e2e;

namespace {
using Clock = std::chrono::steady_clock;

// What stays open while the request comes; true once it shows.
struct ModalCase {
    const char* name;
    std::function<bool(Sorvin&, const TextCard&)> open;
};

bool OpenNothing(Sorvin&, const TextCard&) {
    return true;
}

bool OpenSettingsDialog(Sorvin& sorvin, const TextCard& card) {
    return dialogs_e2e::OpenSettings(sorvin, card.card) != nullptr;
}

bool OpenDeleteQuestion(Sorvin& sorvin, const TextCard&) {
    const HWND list = dialogs_e2e::OpenWindowList(sorvin);
    if (list == nullptr || Send(dialogs_e2e::ListOf(list), LB_SETCURSEL, 0) != 0) {
        return false;
    }
    dialogs_e2e::ClickButton(list, IDC_WINDOWLIST_DELETE);
    return WaitForMessageBoxStartingWith(sorvin.Id(), L"「Memo」を削除しますか") != nullptr;
}

bool OpenAddMenu(Sorvin& sorvin, const TextCard& card) {
    BringToFront(card.card);
    ClickAt(CenterOf(CardButtonRect(card.card, 0)));
    return WaitForMenu(sorvin.Id()) != nullptr;
}

const ModalCase kCases[] = {
    {"nothing", OpenNothing},
    {"the settings dialog", OpenSettingsDialog},
    {"the delete question", OpenDeleteQuestion},
    {"a card menu", OpenAddMenu},
};

// Types into the memo, which leaves the text waiting for its timers.
bool TypePending(const TextCard& card, const std::wstring& typed) {
    if (!FocusMemo(card)) {
        return false;
    }
    TypeText(typed);
    return WaitUntil([&] { return MemoText(card.memo) == typed; });
}
} // namespace

TEST(ModalRequests, ExitRequestEndsTheInstanceWithTheMemoSavedWhateverIsOpen) {
    double baselineMs = 0;
    for (const ModalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TextCardSession session;
        ASSERT_TRUE(session.Start(L""));
        const std::wstring typed = L"typed before " + Utf8ToWide(c.name);
        ASSERT_TRUE(TypePending(session.card, typed));
        ASSERT_TRUE(c.open(session.sorvin, session.card)) << "it did not open";

        const auto asked = Clock::now();
        ASSERT_EQ(session.sorvin.RunSecond(L"--exit-app"), 0);
        const auto handed = Clock::now();
        // Without the request served inside the modal loop the instance waits for the loop to end,
        // which nothing here ever does.
        ASSERT_TRUE(session.sorvin.WaitForExit(20s)) << "the exit request was not served";
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        EXPECT_EQ(session.sorvin.process().ExitCode(), 0u);
        EXPECT_EQ(SavedText(session.sorvin.SettingsPath()), typed);
        if (baselineMs == 0) {
            baselineMs = ms;
        }
        const double startMs = std::chrono::duration<double, std::milli>(handed - asked).count();
        std::printf(
            "[ figure   ] exit request to the end of the process with %s open: %.0f ms (the request's "
            "own start %.0f ms); with nothing open: %.0f ms (ratio %.2f)\n",
            c.name, ms, startMs, baselineMs, ms / baselineMs);
        std::fflush(stdout);
    }
}

TEST(ModalRequests, WindowListAndActivationRequestsAreServedWhileTheSettingsDialogIsOpen) {
    TextCardSession session;
    ASSERT_TRUE(session.Start(L""));
    ASSERT_NE(dialogs_e2e::OpenSettings(session.sorvin, session.card.card), nullptr);
    // The start's answer comes only once the request was served, so the list is there when it ends.
    ASSERT_EQ(session.sorvin.RunSecond(L"--show-windows"), 0);
    EXPECT_NE(WaitForWindow(session.sorvin.Id(), L"#32770", dialogs_e2e::kWindowListTitle, 0ms), nullptr)
        << "the window list request was not served";
    EXPECT_EQ(session.sorvin.RunSecond(L""), 0);
    EXPECT_TRUE(session.sorvin.process().Running());
}

TEST(ModalRequests, EndOfTheSessionWritesThePendingMemoWhileTheSettingsDialogIsOpen) {
    TextCardSession session;
    ASSERT_TRUE(session.Start(L""));
    ASSERT_TRUE(TypePending(session.card, L"before logoff"));
    const HWND dialog = dialogs_e2e::OpenSettings(session.sorvin, session.card.card);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Send(session.sorvin.AppWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_EQ(SavedText(session.sorvin.SettingsPath()), L"before logoff");
    EXPECT_EQ(Send(session.sorvin.AppWindow(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);
    EXPECT_TRUE(IsWindow(dialog));
}
