#pragma once
// The content of a shortcut card: one tile per pinned path, their icons, selection, hover,
// scrolling, drops and opening. The card drives it through the calls listed in face/PanelHost.h.
#include "face/PanelHost.h"
#include "draw/Drawing.h"
#include "draw/Handles.h"
#include "shortcuts/FallbackIcons.h"
#include "shortcuts/IconWorker.h"
#include "shortcuts/ShortcutIcons.h"
#include "shortcuts/ShortcutItem.h"
#include "shortcuts/ShortcutLayout.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <unordered_set>
#include <vector>

// Posted to the card when tiles need their icons (after a rebuild, a DPI change, an item found again).
constexpr UINT WM_APP_REFRESH_ICONS = WM_APP + 2;

struct ShortcutPanel {
    PanelHost* host = nullptr;
    std::vector<ShortcutItem> items;
    // Counts the rebuilds of `items`: code that lets messages run while it walks them (the shell's
    // icon calls, menus, message boxes) learns from it that the tiles were replaced meanwhile.
    unsigned generation = 0;
    int selectedIndex = -1;
    int hoverIndex = -1;
    int scrollOffset = 0;
    bool scrollbarHover = false;
    bool thumbDragging = false;
    int dragStartY = 0;
    double dragStartOffset = 0;
    int wheelRemainder = 0;
    // The generic icons drawn for tiles without a bitmap, one per type, kept for the card's life.
    // They too come from a worker, since the shell's first answer in a process alone takes longer
    // than a frame; a tile that has neither a bitmap nor its type's icon yet waits to be drawn.
    FallbackIcons fallbackIcons;
    IconWorker genericWorker;
    GenericIconLoader genericLoader = LoadGenericIcon;
    std::unordered_set<std::wstring> askedTypes; // handed to genericWorker, by FallbackIconKey
    bool genericInline = false;                  // no worker could be started: paints ask themselves
    // Fetches the icons off the UI thread (ShortcutIcons.cpp hands it the tiles that lack one).
    IconWorker iconWorker;
    IconLoader iconLoader = LoadShellIcon; // what the worker calls for each icon
    // The first tile in view when the waiting fetches were ordered: a scroll reorders them.
    int iconOrderFirst = -1;

    // The card's calls (face/PanelHost.h).
    void CreateContent();
    void LoadContent() {}
    // The record's pins were replaced from elsewhere: the tiles follow, icons of paths kept stay.
    void ContentReplaced(const CardRecord&) { RebuildShortcutItems(); }
    void ApplyColors() {}
    void ApplyFonts() {}
    void DpiChanged();
    void Layout();
    void Paint(HDC dc, const RECT& update);
    bool DragTo(int x, int y);
    bool HoverAt(int x, int y);
    bool ClearHover();
    void LeftButtonDown(int x, int y, bool doubleClick);
    bool EndDrag();
    void CaptureLost();
    void RightButtonUp(int x, int y);
    LRESULT Wheel(WPARAM wParam, LPARAM lParam);
    LRESULT KeyDown(WPARAM wParam, LPARAM lParam);
    void RememberFocus(HWND) {}
    void TakeFocus(PanelFocus reason);
    void FlushBeforeSave(FlushRead) {}
    void Discard() {
        iconWorker.Cancel();
        genericWorker.Cancel();
    }
    void WillShow();
    bool OwnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // Tiles from the record's pins (ShortcutItems.cpp). Icons come later from the posted refresh.
    void RebuildShortcutItems();
    void RecheckShortcutsExist();
    void UnpinShortcut(int index);

    // Geometry of this card's tiles (ShortcutGeometry.cpp): the pure rules of ShortcutLayout.h fed
    // with the card's client size, DPI, label font and scroll state.
    tiles::TileLayout CurrentTileLayout() const;
    int ColumnCount() const;
    int TileHeight() const;
    RECT TileRect(int index) const;
    int MaxScrollOffset() const;
    int HitTestTile(int x, int y) const;
    void EnsureTileVisible(int index);
    void SetScrollOffset(int value);
    // Moves the card's kept picture of the content area by `moved` pixels, draws what came into
    // view and the thumb into it and puts it on screen.
    void ShiftKeptPicture(const tiles::TileLayout& layout, const RECT& content, int moved);
    ScrollGeometry ShortcutScrollGeometry() const;
    void PressShortcutStrip(int y);
    void DragShortcutThumb(int y);

    // Input (ShortcutInput.cpp), icons (ShortcutIcons.cpp), painting (ShortcutPaint.cpp), drops
    // (ShortcutDrop.cpp), opening and the item menu (ShortcutOpen.cpp).
    void ClickShortcutTile(int x, int y, bool open);
    // WM_APP_REFRESH_ICONS: drops icons of another DPI and has the worker fetch, visible tiles
    // first, every icon an existing tile lacks and was not yet asked for at the card's DPI.
    void RefreshShortcutIcons();
    // WM_APP_REFRESH_ICONS with kIconsLoaded: gives the finished icons to their tiles (by path,
    // so a rebuild meanwhile loses none and mixes none up) and follows a scroll with the order.
    void TakeLoadedIcons();
    void QueueMissingIcons();
    // Hands genericWorker the types of the tiles without a bitmap whose icon is not known yet,
    // those in view first; kGenericIconsLoaded brings them to TakeGenericIcons, which repaints.
    void QueueGenericIcons();
    void TakeGenericIcons();
    // Either worker still has something to fetch or to hand over.
    bool IconsBusy() const { return iconWorker.Busy() || genericWorker.Busy(); }
    void ReloadShortcutIconsForDpi();
    void PaintShortcutList(HDC hdc);
    void HandleDroppedFiles(HDROP drop);
    void OpenShortcut(int index);
    void ShowItemMenu(int index, POINT screenPoint);
};
