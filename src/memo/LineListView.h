#pragma once
// "SorvinLineList": the list of memo lines that match a text card's filter. It paints a vector the
// text panel owns and asks the card (its parent) for actions with WM_APP_LINE_COMMAND.
#include "memo/LineListGeometry.h"
#include "draw/Drawing.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// What the list asks of the card window it sits in (the text panel answers).
constexpr UINT WM_APP_LINE_COMMAND = WM_APP + 3;

// wParam of WM_APP_LINE_COMMAND (lParam 0), sent to the list's parent.
enum LineCommand : WPARAM {
    kLineCommandCopy = 1,        // Enter, or a double click on a row
    kLineCommandClearFilter = 2, // Escape
    kLineCommandFocusFilter = 3, // Up on the first row, or with no selection
    kLineCommandMenu = 4,        // right-button release or the menu key with a row selected
    kLineCommandShowInCard = 5,  // Ctrl+Enter (the search window shows the line in its card)
};

// The state of one control, owned by its window from WM_NCCREATE to WM_NCDESTROY.
struct LineListView {
    HWND listWindow = nullptr;
    const std::vector<std::wstring_view>* lines = nullptr; // the text panel's matching lines, not owned
    // Per row, the colour of a heading's band, or CLR_INVALID for a line; null when no row is a
    // heading. Not owned. Headings are drawn on their band and never selected.
    const std::vector<COLORREF>* bands = nullptr;
    int selected = -1;
    int hover = -1;
    int scrollY = 0;
    int rowHeight = 20;
    HFONT listFont = nullptr; // borrowed from the font set
    COLORREF backColor = 0;
    COLORREF textColor = RGB(245, 245, 245);
    bool listLeaveTracked = false;
    bool thumbDragging = false;
    bool thumbHover = false;
    int listDragStartY = 0;
    int dragStartScroll = 0;
    int listWheelRemainder = 0;

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    int Count() const;
    int Dpi() const;
    SIZE ClientSize() const;
    LineListMetrics Metrics() const;
    ScrollGeometry Geometry() const;
    void SetScroll(int target);
    void Select(int row);
    bool IsHeading(int row) const;
    // The nearest row from `row` on, in `step`'s direction (then the other way), that is no heading;
    // -1 when there is none.
    int SelectableFrom(int row, int step) const;
    void Notify(LineCommand command) const;

    void Paint();
    LRESULT OnKeyDown(WPARAM key, LPARAM lParam);
    void OnLeftDown(int x, int y);
    void OnLeftDoubleClick(int y);
    void OnRightDown(int y);
    void OnWheel(int delta);
    void OnMouseMove(int x, int y);
};

// Once at start-up, after the card window class.
void RegisterLineListClass();
// Hidden, at (0, 0), 10 x 10, with no control id.
HWND CreateLineList(HWND parent);
// Shows `lines` (kept by pointer); the first line is selected and the list scrolled to the top.
void SetLineListItems(HWND list, const std::vector<std::wstring_view>& lines);
// The same with headings: `bands` (kept by pointer, one per line) as LineListView::bands.
void SetLineListGroups(HWND list, const std::vector<std::wstring_view>& lines,
                       const std::vector<COLORREF>& bands);
// Selects a row that is no heading (the nearest one after it otherwise) and scrolls it into view.
void SelectLineListRow(HWND list, int row);
void SetLineListStyle(HWND list, HFONT font, COLORREF back, COLORREF text);
// The selected row, or -1.
int GetLineListSelection(HWND list);
