#pragma once
// Row geometry of the line list in pixels, apart from the window so it can be checked on numbers.
// Rows start `pad` pixels below the top of the content; the content ends `pad` pixels after the last row.

struct LineListMetrics {
    int pad = 0;        // MulDiv(2, dpi, 96)
    int rowHeight = 20; // always at least 1
    int count = 0;      // number of rows
    int height = 0;     // client height
};

int ListContentHeight(const LineListMetrics& m);
int ListMaxScroll(const LineListMetrics& m);
int ClampListScroll(const LineListMetrics& m, int scrollY);
// The row under client y, or -1.
int ListRowAt(const LineListMetrics& m, int scrollY, int y);
// Client y of the top of a row.
int ListRowTop(const LineListMetrics& m, int scrollY, int row);
// The first row that can be visible at this scroll position.
int ListFirstVisibleRow(const LineListMetrics& m, int scrollY);
// Rows moved by Page Up and Page Down.
int ListPageRows(const LineListMetrics& m);
// The scroll position that shows the row entirely, moving as little as possible.
int ScrollRowIntoView(const LineListMetrics& m, int scrollY, int row);
// The scroll position after `steps` wheel steps (positive toward the start), one row per step.
int ListScrollAfterWheel(const LineListMetrics& m, int scrollY, int steps);

enum class ListMove { PageUp, PageDown, Home, End, Up, Down };
// The selection after a movement key; -1 when there are no rows. Up from the first row stays there
// (the list hands the focus back to the filter box before it would get here).
int MoveListSelection(const LineListMetrics& m, int selected, ListMove move);
