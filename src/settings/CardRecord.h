#pragma once
// The persistent model: one record per card, the settings document that owns
// them, and the built-in colour presets.
#include "text/SharedText.h"

#include <windows.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class CardKind { Text, Shortcut };

// One device's newest change that a card's shared content has taken in.
struct SeenStamp {
    std::wstring device;
    long long at = 0; // milliseconds since 1970, UTC
};

struct CardRecord {
    std::wstring windowId;
    std::wstring windowTitle = L"New card";
    std::wstring colorPresetId = L"sorvin";
    bool semiTransparent = false;
    bool chromePinned = false;
    bool excludeFromScreenCapture = false;
    bool hasPosition = false;
    double left = 0;
    double top = 0;
    double width = 520;
    double height = 600;
    CardKind kind = CardKind::Shortcut;
    // The memo (CR LF line ends). Shared with the save worker's snapshot until either changes it.
    SharedText textContent;
    std::vector<std::wstring> pinnedPaths;
    // When (milliseconds since 1970, UTC) and on which device the content that PCs share last changed:
    // title, kind, preset, translucency, memo text, pinned paths. 0 and empty for a record of an
    // earlier version, which counts as unchanged since then.
    long long contentChangedAt = 0;
    std::wstring contentChangedBy;
    // Per device, the newest of its changes this content has taken in. Two contents of one card of
    // which neither has seen all the other's changes were edited apart since they last agreed.
    std::vector<SeenStamp> contentSeen;
};

// What a deleted card leaves behind, so the other PCs delete it too rather than bring it back.
struct CardTombstone {
    std::wstring windowId;
    long long deletedAt = 0; // milliseconds since 1970, UTC
    std::wstring deletedBy;
};

// How long a tombstone is kept: a PC away for longer brings its copy of the card back.
constexpr long long kTombstoneKeepMs = 90LL * 24 * 60 * 60 * 1000;

// What sync keeps in the local settings file.
struct SyncSettings {
    // This PC's name among the synced ones; made on the first change, never in a synced file.
    std::wstring deviceId;
    // The marker of the machine and user the id was made for (settings/DeviceIdentity.h); empty in a
    // file of an earlier version.
    std::wstring deviceMadeOn;
    // The folder the user syncs by other means; empty is off.
    std::wstring syncFolder;
    std::vector<CardTombstone> deletedCards;
};

struct AppSettings {
    bool autoUpdate = true;
    // The program-wide hot keys as the file spells them; empty when the file names none (the
    // program's default then holds), so a file of an earlier version is written back unchanged.
    std::optional<std::wstring> searchHotkey;
    std::optional<std::wstring> raiseCardsHotkey;
    SyncSettings sync;
    std::vector<std::unique_ptr<CardRecord>> records;
};

struct ColorPreset {
    const wchar_t* id;
    const wchar_t* label;
    COLORREF color;
    const char* colorText;
};

constexpr int kPresetCount = 5;
extern const ColorPreset kColorPresets[kPresetCount];

int FindPresetIndex(std::wstring_view id);
const ColorPreset& GetPreset(std::wstring_view id);
const ColorPreset& NearestPreset(COLORREF color);

std::unique_ptr<CardRecord> NewCardRecord();
std::wstring NewCardId();
// The formatting half of NewCardId, apart so the layout can be checked on a known GUID.
std::wstring FormatCardId(const GUID& guid);

// The one settings document of the process.
AppSettings& Settings();
CardRecord* AddRecord(std::unique_ptr<CardRecord> record);
// While a sync folder is set, a deletion leaves a tombstone for the other PCs, unless the card never was
// anyone's (the stand-in card of a start whose settings file was held).
void RemoveRecord(CardRecord* record, bool leaveTombstone = true);
