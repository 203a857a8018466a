#include "settings/PinnedPaths.h"

#include <cstdint>
#include <cstring>
#include <cwctype>
#include <string_view>
#include <xmmintrin.h>

namespace {
// The fold of _wcsicmp: ASCII letters directly, everything else through the same towlower.
wchar_t Fold(wchar_t c) {
    if (c < 0x80) {
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
    }
    return static_cast<wchar_t>(std::towlower(c));
}

// _wcsicmp sees a string only up to its first NUL.
std::wstring_view Compared(const std::wstring& path) {
    return std::wstring_view(path.c_str());
}

constexpr std::uint64_t kLanes = 0x0001000100010001ull;

// Four UTF-16 units at once when all are ASCII: a lane from 'A' to 'Z' gains 0x20.
std::uint64_t FoldAsciiLanes(std::uint64_t units) {
    const std::uint64_t fromA = units + kLanes * (0x80 - L'A');
    const std::uint64_t pastZ = units + kLanes * (0x80 - L'Z' - 1);
    return units | ((fromA & ~pastZ & kLanes * 0x80) >> 2);
}

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
    hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

// Paths are mostly ASCII, so they are hashed four folded units a step; the hash depends only on the
// folded units, never on how they were grouped.
std::uint64_t FoldedHash(std::wstring_view text) {
    static_assert(sizeof(wchar_t) == 2, "UTF-16 units");
    std::uint64_t hash = text.size();
    size_t at = 0;
    for (; at + 4 <= text.size(); at += 4) {
        std::uint64_t units;
        std::memcpy(&units, text.data() + at, sizeof(units));
        if ((units & (kLanes * 0xFF80)) == 0) {
            units = FoldAsciiLanes(units);
        } else {
            std::uint64_t folded = 0;
            for (size_t i = 0; i < 4; ++i) {
                folded |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(Fold(text[at + i])))
                          << (16 * i);
            }
            units = folded;
        }
        hash = Mix(hash, units);
    }
    std::uint64_t rest = 0;
    for (size_t i = 0; at + i < text.size(); ++i) {
        rest |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(Fold(text[at + i]))) << (16 * i);
    }
    return Mix(hash, rest);
}

bool FoldedEqual(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && Fold(a[i]) != Fold(b[i])) {
            return false;
        }
    }
    return true;
}

// A slot holds a kept path's index and the upper half of its hash; kFree marks an empty one.
struct Slot {
    std::uint32_t tag;
    std::uint32_t index;
};
constexpr std::uint32_t kFree = UINT32_MAX;
// How far ahead the slot of a later path is fetched, to overlap the cache misses of the lookups.
constexpr size_t kPrefetchAhead = 16;
} // namespace

void DropDuplicatePaths(std::vector<std::wstring>& paths) {
    const size_t count = paths.size();
    // A settings file holds far fewer than 2^32 paths; the guard keeps the indices honest anyway.
    if (count < 2 || count >= kFree) {
        return;
    }
    std::vector<std::uint64_t> hashes(count);
    for (size_t i = 0; i < count; ++i) {
        hashes[i] = FoldedHash(Compared(paths[i]));
    }
    // Open addressing at most half full, so a probe ends after a step or two.
    size_t capacity = 16;
    while (capacity < count * 2) {
        capacity *= 2;
    }
    const size_t mask = capacity - 1;
    std::vector<Slot> slots(capacity, Slot{0, kFree});
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i + kPrefetchAhead < count) {
            _mm_prefetch(reinterpret_cast<const char*>(&slots[hashes[i + kPrefetchAhead] & mask]),
                         _MM_HINT_T0);
        }
        const std::uint64_t hash = hashes[i];
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        size_t at = hash & mask;
        bool taken = false;
        for (; slots[at].index != kFree; at = (at + 1) & mask) {
            if (slots[at].tag == tag && FoldedEqual(Compared(paths[slots[at].index]), Compared(paths[i]))) {
                taken = true;
                break;
            }
        }
        if (taken) {
            continue;
        }
        if (kept != i) {
            paths[kept] = std::move(paths[i]);
        }
        slots[at] = Slot{tag, static_cast<std::uint32_t>(kept)};
        ++kept;
    }
    paths.resize(kept);
}
