#pragma once
#include <windows.h>

#include <string_view>

// Puts the text on the clipboard as CF_UNICODETEXT. A clipboard held by another program is tried
// five times, 20 ms apart; then the copy is dropped. True when the text is on the clipboard.
bool CopyTextToClipboard(HWND owner, std::wstring_view text);
