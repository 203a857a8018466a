/*
 * Stamps each change and deletion of a card with a time and a device, so that copies on several
 * PCs can be compared. MarkContentChanged joins the current time with this PC's id and passes both
 * to StampContent, which records them on the card and in its list of seen changes. The functions
 * that take the time as an argument use no clock or settings of their own.
 */
#include "settings/ContentStamp.h"

#include "settings/DeviceIdentity.h"
#include "settings/Settings.h"

#include <windows.h>

#include <algorithm>

long long UnixTimeNowMs() {
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks =
        (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // FILETIME counts 100 ns from 1601; 11644473600 s lie between 1601 and 1970.
    constexpr unsigned long long kEpochOffset = 116444736000000000ULL;
    const long long ms = ticks < kEpochOffset ? 0 : static_cast<long long>((ticks - kEpochOffset) / 10000);
    // The offset may be negative, so the sum is held at 0 or above.
    return std::max(0LL, ms + ClockOffsetMs());
}

// Text that is not a plain number of up to 12 digits, with or without a minus, means no offset:
// "-250" gives -250, "+5" gives 0.
long long ClockOffsetFromText(std::wstring_view text) {
    const bool negative = !text.empty() && text.front() == L'-';
    const std::wstring_view digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 12) {
        return 0;
    }
    long long value = 0;
    for (const wchar_t c : digits) {
        if (c < L'0' || c > L'9') {
            return 0;
        }
        value = value * 10 + (c - L'0');
    }
    return negative ? -value : value;
}

long long SeenAt(const std::vector<SeenStamp>& seen, const std::wstring& device) {
    for (const SeenStamp& stamp : seen) {
        if (stamp.device == device) {
            return stamp.at;
        }
    }
    // A device without an entry reads as 0, earlier than any real change.
    return 0;
}

void RaiseSeen(std::vector<SeenStamp>& seen, const std::wstring& device, long long at) {
    for (SeenStamp& stamp : seen) {
        if (stamp.device == device) {
            // An entry never goes back, so taking in an older change leaves it as it is.
            stamp.at = std::max(stamp.at, at);
            return;
        }
    }
    seen.push_back({device, at});
}

void StampContent(CardRecord& record, long long nowMs, const std::wstring& device) {
    // A new stamp must be later than all the card has seen, even when this PC's clock runs behind.
    // At 1000, with a last change at 1500 and a seen one at 1700, it becomes 1701.
    long long at = std::max(nowMs, record.contentChangedAt + 1);
    for (const SeenStamp& stamp : record.contentSeen) {
        at = std::max(at, stamp.at + 1);
    }
    record.contentChangedAt = at;
    record.contentChangedBy = device;
    RaiseSeen(record.contentSeen, device, at);
}

CardTombstone TombstoneFor(const CardRecord& record, long long nowMs, const std::wstring& device) {
    // The deletion is dated at least 1 ms after the card's last change, so it counts as the later
    // of the two even with a slow clock.
    return {record.windowId, std::max(nowMs, record.contentChangedAt + 1), device};
}

void PruneTombstones(std::vector<CardTombstone>& tombstones, long long nowMs) {
    std::stable_sort(
        tombstones.begin(), tombstones.end(), [](const CardTombstone& a, const CardTombstone& b) {
            // Puts the tombstones of one card side by side, latest deletion first, so the loop
            // below can drop repeats by looking only at the last one kept.
            return a.windowId != b.windowId ? a.windowId < b.windowId : a.deletedAt > b.deletedAt;
        });
    std::vector<CardTombstone> kept;
    kept.reserve(tombstones.size());
    for (CardTombstone& tombstone : tombstones) {
        const bool repeat = !kept.empty() && kept.back().windowId == tombstone.windowId;
        // When a card's latest tombstone is too old it is not kept, and its earlier ones, no
        // longer seen as repeats, fail the same age test.
        if (!repeat && nowMs - tombstone.deletedAt <= kTombstoneKeepMs) {
            kept.push_back(std::move(tombstone));
        }
    }
    tombstones = std::move(kept);
}

const std::wstring& ThisDeviceId() {
    // A reference into the settings, so filling it in here changes the document itself, and later
    // calls return the same id.
    std::wstring& id = Settings().sync.deviceId;
    if (id.empty()) {
        id = NewCardId();
        Settings().sync.deviceMadeOn = ThisMachineMarker();
        // Kept from now on: a PC that changed its id would look like a new one to the others.
        ScheduleSave();
    }
    return id;
}

void MarkContentChanged(CardRecord& record) {
    StampContent(record, UnixTimeNowMs(), ThisDeviceId());
}
