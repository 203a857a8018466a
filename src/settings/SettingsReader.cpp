/*
 * Turns a parsed settings document into card records, program settings and deletion marks. The
 * helpers in the unnamed namespace read one member each and turn a missing or wrongly typed one
 * into nothing, an empty text, zero or a fallback, so a bad member costs its own value and not the
 * whole card. RecordFromJson builds one card from them, and RecordsFromDocument runs it over the
 * "windows" array. ProgramSettingsFromDocument fills in what is stored beside the cards, and
 * IsSettingsDocument uses the number of records read to judge whether the document was a settings
 * document.
 */
#include "settings/SettingsDocument.h"

#include "text/Whitespace.h"
#include "json/Json.h"
#include "settings/PinnedPaths.h"
#include "settings/StoredGeometry.h"
#include "settings/TextConvert.h"

#include <cmath>
#include <cwchar>
#include <optional>

namespace {
// A member that is a string and not blank, converted and trimmed.
std::optional<std::wstring> TextValue(const JsonValue& object, std::string_view key) {
    const JsonValue* member = FindMember(object, key);
    if (member == nullptr || member->kind != JsonKind::String) {
        return std::nullopt;
    }
    // Utf8ToWide gives an empty text when it fails, so a failed conversion counts as missing, just
    // like a blank string.
    std::wstring text = TrimWhitespace(Utf8ToWide(member->stringValue));
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

// Infinities and NaNs count as missing: a NaN has no JSON spelling that reads back,
// so keeping one would make the next save unreadable.
std::optional<double> NumberValue(const JsonValue& object, std::string_view key) {
    const JsonValue* member = FindMember(object, key);
    if (member == nullptr || member->kind != JsonKind::Number || !std::isfinite(member->numberValue)) {
        return std::nullopt;
    }
    return member->numberValue;
}

// Older files name the colour instead of the preset: the nearest preset stands in.
std::wstring PresetFromTitleBarColor(const JsonValue& object) {
    const std::optional<std::wstring> text = TextValue(object, "titleBarColor");
    // With the '#', six digits make 7 units and eight digits make 9; other lengths go to the first
    // preset.
    if (text && text->size() > 6 && (*text)[0] == L'#' && (text->size() == 7 || text->size() == 9)) {
        const unsigned long value = std::wcstoul(text->c_str() + 1, nullptr, 16);
        // Only the low 24 bits are used, so a leading alpha pair drops out: "#55FF8000" gives red
        // 255, green 128 and blue 0, the same as "#FF8000".
        const COLORREF color = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
        return NearestPreset(color).id;
    }
    return kColorPresets[0].id;
}

// A stamp: whole milliseconds since 1970, not before it and not beyond what a double holds exactly.
long long StampValue(const JsonValue& object, std::string_view key) {
    const std::optional<double> value = NumberValue(object, key);
    constexpr double kLargest = 9007199254740992.0; // 2^53
    // Zero stands for "no stamp": missing, negative and too large values all end there, and
    // ReadContentStamps relies on it to drop entries.
    if (!value || *value < 0 || *value > kLargest) {
        return 0;
    }
    return static_cast<long long>(std::floor(*value));
}

// A member that is a string, converted, with nothing trimmed (ids are compared exactly).
std::wstring IdValue(const JsonValue& object, std::string_view key) {
    const JsonValue* member = FindMember(object, key);
    return member != nullptr && member->kind == JsonKind::String ? Utf8ToWide(member->stringValue)
                                                                 : std::wstring();
}

// A size of 1 or less counts as missing and gives the fallback; a larger one is clamped. With a
// minimum of 320, a stored 0 gives the fallback, 50 gives 320 and 20000 gives 16384.
double SizeValue(const JsonValue& object, std::string_view key, double minimum, double fallback) {
    const std::optional<double> value = NumberValue(object, key);
    return value && *value > 1 ? ClampCardExtent(*value, minimum) : fallback;
}
} // namespace

// Starts from a new record and replaces its title, position, size and text only where the object
// holds a usable value, so the defaults of NewCardRecord stand for the rest.
std::unique_ptr<CardRecord> RecordFromJson(const JsonValue& object) {
    auto record = NewCardRecord();

    std::optional<std::wstring> id = TextValue(object, "windowId");
    record->windowId = id ? std::move(*id) : NewCardId();
    if (std::optional<std::wstring> title = TextValue(object, "windowTitle")) {
        record->windowTitle = std::move(*title);
    }

    std::optional<std::wstring> preset = TextValue(object, "colorPresetId");
    // An id that is not in the preset table is handled like a missing one, so the colour gets its
    // chance before the first preset is taken.
    if (preset && FindPresetIndex(*preset) >= 0) {
        record->colorPresetId = std::move(*preset);
    } else {
        record->colorPresetId = PresetFromTitleBarColor(object);
    }

    record->semiTransparent = MemberBool(object, "semiTransparent");
    record->chromePinned = MemberBool(object, "chromePinned");
    record->excludeFromScreenCapture = MemberBool(object, "excludeFromScreenCapture");

    const std::optional<double> left = NumberValue(object, "left");
    const std::optional<double> top = NumberValue(object, "top");
    // A position needs both halves. The writer puts null in both when a card has none, and null is
    // not a number, so the card reads back without a position.
    if (left && top) {
        record->hasPosition = true;
        record->left = ClampCardCoordinate(*left);
        record->top = ClampCardCoordinate(*top);
    }
    record->width = SizeValue(object, "width", kMinCardWidth, record->width);
    record->height = SizeValue(object, "height", kMinCardHeight, record->height);

    const std::optional<std::wstring> kind = TextValue(object, "cardKind");
    // The comparison ignores case; a missing or unknown kind makes a shortcut card.
    record->kind = kind && _wcsicmp(kind->c_str(), L"text") == 0 ? CardKind::Text : CardKind::Shortcut;

    // Read without TextValue, which would trim the text and drop a blank one: spaces and line
    // breaks at the ends of a memo belong to it.
    const JsonValue* text = FindMember(object, "textContent");
    if (text != nullptr && text->kind == JsonKind::String) {
        record->textContent = Utf8ToWide(text->stringValue);
    }

    const JsonValue* paths = FindMember(object, "pinnedPaths");
    if (paths != nullptr && paths->kind == JsonKind::Array) {
        record->pinnedPaths.reserve(paths->elements.size());
        for (const JsonValue& element : paths->elements) {
            if (element.kind != JsonKind::String) {
                continue;
            }
            std::wstring path = TrimWhitespace(Utf8ToWide(element.stringValue));
            if (!path.empty()) {
                record->pinnedPaths.push_back(std::move(path));
            }
        }
        // Runs after the loop, when each path is already trimmed, so entries that differ only in
        // surrounding blanks are compared as the same text.
        DropDuplicatePaths(record->pinnedPaths);
    }
    ReadContentStamps(object, *record);
    return record;
}

// Adds to contentSeen without clearing it, so the record should come in with an empty list, or
// entries pile up on a second call.
void ReadContentStamps(const JsonValue& object, CardRecord& record) {
    record.contentChangedAt = StampValue(object, "contentChangedAt");
    record.contentChangedBy = IdValue(object, "contentChangedBy");
    const JsonValue* seen = FindMember(object, "contentSeen");
    if (seen != nullptr && seen->kind == JsonKind::Array) {
        for (const JsonValue& element : seen->elements) {
            std::wstring device = IdValue(element, "device");
            const long long at = StampValue(element, "at");
            if (element.kind == JsonKind::Object && !device.empty() && at > 0) {
                record.contentSeen.push_back({std::move(device), at});
            }
        }
    }
}

// Takes a pointer so that the result of FindMember can be passed straight in: null, or a value
// that is no array, gives an empty list.
std::vector<CardTombstone> TombstonesFromJson(const JsonValue* list) {
    std::vector<CardTombstone> tombstones;
    if (list == nullptr || list->kind != JsonKind::Array) {
        return tombstones;
    }
    for (const JsonValue& element : list->elements) {
        std::wstring id = IdValue(element, "windowId");
        if (element.kind == JsonKind::Object && !id.empty()) {
            // The id alone is enough to keep an entry; an unusable time is stored as 0 and an
            // unusable device as an empty text.
            tombstones.push_back(
                {std::move(id), StampValue(element, "deletedAt"), IdValue(element, "deletedBy")});
        }
    }
    return tombstones;
}

// Sets autoUpdate only when the document holds a real boolean, so the caller must give it a
// default first. Elements that are not objects are skipped, so there can be fewer records than
// array elements.
std::vector<std::unique_ptr<CardRecord>> RecordsFromDocument(const JsonValue& document, bool& autoUpdate) {
    std::vector<std::unique_ptr<CardRecord>> records;
    if (document.kind != JsonKind::Object) {
        return records;
    }
    const JsonValue* update = FindMember(document, "autoUpdate");
    if (update != nullptr && update->kind == JsonKind::Bool) {
        autoUpdate = update->boolValue;
    }
    const JsonValue* windows = FindMember(document, "windows");
    if (windows != nullptr && windows->kind == JsonKind::Array) {
        for (const JsonValue& element : windows->elements) {
            if (element.kind == JsonKind::Object) {
                records.push_back(RecordFromJson(element));
            }
        }
    }
    return records;
}

// Hotkeys and sync folder keep the caller's values when the document has no usable ones; the
// device fields and the deletion list are overwritten even when absent.
void ProgramSettingsFromDocument(const JsonValue& document, AppSettings& settings) {
    if (document.kind != JsonKind::Object) {
        return;
    }
    // Unlike TextValue, this keeps a blank string as a present but empty value, so an emptied
    // hotkey stays distinct from one that was never stored.
    const auto read = [&](std::string_view key, std::optional<std::wstring>& value) {
        const JsonValue* member = FindMember(document, key);
        if (member != nullptr && member->kind == JsonKind::String) {
            value = TrimWhitespace(Utf8ToWide(member->stringValue));
        }
    };
    read("searchHotkey", settings.searchHotkey);
    read("raiseCardsHotkey", settings.raiseCardsHotkey);
    settings.sync.deviceId = IdValue(document, "deviceId");
    settings.sync.deviceMadeOn = IdValue(document, "deviceIdMadeOn");
    if (const std::optional<std::wstring> folder = TextValue(document, "syncFolder")) {
        settings.sync.syncFolder = *folder;
    }
    settings.sync.deletedCards = TombstonesFromJson(FindMember(document, "deletedWindows"));
}

// Without records, only a "windows" array that is itself empty will do: "windows": [] is accepted,
// while "windows": [1, 2] yields no records either and is refused.
bool IsSettingsDocument(const JsonValue& document, size_t records) {
    if (records > 0) {
        return true;
    }
    const JsonValue* windows = FindMember(document, "windows");
    return windows != nullptr && windows->kind == JsonKind::Array && windows->elements.empty();
}
