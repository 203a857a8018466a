#pragma once
// The sizes the reader and the writers of settings.json agree on: the reader takes a file of up to
// kMaxSettingsFileSize bytes, so nothing may be written that is larger. The memo, the one value a
// user can grow without end, stops at a length whose file text fits with room to spare.
#include <cstddef>

// Anything larger is not a settings file this program wrote; it is kept aside, never parsed.
constexpr unsigned long long kMaxSettingsFileSize = 256ull * 1024 * 1024;

// UTF-16 units a memo accepts. The writer spends at most six bytes on one unit (a control
// character becomes "\u001b"), so even the worst memo of this length leaves 64 MiB for the rest.
constexpr size_t kMaxMemoLength = 32u * 1024 * 1024;
static_assert(6ull * kMaxMemoLength + 64ull * 1024 * 1024 <= kMaxSettingsFileSize,
              "the longest memo must fit a file the reader takes");

// The writer keeps the last file that fits rather than write one the next start would refuse.
inline bool FitsSettingsFile(unsigned long long bytes) {
    return bytes <= kMaxSettingsFileSize;
}

// A memo read from an older file may already be longer than the limit; it is never cut.
inline size_t MemoTextLimit(size_t loadedLength) {
    return loadedLength > kMaxMemoLength ? loadedLength : kMaxMemoLength;
}
