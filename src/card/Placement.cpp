/*
 * Turns a card's stored 96-DPI geometry into a window rectangle in physical pixels, and back.
 * PlaceCardWindow picks a monitor from the given list, scales by its DPI and pulls the window in
 * if too little of it could be reached; StoreWindowRect does the reverse conversion. QueryMonitors
 * is the only function here that asks the system about displays, and the others work on the list
 * it builds or on any other.
 */
#include "card/Placement.h"

#include <shellscalingapi.h>

#include <algorithm>
#include <climits>

namespace {
// Right and bottom edges lie outside a RECT, hence the + 1: with a right edge of 1920, x = 1919 is
// at distance 0 and x = 1920 at distance 1. Squares order the same way as distances and need no
// root.
long long DistanceSquared(const RECT& r, POINT p) {
    const long long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    const long long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

// On an axis where the two overlap or touch, both differences are zero or negative and the gap is
// 0.
long long RectGapSquared(const RECT& a, const RECT& b) {
    const long long dx = std::max<long long>(
        {0, static_cast<long long>(a.left) - b.right, static_cast<long long>(b.left) - a.right});
    const long long dy = std::max<long long>(
        {0, static_cast<long long>(a.top) - b.bottom, static_cast<long long>(b.top) - a.bottom});
    return dx * dx + dy * dy;
}

// Falls back to the first monitor when none is marked primary, and to -1 for an empty list.
int PrimaryIndex(const std::vector<MonitorData>& monitors) {
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].primary) {
            return static_cast<int>(i);
        }
    }
    return monitors.empty() ? -1 : 0;
}
} // namespace

int MonitorNearestPoint(const std::vector<MonitorData>& monitors, POINT point) {
    int best = -1;
    long long bestDistance = LLONG_MAX;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const long long d = DistanceSquared(monitors[i].bounds, point);
        // Strictly less, so the earlier monitor wins a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int MonitorNearestRect(const std::vector<MonitorData>& monitors, const RECT& rect) {
    int best = -1;
    long long bestArea = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        RECT overlap{};
        if (IntersectRect(&overlap, &monitors[i].bounds, &rect)) {
            const long long area =
                static_cast<long long>(overlap.right - overlap.left) * (overlap.bottom - overlap.top);
            if (area > bestArea) {
                bestArea = area;
                best = static_cast<int>(i);
            }
        }
    }
    // Gaps count only when the rectangle overlaps no monitor at all.
    if (best >= 0) {
        return best;
    }
    long long bestGap = LLONG_MAX;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const long long gap = RectGapSquared(monitors[i].bounds, rect);
        if (gap < bestGap) {
            bestGap = gap;
            best = static_cast<int>(i);
        }
    }
    return best;
}

RECT PlaceCardWindow(const CardRecord& record, UINT systemDpi, const std::vector<MonitorData>& monitors) {
    const double s = systemDpi;
    RECT work{0, 0, 0, 0};
    // Without a stored position the card is centred on the primary monitor at the system DPI. At
    // 144 DPI a width of 300 becomes 450, and in a work area from 0 to 1920 x is (1920 - 450) / 2
    // = 735.
    if (!record.hasPosition) {
        const int primary = PrimaryIndex(monitors);
        if (primary >= 0) {
            work = monitors[static_cast<size_t>(primary)].work;
        }
        const int w = MulDiv(static_cast<int>(record.width), static_cast<int>(systemDpi), 96);
        const int h = MulDiv(static_cast<int>(record.height), static_cast<int>(systemDpi), 96);
        // A card larger than the work area opens at its top left, so the title bar can be reached.
        const int x = std::max<int>(work.left, (work.left + work.right - w) / 2);
        const int y = std::max<int>(work.top, (work.top + work.bottom - h) / 2);
        return RECT{x, y, x + w, y + h};
    }

    // The monitor's DPI is needed to scale the position, but the position is needed to find the
    // monitor. So the system DPI gives a first guess that serves only to choose the monitor, and
    // the record is then scaled afresh with that monitor's DPI: a left of 1000 is looked up at
    // 1000 with a system DPI of 96, but becomes 1500 if the monitor found has 144.
    const POINT anchor{static_cast<LONG>(record.left * s / 96), static_cast<LONG>(record.top * s / 96)};
    const int anchorMonitor = MonitorNearestPoint(monitors, anchor);
    const double d = anchorMonitor >= 0 ? monitors[static_cast<size_t>(anchorMonitor)].dpi : 96;
    int x = static_cast<int>(record.left * d / 96);
    int y = static_cast<int>(record.top * d / 96);
    const int w = static_cast<int>(record.width * d / 96);
    const int h = static_cast<int>(record.height * d / 96);
    // Scaling can shift the rectangle onto another monitor, so the work area is chosen again by
    // overlap; the size keeps the first monitor's DPI.
    const int target = MonitorNearestRect(monitors, RECT{x, y, x + w, y + h});
    if (target >= 0) {
        work = monitors[static_cast<size_t>(target)].work;
    }
    // The margin is 40 units, so 60 pixels at 144 DPI. At least that much must reach into the work
    // area from either side, and the top edge may lie at most that far above it.
    const int m = MulDiv(40, static_cast<int>(d), 96);
    const bool reachable =
        !(x + w < work.left + m || x > work.right - m || y < work.top - m || y > work.bottom - m);
    if (!reachable) {
        // Both axes are pulled in even if only one failed. With a work area from 0 to 1920 and a
        // width of 400, x = 2500 becomes 1520. The inner max puts a window wider than the area at
        // its left edge.
        x = x < work.left ? work.left : std::min(x, std::max<int>(work.left, work.right - w));
        y = y < work.top ? work.top : std::min(y, std::max<int>(work.top, work.bottom - h));
    }
    return RECT{x, y, x + w, y + h};
}

void StoreWindowRect(CardRecord& record, const RECT& rect, UINT dpi) {
    const double f = dpi == 0 ? 1.0 : 96.0 / dpi;
    record.hasPosition = true;
    record.left = rect.left * f;
    record.top = rect.top * f;
    const double w = (rect.right - rect.left) * f;
    const double h = (rect.bottom - rect.top) * f;
    // Width and height are judged separately, so one can be updated while the other keeps its
    // stored value.
    if (w > 100) {
        record.width = w;
    }
    if (h > 80) {
        record.height = h;
    }
}

std::vector<MonitorData> QueryMonitors() {
    std::vector<MonitorData> monitors;
    // The lambda captures nothing, as a C callback must, and gets the vector through LPARAM; the
    // enumeration ends before the call returns, so the local stays valid. Returning TRUE goes on
    // past a monitor whose details cannot be read.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
            MONITORINFO info{};
            info.cbSize = sizeof(info);
            if (GetMonitorInfoW(monitor, &info)) {
                MonitorData entry;
                entry.bounds = info.rcMonitor;
                entry.work = info.rcWork;
                entry.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
                UINT dpiX = 96;
                UINT dpiY = 96;
                if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) {
                    dpiX = 96;
                }
                entry.dpi = dpiX;
                reinterpret_cast<std::vector<MonitorData>*>(data)->push_back(entry);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}
