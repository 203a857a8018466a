#pragma once
// The range a card's stored geometry is kept in, in 96-DPI units. A file may hold any number, but
// every stored value must survive the conversions to window pixels (int, at any DPI) and describe
// a window a real display can show, so values are clamped when they are read.
constexpr double kMinCardWidth = 320;  // the smallest width a card window accepts
constexpr double kMinCardHeight = 200; // the smallest height a card window accepts
// Wider than two 8K monitors side by side at 100 %: no real card is larger.
constexpr double kMaxCardExtent = 16384;
// Further out than any arrangement of monitors reaches; still far from the int range at 2000 % DPI.
constexpr double kMaxCardCoordinate = 100000;

// A finite position clamped to plus or minus kMaxCardCoordinate.
double ClampCardCoordinate(double value);
// A finite size clamped to the minimum and kMaxCardExtent.
double ClampCardExtent(double value, double minimum);
