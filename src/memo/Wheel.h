#pragma once
// Mouse-wheel arithmetic shared by the memo and the line list: every 40 units of wheel delta are
// one step (so a 120 notch is three), and what is left over waits for the next wheel message.

struct WheelStep {
    int steps = 0;     // positive toward the start of the content
    int remainder = 0; // carried into the next message
};

WheelStep AccumulateWheel(int remainder, int delta);
