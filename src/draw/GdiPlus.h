#pragma once
// The GDI+ headers, with the min and max some of them expect in scope (the build defines NOMINMAX).
#include <windows.h>

#include <objidl.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>
