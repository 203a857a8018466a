#pragma once
// The pinned paths of a shortcut card and the tiles derived from them.
#include <string>
#include <vector>

// False for an empty path; files and folders alike count as present.
bool PathExists(const std::wstring& path);
// Pins compare without regard to the case of A to Z (_wcsicmp), as the shell's file names do.
bool IsPinned(const std::vector<std::wstring>& pinned, const std::wstring& path);
// Removes every pin equal to the path under that comparison, keeping the order of the rest.
void RemovePinnedPath(std::vector<std::wstring>& pinned, const std::wstring& path);
