#pragma once
// "SorvinSearchWindow": a box and, as the user types, the matching lines of every card under it,
// grouped by card. Enter copies the selected line or opens the selected shortcut, Ctrl+Enter shows
// the line in its card, Esc closes. Closing hides the window, so the next opening is quick and the
// cards' text stays split and folded; the program hands the cards in through its SearchHost.
#include "draw/Handles.h"
#include "search/SearchHost.h"
#include "search/SearchIndex.h"

#include <windows.h>

#include <string>
#include <vector>

// The window asks itself to list the cards again (posted, so a burst of changes costs one refresh).
constexpr UINT WM_APP_SEARCH_REFRESH = WM_APP + 20;

class SearchWindow {
  public:
    explicit SearchWindow(SearchHost& host) : host_(host) {}
    SearchWindow(const SearchWindow&) = delete;
    SearchWindow& operator=(const SearchWindow&) = delete;
    ~SearchWindow();

    // Once at start-up, after the line list's class.
    static void RegisterWindowClass();
    // Opens the window on the monitor under the pointer with an empty box, or brings the open one
    // forward with its text selected.
    void Show();
    // Hides it and hands the activation back to the window that had it before.
    void Close();
    void Destroy();
    // The cards changed (an edit, a rename, a deletion, hiding): an open window lists them again.
    void CardsChanged();
    // Lists the cards now, window or not: the first opening then finds every card split and folded,
    // and the first key costs one scan.
    void Prepare();
    HWND Window() const { return window_; }
    bool IsOpen() const { return window_ != nullptr && IsWindowVisible(window_); }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT BoxMessage(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
    void Forget() { window_ = box_ = list_ = nullptr; }

  private:
    enum class Action { Default, ShowInCard };

    bool Create(const RECT& rect);
    int Dpi() const;
    void ApplyStyle();
    void Layout();
    void Paint();
    void Refresh();
    void RunQuery(bool keepSelection);
    void Act(Action action);
    void ShowMenu();
    LRESULT OnLineCommand(WPARAM command);
    LRESULT OnDpiChanged(LPARAM lParam);
    LRESULT OnCtlColor(WPARAM wParam);

    SearchHost& host_;
    HWND window_ = nullptr;
    HWND box_ = nullptr;
    HWND list_ = nullptr;
    HWND previousForeground_ = nullptr;
    SearchIndex index_;
    std::vector<SearchRow> rows_;
    std::vector<std::wstring> headings_;
    std::vector<std::wstring_view> texts_;
    std::vector<COLORREF> bands_;
    std::wstring countText_;
    bool refreshPending_ = true;
    bool refreshPosted_ = false;
    // What the look was last made for: it is made again only when one of them changed.
    COLORREF styledColor_ = CLR_INVALID;
    int styledDpi_ = 0;
    int lineHeight_ = 16;
    COLORREF base_ = 0;
    COLORREF dark_ = 0;
    BrushHandle darkBrush_;
};
