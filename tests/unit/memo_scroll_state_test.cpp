/*
 * Feeds a MemoScrollState plain numbers, with no control behind it, and checks what it answers
 * after each call. A measurement hands in a position, a first line, a line count and a page size,
 * and the first line then stands for that position alone. A text change ends both the first line
 * and the count; a caret edit reported after it may still let the first line be kept. Separately,
 * the state tracks nested messages, so that updates put off inside them come due once.
 */
#include "memo/MemoScrollState.h"

#include <gtest/gtest.h>

namespace {
// A state measured once at the scroll position 0: line 3 of 40 first, 10 to a page.
MemoScrollState Measured() {
    MemoScrollState state;
    EXPECT_TRUE(state.Measured(0, 3, 40, 10));
    return state;
}
} // namespace

TEST(MemoScrollState, NothingStandsBeforeTheFirstMeasurement) {
    MemoScrollState state;
    // -1 is also what an unmeasured state reports as its line and count, so asking about it shows
    // that an unset value is no match.
    EXPECT_FALSE(state.FirstLineStands(-1));
    EXPECT_FALSE(state.EditMayKeepFirstLine(-1));
    EXPECT_FALSE(state.CountStands());
    EXPECT_EQ(state.FirstLine(), -1);
    EXPECT_EQ(state.LineCount(), -1);
}

TEST(MemoScrollState, AMeasurementStandsUntilThePositionMovesOrTheTextChanges) {
    MemoScrollState state = Measured();
    EXPECT_TRUE(state.FirstLineStands(0));
    EXPECT_TRUE(state.CountStands());
    EXPECT_FALSE(state.FirstLineStands(-16)) << "scrolled: the first line is asked again";
    EXPECT_TRUE(state.CountStands()) << "scrolling changes no line count";

    state.TextChanged();
    EXPECT_FALSE(state.FirstLineStands(0));
    EXPECT_FALSE(state.CountStands());
    EXPECT_FALSE(state.EditMayKeepFirstLine(0)) << "no caret edit vouches for this change";
}

TEST(MemoScrollState, OnlyAOneCharacterCaretEditAtTheSamePositionMayKeepTheFirstLine) {
    struct Case {
        const char* what;
        bool linesChanged;
        bool forget;
        LONG position;
        bool mayKeep;
    };
    const Case cases[] = {
        {"caret edit, nothing else", false, false, 0, true},
        {"the position moved", false, false, -16, false},
        {"the wrapping changed as well", true, false, 0, false},
        {"the first line was forgotten", false, true, 0, false},
    };
    for (const Case& c : cases) {
        MemoScrollState state = Measured();
        state.TextChanged();
        // The caret edit is reported after the text change it vouches for, and the later calls can
        // withdraw that.
        state.CaretEditAt(12);
        if (c.linesChanged) {
            state.LinesChanged();
        }
        if (c.forget) {
            state.ForgetFirstLine();
        }
        EXPECT_EQ(state.EditMayKeepFirstLine(c.position), c.mayKeep) << c.what;
        EXPECT_FALSE(state.CountStands()) << c.what;
    }
}

TEST(MemoScrollState, AMeasurementEndsTheEditAndTellsWhetherTheStripChanged) {
    MemoScrollState state = Measured();
    state.TextChanged();
    state.CaretEditAt(12);
    EXPECT_FALSE(state.Measured(0, 3, 40, 10)) << "the same lines: the strip is not drawn again";
    // This second change has no CaretEditAt of its own, so the edit at 12 must not speak for it.
    state.TextChanged();
    EXPECT_FALSE(state.EditMayKeepFirstLine(0)) << "the edit was used up by the measurement";
    EXPECT_TRUE(state.Measured(0, 3, 41, 10));
    EXPECT_EQ(state.LineCount(), 41);
    // The count stays 41 here; the new position and first line are enough to report a change.
    EXPECT_TRUE(state.Measured(-16, 4, 41, 10));
    EXPECT_TRUE(state.FirstLineStands(-16));
    EXPECT_EQ(state.FirstLine(), 4);
}

TEST(MemoScrollState, AnUpdateInsideMessagesWaitsForTheOutermostToReturn) {
    MemoScrollState state;
    EXPECT_FALSE(state.PutOffUpdate()) << "outside a message the update runs at once";
    state.EnterMessage();
    EXPECT_FALSE(state.LeaveMessage()) << "nothing was put off";

    state.EnterMessage();
    state.EnterMessage();
    EXPECT_TRUE(state.PutOffUpdate());
    // Putting off twice still leaves a single update for the outermost LeaveMessage to report.
    EXPECT_TRUE(state.PutOffUpdate());
    EXPECT_FALSE(state.LeaveMessage()) << "the inner message returns; the outer still runs";
    EXPECT_TRUE(state.InMessage());
    EXPECT_TRUE(state.LeaveMessage()) << "one update, once the outermost returns";
    EXPECT_FALSE(state.InMessage());
    state.EnterMessage();
    EXPECT_FALSE(state.LeaveMessage()) << "the put-off update was done";
}
