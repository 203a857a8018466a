/*
 * Copies text by opening the clipboard with retries, replacing its contents with one movable
 * block, and closing it again whether or not the block was placed.
 */
#include "memo/Clipboard.h"

#include <cstring>

namespace {
constexpr int kOpenAttempts = 5;
constexpr DWORD kRetryDelayMs = 20;

bool OpenClipboardPatiently(HWND owner) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (OpenClipboard(owner)) {
            return true;
        }
        Sleep(kRetryDelayMs);
    }
    return false;
}
} // namespace

bool CopyTextToClipboard(HWND owner, std::wstring_view text) {
    if (!OpenClipboardPatiently(owner)) {
        return false;
    }
    // The old contents are gone from here on, even if the allocation below fails.
    EmptyClipboard();
    // The view need not end in a NUL, so one unit is added: "abc" takes (3 + 1) * 2 = 8 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool placed = false;
    if (memory != nullptr) {
        if (void* target = GlobalLock(memory)) {
            std::memcpy(target, text.data(), text.size() * sizeof(wchar_t));
            static_cast<wchar_t*>(target)[text.size()] = L'\0';
            GlobalUnlock(memory);
            // On success the clipboard owns the memory.
            placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        // Still ours after a failed lock or hand-over.
        if (!placed) {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
    return placed;
}
