#pragma once
// The live object of one card: one borderless top-level window of the class
// "SorvinCardWindow" and the state of everything drawn inside it.
#include "draw/Drawing.h"
#include "draw/Handles.h"
#include "settings/CardRecord.h"
#include "shortcuts/ShortcutItem.h"
#include "shortcuts/ShortcutLayout.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <string_view>
#include <vector>

constexpr UINT WM_APP_REFRESH_ICONS = WM_APP + 2;
constexpr UINT WM_APP_LINE_COMMAND = WM_APP + 3;
constexpr UINT_PTR kMemoTimerId = 1;

struct CardWindow {
    HWND window = nullptr;
    HWND tooltip = nullptr;
    HWND titleEdit = nullptr;
    HWND filterEdit = nullptr;
    HWND memoEdit = nullptr;
    HWND lineList = nullptr;
    CardRecord* record = nullptr;
    UINT dpi = 96;
    COLORREF baseColor = 0;
    COLORREF darkColor = 0;
    BrushHandle baseBrush;
    BrushHandle darkBrush;
    bool isActive = false;
    bool leaveTracked = false;
    int hoverButton = -1;
    int pressedButton = -1;
    bool committingTitle = false;
    std::vector<ShortcutItem> items;
    int selectedIndex = -1;
    int hoverIndex = -1;
    int scrollOffset = 0;
    bool scrollbarHover = false;
    int thumbDrag = 0; // 0 none, 1 shortcut list, 2 memo
    int dragStartY = 0;
    double dragStartOffset = 0;
    int wheelRemainder = 0;
    bool memoDirty = false;
    bool suppressChange = false;
    bool linesStale = true;
    std::vector<std::wstring> allLines;
    std::vector<std::wstring> foldedLines;
    // The matching lines, as views into allLines: a keystroke that matches most of a long memo then
    // costs one search per line and no copies. allLines changes only where filteredLines is rebuilt.
    std::vector<std::wstring_view> filteredLines;
    int memoFirstLine = -1;
    int memoLineCount = -1;
    int memoPageLines = -1;
    HWND savedFocus = nullptr;

    bool IsTextCard() const { return record->kind == CardKind::Text; }

    // Lifecycle and placement.
    bool CreateNativeWindow();
    void ShowNoActivate();
    void BringToFront();
    void ShowFromList();
    void HideToTray();
    void CaptureGeometry();
    void DetachWindow();
    void DestroyCardWindow();

    // The member window procedure and its handlers, one per message.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnCreate();
    LRESULT OnClose();
    LRESULT OnGetMinMaxInfo(MINMAXINFO* info);
    LRESULT OnWindowPosChanging(WPARAM wParam, LPARAM lParam);
    LRESULT OnWindowPosChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcDestroy(WPARAM wParam, LPARAM lParam);

    // Chrome (CardChrome.cpp): the frameless window, hit test, tooltips, hover and press of the
    // title-bar buttons, the layout, and the dispatch of mouse, wheel and focus to the content panels.
    // The chrome owns the card's mouse messages and hands the content area on:
    //  - text cards: the memo strip (MemoScrollGeometry, MemoStripClick, MemoStripDrag); the wheel is
    //    forwarded to the line list when it shows, else to the memo;
    //  - shortcut cards: HitTestTile and ShortcutStripLiveAt for hover, DragShortcutThumb,
    //    PressShortcutStrip, ClickShortcutTile, ShortcutRightButtonUp and ScrollShortcutsByWheel.
    // LayoutCard runs LayoutMemoPanel or ClampShortcutScroll; PaintCard runs PaintShortcutList.
    int ClientWidth() const;
    int HitTestButton(int x, int y) const;
    void CreateTooltips();
    void LayoutCard();
    LRESULT OnSize();
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(LPARAM lParam);
    LRESULT OnNcActivate(WPARAM wParam);
    LRESULT OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcRButton(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(int x, int y);
    LRESULT OnMouseLeave();
    LRESULT OnLButtonDown(int x, int y, bool doubleClick);
    LRESULT OnLButtonUp(int x, int y);
    LRESULT OnCaptureChanged();
    LRESULT OnRButtonUp(int x, int y);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnActivate(WPARAM wParam);
    LRESULT OnSetFocus();

    // Painting (CardPaint.cpp) and the title-bar geometry in client coordinates (TitleBar.h).
    LRESULT PaintCard();
    RECT TitleBarButtonRect(int index) const;
    RECT LogoRect() const;
    RECT TitleTextRect() const;
    RECT FilterRowRect() const;

    // Appearance (CardAppearance.cpp): colours, brushes, fonts, DWM attributes, translucency.
    void ApplyDwmAttributes();
    void ApplyColors();
    void ApplyFonts();
    void ApplyAlpha();
    void ApplyCaptureExclusion();
    // Re-applies what the card settings dialog can change.
    void ApplyAppearance();
    LRESULT OnCtlColorEdit(HDC dc, HWND control);

    // Renaming in place (TitleEdit.cpp).
    void BeginTitleEdit();
    void CommitTitleEdit(bool save);
    void UpdateCaption();

    // Title-bar commands and menus (CardCommands.cpp). Button 3 opens the card settings dialog.
    void OnTitleButton(int index);
    void TogglePinned();
    void ToggleCaptureExclusion();
    void UpdateTooltipTexts();
    const wchar_t* TooltipText(int index) const;

    // Text memo and line list (MemoPanel.cpp, MemoInput.cpp, LineCommands.cpp).
    // How the rest of the card reaches them:
    //  - WM_CREATE of a text card calls CreateMemoPanel, and LoadMemoText last, once the memo has its
    //    colours, fonts and size: the rich edit wraps and formats the text as it goes in, and doing
    //    that again for a long memo costs seconds. The card's layout (WM_SIZE, WM_DPICHANGED) calls
    //    LayoutMemoPanel.
    //  - Painting draws DrawScrollThumb(MemoScrollGeometry(), ...) while the memo is visible; the
    //    card's mouse handling calls MemoStripClick on a press in the live strip and MemoStripDrag
    //    while thumbDrag is 2.
    //  - HideToTray, ExitApplication and the end of the logon call FlushMemo before they save.
    //  - Colours and fonts reach the line list through SetLineListStyle (LineListView.h).
    //  - WM_COMMAND, WM_TIMER, WM_CONTEXTMENU and WM_APP_LINE_COMMAND of the card come here.
    void CreateMemoPanel();
    void LoadMemoText();
    void LayoutMemoPanel();
    std::wstring GetMemoText(bool crlf) const;
    // GetMemoText into `text`, reusing its buffer (the record's copy of a long memo).
    void ReadMemoText(bool crlf, std::wstring& text) const;
    void FlushMemo();
    void UpdateMemoScrollState();
    RECT MemoStripRect() const;
    ScrollGeometry MemoScrollGeometry() const;
    void MemoStripClick(int y);
    void MemoStripDrag(int y);
    void SelectLineAtPoint(int x, int y);
    void ShowMemoMenu(POINT point);
    void RebuildLineList();
    void CopySelectedLine();
    LRESULT OnCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnLineCommand(WPARAM wParam);
    LRESULT MemoProc(HWND memo, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT FilterProc(HWND filter, UINT message, WPARAM wParam, LPARAM lParam);

    // Shortcut tiles (src/shortcuts). Only shortcut cards call these.
    //  - WM_CREATE builds the tiles with RebuildShortcutItems; ShowFromList re-checks existence with
    //    RecheckShortcutsExist.
    //  - Painting: PaintCard draws the title bar and then PaintShortcutList(memory DC) for the content
    //    area; the DC is already filled with baseColor and in TRANSPARENT mode.
    //  - Mouse: the card's mouse dispatch (CardChrome.cpp) keeps the title-bar buttons and hands the
    //    content area to the pieces below: HitTestTile and ShortcutScrollGeometry for hover,
    //    DragShortcutThumb while thumbDrag is 1, PressShortcutStrip for a press in the live strip,
    //    ClickShortcutTile otherwise, ShortcutRightButtonUp and ScrollShortcutsByWheel.
    //  - LayoutCard (WM_SIZE) calls ClampShortcutScroll; WM_DPICHANGED calls ReloadShortcutIconsForDpi
    //    after taking the new DPI.
    void RebuildShortcutItems();
    void RecheckShortcutsExist();
    void UnpinShortcut(int index);
    tiles::TileLayout CurrentTileLayout() const;
    int ColumnCount() const;
    int TileHeight() const;
    RECT TileRect(int index) const;
    int MaxScrollOffset() const;
    int HitTestTile(int x, int y) const;
    void EnsureTileVisible(int index);
    void SetScrollOffset(int value);
    ScrollGeometry ShortcutScrollGeometry() const;
    void ClampShortcutScroll();
    void ScrollShortcutsByWheel(WPARAM wParam);
    void PressShortcutStrip(int y);
    void DragShortcutThumb(int y);
    void ClickShortcutTile(int x, int y, bool open);
    void ShortcutRightButtonUp(int x, int y);
    void RefreshShortcutIcons();
    void ReloadShortcutIconsForDpi();
    void PaintShortcutList(HDC hdc);
    void HandleDroppedFiles(HDROP drop);
    void OpenShortcut(int index);
    void ShowItemMenu(int index, POINT screenPoint);
    LRESULT OnShortcutKeyDown(WPARAM wParam, LPARAM lParam);
};

void RegisterCardWindowClass();
// Creates the card's (hidden) window and appends the object to the registry; null on failure.
CardWindow* CreateCardWindow(CardRecord* record);
