// When failing saves are told: only once they have lasted, once per spell, and once more when a save
// lands again.
#include "settings/SaveFailureWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Plays timed save outcomes into a SaveFailureWatch and compares the notice each one returns. The
// times are passed in with the outcomes, so nothing waits on a real clock. Notices depend on the
// earlier outcomes: when the present spell of failures began and whether it has been told. A
// written save ends the spell, while a busy one leaves it untouched.
struct Step {
    WriteOutcome outcome;
    ULONGLONG at;
    SaveNotice expected;
};

void Replay(const char* what, const std::vector<Step>& steps) {
    // Each history gets a fresh watch, while its steps share it, so a wrong step can make later
    // ones fail too. Steps are numbered from 0 in the message.
    SaveFailureWatch watch;
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(watch.OnOutcome(steps[i].outcome, steps[i].at), steps[i].expected)
            << what << ", step " << i;
    }
}

constexpr WriteOutcome W = WriteOutcome::Written;
constexpr WriteOutcome F = WriteOutcome::Failed;
constexpr WriteOutcome B = WriteOutcome::Busy;
constexpr SaveNotice None = SaveNotice::None;
constexpr SaveNotice Failing = SaveNotice::Failing;
constexpr SaveNotice Working = SaveNotice::Working;
} // namespace

TEST(SaveFailureWatch, TellsALastingFailureOnceAndItsEndOnce) {
    Replay("healthy saves say nothing", {{W, 0, None}, {W, 5000, None}});
    // The failure at 10000 must start its own count. Measured from the mended one at 1000 it would
    // already have lasted 9000 and be told at once.
    Replay("a failure mended before it lasted is never told",
        {{F, 1000, None}, {F, 2500, None}, {W, 2900, None}, {F, 10000, None}, {W, 10400, None}});
    // Time runs from the first failure, at 1000: the one at 3000 is 2000 later and is told. The
    // history above stays silent at 1500, so the limit lies above 1500 and is at most 2000.
    Replay("a lasting failure is told once, its end once", {{F, 1000, None},
                                                         {F, 1400, None},
                                                         {F, 3000, Failing},
                                                         {F, 8000, None},
                                                         {F, 60000, None},
                                                         {W, 61000, Working},
                                                         {W, 62000, None}});
    // Busy at 5000 is silent although the spell is long enough, and the failure at the same moment
    // is told because the spell still counts from 0. Busy at 6000 must not pass for a recovery
    // either.
    Replay("a held file neither fails nor mends", {{F, 0, None},
                                                {B, 1000, None},
                                                {B, 5000, None},
                                                {F, 5000, Failing},
                                                {B, 6000, None},
                                                {W, 7000, Working}});
    // The recovery at 3000 clears both the start and the told state, so the next spell counts from
    // 4000 and is told at 6500.
    Replay("a second spell is told again", {{F, 0, None},
                                         {F, 2000, Failing},
                                         {W, 3000, Working},
                                         {F, 4000, None},
                                         {F, 6500, Failing},
                                         {W, 7000, Working}});
}

TEST(SaveFailureWatch, AFailureToldAtStartIsNotToldAgainButItsEndIs) {
    SaveFailureWatch watch;
    // Stands in for a Failing notice already given: the failure at 90000 stays silent however long
    // the spell, yet the first written save still reports Working.
    watch.MarkTold(100);
    EXPECT_EQ(watch.OnOutcome(WriteOutcome::Failed, 200), SaveNotice::None);
    EXPECT_EQ(watch.OnOutcome(WriteOutcome::Failed, 90000), SaveNotice::None);
    EXPECT_EQ(watch.OnOutcome(WriteOutcome::Written, 91000), SaveNotice::Working);
    EXPECT_EQ(watch.OnOutcome(WriteOutcome::Written, 92000), SaveNotice::None);
}
