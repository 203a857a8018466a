// The end of the Windows logon session: what is still pending is written at once, and the
// program never stands in the way.
#include "text_card_e2e.h"

#include <gtest/gtest.h>

using namespace e2e;
using namespace text_e2e;

namespace {
bool SavedAt(const std::wstring& path, int left, const std::wstring& memo) {
    const auto text = ReadFileBytes(path);
    return text && text->find("\"left\": " + std::to_string(left) + ",") != std::string::npos &&
           SavedText(path) == memo;
}

// Types into the memo and moves the card; both changes are then still waiting for their timers.
void MakePendingChanges(const TextCard& card, const std::wstring& typed, int left) {
    ASSERT_TRUE(FocusMemo(card));
    TypeText(typed);
    ASSERT_TRUE(WaitUntil([&] { return MemoText(card.memo) == typed; }));
    SetWindowPos(card.card, nullptr, left, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
} // namespace

TEST(EndOfSession, QueryWritesPendingMemoAndGeometryAtOnce) {
    TempDir temp;
    ASSERT_TRUE(WriteTextCard(temp.path(), L""));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const TextCard card = FindTextCard(sorvin);
    ASSERT_NE(card.memo, nullptr);
    MakePendingChanges(card, L"before logoff", 300);
    // The memo timer (500 ms) and the save delay (400 ms) have not run out yet when the
    // answer arrives, so only the query itself can have written this.
    EXPECT_EQ(Send(sorvin.AppWindow(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    EXPECT_TRUE(SavedAt(sorvin.SettingsPath(), 300, L"before logoff"));
    EXPECT_TRUE(sorvin.process().Running());
}

TEST(EndOfSession, EndWritesOnlyWhenTheSessionReallyEnds) {
    TempDir temp;
    ASSERT_TRUE(WriteTextCard(temp.path(), L""));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const TextCard card = FindTextCard(sorvin);
    ASSERT_NE(card.memo, nullptr);
    MakePendingChanges(card, L"session over", 260);
    EXPECT_EQ(Send(sorvin.AppWindow(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF), 0);
    EXPECT_TRUE(SavedAt(sorvin.SettingsPath(), 260, L"session over"));
    // The program leaves ending the process to the system.
    EXPECT_TRUE(sorvin.process().Running());
    EXPECT_EQ(Send(sorvin.AppWindow(), WM_ENDSESSION, FALSE, 0), 0);
    EXPECT_TRUE(sorvin.process().Running());
}
