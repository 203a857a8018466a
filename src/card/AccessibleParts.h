#pragma once
// What a screen reader is told of a card's painted parts: the logo, the title, the five title-bar
// buttons, the tiles of a shortcut card and the memo's scroll strip, as plain values, so the list, the
// names, roles, states and the hit test are the same for the server and for tests.
#include <windows.h>

#include <oleacc.h>

#include <string>
#include <vector>

enum class PartKind { Logo, Title, Button, Tile, ScrollStrip };

struct AccessiblePart {
    PartKind kind = PartKind::Logo;
    int index = 0; // the button (TitleBar.h) or the tile
    RECT rect{};   // client coordinates
    std::wstring name;
    long role = ROLE_SYSTEM_GRAPHIC;
    long state = 0;
    std::wstring defaultAction; // empty: none
};

struct CardPartsInput {
    int clientWidth = 0;
    UINT dpi = 96;
    double logoAspect = 0;
    std::wstring title;
    bool renaming = false;
    bool pinned = false;
    bool excludedFromCapture = false;
    int hoverButton = -1;
    std::wstring buttonNames[5]; // the tooltip texts
    struct Tile {
        std::wstring label;
        RECT rect{};
        bool exists = true;
        bool selected = false;
    };
    std::vector<Tile> tiles;
    bool hasStrip = false;
    RECT strip{};
};

// The parts in reading order; child id i + 1 is part i.
std::vector<AccessiblePart> CardAccessibleParts(const CardPartsInput& input);
// The child id of a shortcut card's tile: the tiles follow the logo (when there is one), the title and
// the five buttons.
long TileChildId(double logoAspect, int tile);
// The index of the part containing the client point, or -1 (the card itself).
int AccessiblePartAt(const std::vector<AccessiblePart>& parts, int x, int y);
