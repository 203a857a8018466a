#pragma once
// A data folder may be deleted while the program runs, or named several levels below anything that
// exists; every missing level is made, as a user expects of a program that keeps its own folder.
#include <string>
#include <vector>

// The folders of path from the first level below its root down to path itself, in that order:
// "C:\a\b" gives "C:\a" and "C:\a\b". The root (a drive, "\\server\share", "\\?\C:", "\\?\UNC\server\share")
// is never among them; separators may be '\' or '/', and trailing ones are dropped.
std::vector<std::wstring> FolderLevels(const std::wstring& path);

// Makes every missing level of folder; true when folder is a folder afterwards.
bool MakeFolderChain(const std::wstring& folder);

// The folder that holds path ("C:\a\b.json" gives "C:\a"); empty for a path without a separator.
std::wstring ParentFolder(const std::wstring& path);
