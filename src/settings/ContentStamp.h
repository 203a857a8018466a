#pragma once
// When and where a card's shared content changed: the stamps that sync between PCs compares.
#include "settings/CardRecord.h"

#include <string>
#include <string_view>
#include <vector>

// Milliseconds since 1970, UTC, as this PC's clock says (with a test instance's offset).
long long UnixTimeNowMs();
// A test instance's clock offset: signed decimal milliseconds of up to 12 digits, else 0.
long long ClockOffsetFromText(std::wstring_view text);

// The newest change of device that seen holds, 0 when none.
long long SeenAt(const std::vector<SeenStamp>& seen, const std::wstring& device);
// Raises device's entry to at (adds it when missing).
void RaiseSeen(std::vector<SeenStamp>& seen, const std::wstring& device, long long at);

// Records a change of the shared content made on device at nowMs. The stamp never falls behind the
// content it replaces (a clock set back, a stamp from a PC slightly ahead), so the edit made after
// another is always the newer one.
void StampContent(CardRecord& record, long long nowMs, const std::wstring& device);
// The tombstone of a card deleted on device at nowMs, newer than the card's last change.
CardTombstone TombstoneFor(const CardRecord& record, long long nowMs, const std::wstring& device);
// Keeps one tombstone per card (the newest) and drops those older than kTombstoneKeepMs.
void PruneTombstones(std::vector<CardTombstone>& tombstones, long long nowMs);

// This PC's device id in Settings(), made on first use.
const std::wstring& ThisDeviceId();
// StampContent now, on this PC.
void MarkContentChanged(CardRecord& record);
