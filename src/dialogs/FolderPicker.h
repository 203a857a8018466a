#pragma once
// The Windows folder picker.
#include <windows.h>

#include <optional>
#include <string>

// The folder the user chose, or empty when the picker was cancelled or could not open. It starts in
// start when that is a folder.
std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& start, const wchar_t* title);
