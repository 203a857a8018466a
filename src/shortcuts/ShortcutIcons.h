#pragma once
// Shell icons of the tiles: fetched once per item and DPI from the image factory, converted to a
// premultiplied bitmap that AlphaBlend draws as is, and the generic icon for tiles without one.
#include "draw/Handles.h"

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

// Rewrites 32-bit pixels (B, G, R, A from the low byte up) for AlphaBlend with per-pixel alpha:
// no alpha anywhere means opaque; straight alpha is premultiplied; premultiplied stays as it is.
void PremultiplyIconPixels(std::span<uint32_t> pixels);
// A 32-bpp top-down premultiplied DIB section with the pixels of the source, which is consumed.
// Empty when the source is unreadable or empty.
BitmapHandle ConvertIconBitmap(BitmapHandle source);
// The shell's icon (never a thumbnail) for the path at size x size, converted; empty on failure,
// also when the factory hands back a bitmap of another size.
BitmapHandle LoadShellIcon(const std::wstring& path, int size);
// The generic icon of the path's type, fetched without touching the file and drawn at once.
void DrawFallbackIcon(HDC dc, const std::wstring& path, int x, int y, int size);
