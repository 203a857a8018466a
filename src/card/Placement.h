#pragma once
// Where a card opens: a pure function of its stored geometry and the monitors,
// so the arithmetic is tested without a display.
#include "settings/CardRecord.h"

#include <windows.h>

#include <vector>

struct MonitorData {
    RECT bounds{};
    RECT work{};
    UINT dpi = 96; // effective DPI
    bool primary = false;
};

// Index of the monitor that contains the point, else the nearest one; -1 only without monitors.
int MonitorNearestPoint(const std::vector<MonitorData>& monitors, POINT point);
// Index of the monitor with the largest overlap, else the nearest one.
int MonitorNearestRect(const std::vector<MonitorData>& monitors, const RECT& rect);
// The window rectangle in physical pixels for the record.
RECT PlaceCardWindow(const CardRecord& record, UINT systemDpi, const std::vector<MonitorData>& monitors);
// Stores a window rectangle (physical pixels at dpi) in the record's 96-DPI units. Sizes of
// 100 x 80 or less are kept out: they come from transient states, never from a real card.
void StoreWindowRect(CardRecord& record, const RECT& rect, UINT dpi);
// The monitors of this session, read from the system.
std::vector<MonitorData> QueryMonitors();
