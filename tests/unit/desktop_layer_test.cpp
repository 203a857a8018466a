/*
 * Decides whether a pinned card has left its place near the desktop, from a list of the windows
 * below it, nearest first. A card that is not lifted is out as soon as a shown window of another
 * program lies below it. For a lifted card such a window does not matter; the desktop window's
 * liftedAbove flag decides.
 */
#include "card/DesktopLayer.h"

#include <gtest/gtest.h>

namespace {
LowerWindow Foreign() {
    LowerWindow w;
    w.shown = true;
    return w;
}
LowerWindow Own() {
    LowerWindow w;
    w.shown = true;
    w.ownProcess = true;
    return w;
}
LowerWindow Hidden() {
    return LowerWindow{};
}
// Built on Foreign, so only the desktop flag keeps it from counting as another program's window.
LowerWindow Desktop(bool liftedAbove) {
    LowerWindow w = Foreign();
    w.desktop = true;
    w.liftedAbove = liftedAbove;
    return w;
}
} // namespace

TEST(PinnedCardOutOfLayer, ByWhatLiesBelowTheCard) {
    struct Case {
        const char* what;
        std::vector<LowerWindow> below;
        bool lifted;
        bool out;
    };
    const Case cases[] = {
        {"at the very bottom", {}, false, false},
        {"above other pinned cards, a hidden window and the desktop",
         {Own(), Hidden(), Desktop(false), Own()},
         false,
         false},
        {"a shown window of another program below", {Own(), Foreign(), Desktop(false)}, false, true},
        {"lifted, the desktop window just below", {Desktop(true), Foreign()}, true, false},
        {"lifted, another program's window between", {Foreign(), Desktop(true)}, true, false},
        {"lifted, but the desktop window went above the card", {Foreign(), Desktop(false)}, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PinnedCardOutOfLayer(c.below, c.lifted), c.out) << c.what;
    }
}
