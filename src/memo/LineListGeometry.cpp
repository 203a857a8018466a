/*
 * Converts between scroll positions, client y values and row numbers by integer arithmetic on a
 * LineListMetrics, and keeps no state of its own. Scroll positions run from 0 to ListMaxScroll,
 * which is 0 when all rows fit. The caller stores the results and passes them back in.
 */
#include "memo/LineListGeometry.h"

#include <algorithm>

int ListContentHeight(const LineListMetrics& m) {
    return m.count * m.rowHeight + 2 * m.pad;
}

int ListMaxScroll(const LineListMetrics& m) {
    return std::max(0, ListContentHeight(m) - m.height);
}

int ClampListScroll(const LineListMetrics& m, int scrollY) {
    return std::clamp(scrollY, 0, ListMaxScroll(m));
}

int ListRowAt(const LineListMetrics& m, int scrollY, int y) {
    const int offset = y + scrollY - m.pad;
    // Tested before the division: -1 / 20 is 0 in C++, so the top padding would count as row 0.
    if (offset < 0) {
        return -1;
    }
    const int row = offset / m.rowHeight;
    return row < m.count ? row : -1;
}

int ListRowTop(const LineListMetrics& m, int scrollY, int row) {
    return m.pad + row * m.rowHeight - scrollY;
}

int ListFirstVisibleRow(const LineListMetrics& m, int scrollY) {
    return std::max(0, (scrollY - m.pad) / m.rowHeight);
}

int ListPageRows(const LineListMetrics& m) {
    return std::max(1, m.height / m.rowHeight - 1);
}

int ScrollRowIntoView(const LineListMetrics& m, int scrollY, int row) {
    if (row < 0) {
        return scrollY;
    }
    const int top = m.pad + row * m.rowHeight;
    int target = scrollY;
    if (top < scrollY) {
        target = std::max(0, top - m.pad);
    } else if (scrollY + m.height >= top + m.rowHeight) {
        return scrollY;
    } else {
        // With pad 2, rows of 20, height 100 and ten rows, row 5 has its top at 102: from scroll 0
        // the target is 102 + 20 - 100 + 2 = 24, under the maximum of 104.
        target = std::max(0, top + m.rowHeight - m.height + m.pad);
    }
    return std::min(target, ListMaxScroll(m));
}

int ListScrollAfterWheel(const LineListMetrics& m, int scrollY, int steps) {
    return ClampListScroll(m, scrollY - steps * m.rowHeight);
}

int MoveListSelection(const LineListMetrics& m, int selected, ListMove move) {
    const int last = m.count - 1;
    if (m.count <= 0) {
        return -1;
    }
    const int page = ListPageRows(m);
    switch (move) {
    case ListMove::PageUp:
        return std::clamp(selected - page, 0, last);
    case ListMove::PageDown:
        return std::clamp(selected + page, 0, last);
    case ListMove::Home:
        return 0;
    case ListMove::End:
        return last;
    case ListMove::Up:
        return std::clamp(selected - 1, 0, last);
    case ListMove::Down:
        // From -1 this gives row 0.
        return std::min(selected + 1, last);
    }
    return selected;
}
