/*
 * Turns a backup's time, card count and reason into a file name and back, and decides from plain
 * times when a periodic backup is due and which backups go. Parsing walks one view from front to
 * back: each Take helper checks the next piece and cuts it off, so the calls must follow the order
 * in which the name is built. Building and parsing share one table of suffixes. Nothing here
 * touches the disk or reads the clock; the caller passes in the times and acts on the answers.
 */
#include "settings/BackupRules.h"

#include <algorithm>
#include <cwchar>
#include <numeric>

namespace {
struct ReasonName {
    BackupReason reason;
    const wchar_t* suffix;
};
// Periodic has no row: its names carry no suffix, and SuffixOf falls through to an empty one. No
// suffix here begins another, so the parser may stop at the first match; a new one must keep to
// that.
constexpr ReasonName kReasonNames[] = {
    {BackupReason::BeforeDelete, L"-delete"},
    {BackupReason::BeforeRestore, L"-restore"},
    {BackupReason::BeforeReplace, L"-replace"},
    {BackupReason::BeforeSync, L"-sync"},
};

const wchar_t* SuffixOf(BackupReason reason) {
    for (const ReasonName& name : kReasonNames) {
        if (name.reason == reason) {
            return name.suffix;
        }
    }
    return L"";
}

bool StartsWith(std::wstring_view text, std::wstring_view start) {
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

// Reads `count` decimal digits from the front of text; false when they are not all digits.
bool TakeDigits(std::wstring_view& text, size_t count, unsigned& value) {
    if (text.size() < count) {
        return false;
    }
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(text[i] - L'0');
    }
    // The view moves on only once all digits have passed; on failure text stays where it was,
    // though value may hold part of a number.
    text.remove_prefix(count);
    return true;
}

// One to six digits without a leading zero.
bool TakeNumber(std::wstring_view& text, unsigned& value) {
    size_t length = 0;
    // Counts up to seven digits, one more than allowed, so that a longer run is refused below
    // rather than cut to its first six.
    while (length < text.size() && length < 7 && text[length] >= L'0' && text[length] <= L'9') {
        ++length;
    }
    // A leading zero is refused because BackupFileName never writes one: "0" and "12" pass, "012"
    // does not.
    if (length == 0 || length > 6 || (length > 1 && text[0] == L'0')) {
        return false;
    }
    return TakeDigits(text, length, value);
}

bool TakeLiteral(std::wstring_view& text, std::wstring_view literal) {
    if (!StartsWith(text, literal)) {
        return false;
    }
    text.remove_prefix(literal.size());
    return true;
}

// Equal times are not newer in either direction, which the sort in BackupsToPrune needs for a
// valid order.
bool IsNewer(const BackupStamp& a, const BackupStamp& b) {
    return a.timeMs > b.timeMs;
}
} // namespace

// For 5 March 2024, 07:08:09, with 12 cards, BeforeDelete and attempt 2, the name is
// "settings-20240305-070809-12c-delete-2.json". Attempt 1 adds no number.
std::wstring BackupFileName(const SYSTEMTIME& utc, size_t cards, BackupReason reason, int attempt) {
    wchar_t name[120] = {};
    swprintf(name, 120, L"settings-%04u%02u%02u-%02u%02u%02u-%zuc%ls", utc.wYear, utc.wMonth, utc.wDay,
             utc.wHour, utc.wMinute, utc.wSecond, cards, SuffixOf(reason));
    std::wstring result = name;
    if (attempt > 1) {
        result += L"-" + std::to_wstring(attempt);
    }
    return result + L".json";
}

std::optional<BackupNameParts> ParseBackupFileName(std::wstring_view name) {
    // The defaults stand for what a name leaves out: no suffix means Periodic, no number means
    // attempt 1.
    BackupNameParts parts;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, cards = 0;
    if (!TakeLiteral(name, L"settings-") || !TakeDigits(name, 4, year) || !TakeDigits(name, 2, month) ||
        !TakeDigits(name, 2, day) || !TakeLiteral(name, L"-") || !TakeDigits(name, 2, hour) ||
        !TakeDigits(name, 2, minute) || !TakeDigits(name, 2, second) || !TakeLiteral(name, L"-") ||
        !TakeNumber(name, cards) || !TakeLiteral(name, L"c")) {
        return std::nullopt;
    }
    for (const ReasonName& reason : kReasonNames) {
        if (TakeLiteral(name, reason.suffix)) {
            parts.reason = reason.reason;
            break;
        }
    }
    if (TakeLiteral(name, L"-")) {
        // The first attempt is never numbered, so "-0" and "-1" are refused here as names
        // BackupFileName does not make.
        unsigned attempt = 0;
        if (!TakeNumber(name, attempt) || attempt < 2) {
            return std::nullopt;
        }
        parts.attempt = static_cast<int>(attempt);
    }
    // The whole rest must match, so a name with text left over before or after the extension is
    // refused.
    if (name != L".json") {
        return std::nullopt;
    }
    parts.utc.wYear = static_cast<WORD>(year);
    parts.utc.wMonth = static_cast<WORD>(month);
    parts.utc.wDay = static_cast<WORD>(day);
    parts.utc.wHour = static_cast<WORD>(hour);
    parts.utc.wMinute = static_cast<WORD>(minute);
    parts.utc.wSecond = static_cast<WORD>(second);
    FILETIME file{};
    // Rejects the 30th of February and the 25th hour alike.
    if (!SystemTimeToFileTime(&parts.utc, &file)) {
        return std::nullopt;
    }
    parts.timeMs = TimeMsOf(parts.utc);
    parts.cards = cards;
    return parts;
}

// A FILETIME counts steps of 100 ns, 10,000 to the millisecond. A date that does not exist gives
// 0.
ULONGLONG TimeMsOf(const SYSTEMTIME& utc) {
    FILETIME file{};
    if (!SystemTimeToFileTime(&utc, &file)) {
        return 0;
    }
    return ((static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime) / 10000;
}

SYSTEMTIME SystemTimeOfMs(ULONGLONG timeMs) {
    const ULONGLONG ticks = timeMs * 10000;
    FILETIME file{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{};
    FileTimeToSystemTime(&file, &utc);
    return utc;
}

bool IsPeriodicBackupDue(std::optional<ULONGLONG> newestMs, ULONGLONG nowMs, const BackupSchedule& schedule) {
    // This must come before the subtraction below: the times are unsigned, so a clock set back
    // would wrap to a huge span.
    if (!newestMs || nowMs < *newestMs) {
        return true;
    }
    // A day length of 0 would divide by zero below, so it counts as 1 ms.
    const ULONGLONG dayMs = std::max<ULONGLONG>(schedule.dayMs, 1);
    // Days are numbered by whole division, so with the default length they turn at midnight UTC. A
    // backup at 23:58 and a save at 00:01 are only 3 minutes apart, but the day numbers differ and
    // a backup is due.
    return nowMs - *newestMs >= schedule.intervalMs || nowMs / dayMs != *newestMs / dayMs;
}

std::vector<size_t> BackupsToPrune(const std::vector<BackupStamp>& backups, const BackupSchedule& schedule) {
    // Indices are sorted instead of the stamps, so the result still refers to the caller's list.
    // Stamps of equal time keep the caller's order, and the earlier one counts as newer.
    std::vector<size_t> order(backups.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return IsNewer(backups[a], backups[b]); });
    const ULONGLONG dayMs = std::max<ULONGLONG>(schedule.dayMs, 1);
    std::vector<bool> kept(backups.size(), false);
    size_t periodic = 0;
    size_t snapshots = 0;
    size_t syncSnapshots = 0;
    size_t days = 0;
    std::optional<ULONGLONG> lastDay;
    for (size_t index : order) {
        const BackupStamp& stamp = backups[index];
        if (stamp.reason == BackupReason::BeforeSync) {
            // The count is compared before it goes up, so a limit of 10 keeps ranks 0 to 9 and a
            // limit of 0 keeps none.
            kept[index] = syncSnapshots++ < schedule.keepSyncSnapshots;
            continue;
        }
        if (stamp.reason != BackupReason::Periodic) {
            kept[index] = snapshots++ < schedule.keepSnapshots;
            continue;
        }
        const ULONGLONG day = stamp.timeMs / dayMs;
        // Newest first, so the first one met of a day is that day's last.
        const bool firstOfDay = !lastDay || day != *lastDay;
        if (firstOfDay) {
            lastDay = day;
            ++days;
        }
        // With keepNewest 2 and keepDays 2, take backups of Tuesday 12:00, 11:00 and 10:00, Monday
        // 15:00 and 14:00, and Sunday 9:00. The first two stay as the newest and Monday 15:00 as
        // the last of the second day; the other three go. Days already covered by keepNewest count
        // towards keepDays too.
        kept[index] = periodic++ < schedule.keepNewest || (firstOfDay && days <= schedule.keepDays);
    }
    std::vector<size_t> pruned;
    for (size_t index = 0; index < backups.size(); ++index) {
        if (!kept[index]) {
            pruned.push_back(index);
        }
    }
    return pruned;
}

ULONGLONG ShortenedSpan(std::wstring_view text, ULONGLONG builtIn) {
    // Twelve digits at most keep the sum below far from overflowing.
    if (text.empty() || text.size() > 12) {
        return builtIn;
    }
    ULONGLONG value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return builtIn;
        }
        value = value * 10 + static_cast<ULONGLONG>(c - L'0');
    }
    // With a builtIn of 600000, "5000" gives 5000, while "0" and "700000" both give 600000.
    return value >= 1 && value <= builtIn ? value : builtIn;
}
