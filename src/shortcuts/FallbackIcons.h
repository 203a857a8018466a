#pragma once
// The generic icons of tiles without a bitmap of their own. Asked with SHGFI_USEFILEATTRIBUTES and
// FILE_ATTRIBUTE_NORMAL, the shell answers from the name's extension alone, never from the file, so
// one icon serves every path of a type; a paint then draws it instead of asking the shell again.
#include "draw/Handles.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <unordered_map>

// What the generic icon of a path depends on: "." and the extension of its last name, its letters
// A to Z folded (the registry's type lookup ignores their case), or "" for a name without one,
// which is also what a folder is asked as. Paths the shell may read as more than a name (a root,
// a share, a trailing separator, a colon, a space or nothing after the last dot) keep a key of
// their own, the whole path after a "|", so they are asked once each and never share.
std::wstring FallbackIconKey(std::wstring_view path);

// The shell's generic icon for the path's type, asked without touching the file; empty when the
// shell has none. Any thread may ask; the icon may be drawn and destroyed on another.
IconHandle LoadGenericIcon(const std::wstring& path);

class FallbackIcons {
  public:
    // The generic icon for the path, asked from the shell on the first use of its key; null when
    // the shell has none (remembered too).
    HICON For(const std::wstring& path);
    // The icon of the path's type is known (asked here or handed in by Keep), so Draw asks nothing.
    bool Knows(const std::wstring& path) const { return icons_.count(FallbackIconKey(path)) != 0; }
    // Takes the icon fetched elsewhere for the path's type; an icon already known stays.
    void Keep(const std::wstring& path, IconHandle icon);
    // Draws it at size x size over a square of the solid colour `fill`, pixel for pixel as
    // DrawFallbackIcon does there: the icon is drawn once onto that colour in a bitmap of the
    // target's format, which later paints copy.
    void Draw(HDC dc, const std::wstring& path, int x, int y, int size, COLORREF fill);
    // Types asked so far.
    size_t size() const { return icons_.size(); }

  private:
    struct Drawn {
        BitmapHandle bitmap; // empty when the type has no icon
    };
    std::unordered_map<std::wstring, IconHandle> icons_;
    // By type, fill and edge; a card uses three fills (plain, hovered, selected).
    std::unordered_map<std::wstring, Drawn> drawn_;
    MemoryDc dc_;
};
