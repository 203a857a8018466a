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
};

struct AppSettings {
    bool autoUpdate = true;
    // The program-wide hot keys as the file spells them; empty when the file names none (the
    // program's default then holds), so a file of an earlier version is written back unchanged.
    std::optional<std::wstring> searchHotkey;
    std::optional<std::wstring> raiseCardsHotkey;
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
void RemoveRecord(CardRecord* record);
