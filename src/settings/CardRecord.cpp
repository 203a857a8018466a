/*
 * Owns the process's single settings document and the list of cards in it, and supplies the card
 * ids and colour presets that records refer to. Adding or removing a record changes the list in
 * memory and then asks for a save. A removal may first leave a tombstone, built from the record
 * while it still exists. The preset lookups work on a fixed table and touch no settings.
 */
#include "settings/CardRecord.h"

#include "settings/ContentStamp.h"
#include "settings/Settings.h"

#include <objbase.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cwchar>

// The first row is what GetPreset falls back to. The last six digits of colorText repeat the RGB
// values in hexadecimal (51, 50, 88 is 333258), so change both together.
const ColorPreset kColorPresets[kPresetCount] = {
    {L"sorvin", L"紺（Sorvin ロゴ）", RGB(51, 50, 88), "#CC333258"},
    {L"navy", L"青（ネイビー）", RGB(26, 42, 74), "#CC1A2A4A"},
    {L"black", L"黒（ブラック）", RGB(32, 32, 32), "#CC202020"},
    {L"wine", L"赤（ワイン）", RGB(64, 32, 48), "#CC402030"},
    {L"forest", L"緑（フォレスト）", RGB(32, 48, 40), "#CC203028"},
};

int FindPresetIndex(std::wstring_view id) {
    // The comparison needs a terminated string, which a view does not promise. It ignores letter
    // case.
    const std::wstring text(id);
    for (int i = 0; i < kPresetCount; ++i) {
        if (_wcsicmp(text.c_str(), kColorPresets[i].id) == 0) {
            return i;
        }
    }
    return -1;
}

const ColorPreset& GetPreset(std::wstring_view id) {
    const int index = FindPresetIndex(id);
    return kColorPresets[index < 0 ? 0 : index];
}

const ColorPreset& NearestPreset(COLORREF color) {
    int best = 0;
    long long bestDistance = INT_MAX;
    for (int i = 0; i < kPresetCount; ++i) {
        const COLORREF c = kColorPresets[i].color;
        const long long dr = static_cast<int>(GetRValue(color)) - GetRValue(c);
        const long long dg = static_cast<int>(GetGValue(color)) - GetGValue(c);
        const long long db = static_cast<int>(GetBValue(color)) - GetBValue(c);
        const long long distance = dr * dr + dg * dg + db * db;
        // Squared distances order the same as real ones, so no root is needed. On a tie the
        // earlier row stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return kColorPresets[best];
}

std::unique_ptr<CardRecord> NewCardRecord() {
    return std::make_unique<CardRecord>();
}

// Gives 32 lowercase hexadecimal digits without braces or dashes; the buffer of 40 leaves room for
// the terminator.
std::wstring FormatCardId(const GUID& g) {
    wchar_t text[40] = {};
    swprintf(text, 40, L"%08lx%04hx%04hx%02x%02x%02x%02x%02x%02x%02x%02x",
             static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
             g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::wstring NewCardId() {
    GUID guid = {};
    if (FAILED(CoCreateGuid(&guid))) {
        // Without a GUID the clock and a counter still keep identifiers of one run apart.
        static unsigned counter = 0;
        FILETIME now = {};
        GetSystemTimeAsFileTime(&now);
        guid.Data1 = now.dwLowDateTime;
        guid.Data2 = static_cast<unsigned short>(now.dwHighDateTime);
        guid.Data3 = static_cast<unsigned short>(++counter);
        guid.Data4[0] = static_cast<unsigned char>(GetCurrentProcessId());
    }
    return FormatCardId(guid);
}

AppSettings& Settings() {
    static AppSettings settings;
    return settings;
}

CardRecord* AddRecord(std::unique_ptr<CardRecord> record) {
    // Taken before the move empties record. The pointer stays good while the list grows, since
    // only the owning pointers move, and ends when RemoveRecord destroys the card.
    CardRecord* result = record.get();
    Settings().records.push_back(std::move(record));
    ScheduleSave();
    return result;
}

void RemoveRecord(CardRecord* record, bool leaveTombstone) {
    auto& records = Settings().records;
    // The other PCs learn of the deletion from this, rather than bring their copy back. Without a sync
    // folder there are none to tell, and the file keeps nothing of the card.
    if (leaveTombstone && !Settings().sync.syncFolder.empty()) {
        // This has to run before the erase below, which destroys the record it reads. ThisDeviceId
        // may create this PC's id on the way.
        Settings().sync.deletedCards.push_back(TombstoneFor(*record, UnixTimeNowMs(), ThisDeviceId()));
    }
    // unique_ptr entries cannot hold the same record twice, so removing the one match destroys it.
    records.erase(
        std::remove_if(records.begin(), records.end(),
                       [record](const std::unique_ptr<CardRecord>& r) { return r.get() == record; }),
        records.end());
    ScheduleSave();
}
