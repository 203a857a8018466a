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
    if (text && text->size() > 6 && (*text)[0] == L'#' && (text->size() == 7 || text->size() == 9)) {
        const unsigned long value = std::wcstoul(text->c_str() + 1, nullptr, 16);
        const COLORREF color = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
        return NearestPreset(color).id;
    }
    return kColorPresets[0].id;
}

double SizeValue(const JsonValue& object, std::string_view key, double minimum, double fallback) {
    const std::optional<double> value = NumberValue(object, key);
    return value && *value > 1 ? ClampCardExtent(*value, minimum) : fallback;
}
} // namespace

std::unique_ptr<CardRecord> RecordFromJson(const JsonValue& object) {
    auto record = NewCardRecord();

    std::optional<std::wstring> id = TextValue(object, "windowId");
    record->windowId = id ? std::move(*id) : NewCardId();
    if (std::optional<std::wstring> title = TextValue(object, "windowTitle")) {
        record->windowTitle = std::move(*title);
    }

    std::optional<std::wstring> preset = TextValue(object, "colorPresetId");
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
    if (left && top) {
        record->hasPosition = true;
        record->left = ClampCardCoordinate(*left);
        record->top = ClampCardCoordinate(*top);
    }
    record->width = SizeValue(object, "width", kMinCardWidth, record->width);
    record->height = SizeValue(object, "height", kMinCardHeight, record->height);

    const std::optional<std::wstring> kind = TextValue(object, "cardKind");
    record->kind = kind && _wcsicmp(kind->c_str(), L"text") == 0 ? CardKind::Text : CardKind::Shortcut;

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
        DropDuplicatePaths(record->pinnedPaths);
    }
    return record;
}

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

void ProgramSettingsFromDocument(const JsonValue& document, AppSettings& settings) {
    if (document.kind != JsonKind::Object) {
        return;
    }
    const auto read = [&](std::string_view key, std::optional<std::wstring>& value) {
        const JsonValue* member = FindMember(document, key);
        if (member != nullptr && member->kind == JsonKind::String) {
            value = TrimWhitespace(Utf8ToWide(member->stringValue));
        }
    };
    read("searchHotkey", settings.searchHotkey);
    read("raiseCardsHotkey", settings.raiseCardsHotkey);
}

bool IsSettingsDocument(const JsonValue& document, size_t records) {
    if (records > 0) {
        return true;
    }
    const JsonValue* windows = FindMember(document, "windows");
    return windows != nullptr && windows->kind == JsonKind::Array && windows->elements.empty();
}
