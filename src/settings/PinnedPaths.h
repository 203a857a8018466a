#pragma once
// The pinned paths of one card hold each path once, compared without regard to case as _wcsicmp
// compares them. A card may hold a million paths, so the check is a hash lookup, never a scan.
#include <string>
#include <vector>

// Removes every path equal to an earlier one under _wcsicmp (unit by unit, letters folded by
// towlower, up to the first NUL); the first of equal paths stays, and the order is kept.
void DropDuplicatePaths(std::vector<std::wstring>& paths);
