/*
 * Turns wheel deltas into whole steps: remainder 30 and delta -120 make -90, giving -2 steps,
 * remainder -10.
 */
#include "memo/Wheel.h"

namespace {
constexpr int kWheelUnitsPerStep = 40;
}

WheelStep AccumulateWheel(int remainder, int delta) {
    const int total = delta + remainder;
    const int steps = total / kWheelUnitsPerStep; // truncates toward zero
    if (steps == 0) {
        return WheelStep{0, total};
    }
    return WheelStep{steps, total - kWheelUnitsPerStep * steps};
}
