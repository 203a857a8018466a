#include "settings/SettingsDocument.h"

#include "json/Json.h"
#include "settings/TextConvert.h"

namespace {
void AppendBool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void AppendWide(std::string& out, const std::wstring& text) {
    AppendJsonString(out, WideToUtf8(text));
}

// One member line of a record: six spaces, the key, ": ", then the caller writes the value.
void BeginMember(std::string& out, const char* key) {
    out += "      \"";
    out += key;
    out += "\": ";
}

void EndMember(std::string& out) {
    out += ",\n";
}

void AppendRecord(std::string& out, const CardRecord& record) {
    const ColorPreset& preset = GetPreset(record.colorPresetId);
    out += "    {\n";
    BeginMember(out, "windowId");
    AppendWide(out, record.windowId);
    EndMember(out);
    BeginMember(out, "windowTitle");
    AppendWide(out, record.windowTitle);
    EndMember(out);
    BeginMember(out, "titleBarColor");
    AppendJsonString(out, preset.colorText);
    EndMember(out);
    BeginMember(out, "contentBackgroundColor");
    AppendJsonString(out, preset.colorText);
    EndMember(out);
    BeginMember(out, "borderColor");
    AppendJsonString(out, "#55FFFFFF");
    EndMember(out);
    BeginMember(out, "colorPresetId");
    AppendWide(out, preset.id);
    EndMember(out);
    BeginMember(out, "semiTransparent");
    AppendBool(out, record.semiTransparent);
    EndMember(out);
    BeginMember(out, "chromePinned");
    AppendBool(out, record.chromePinned);
    EndMember(out);
    BeginMember(out, "contentPanelExpanded");
    out += "true";
    EndMember(out);
    BeginMember(out, "excludeFromScreenCapture");
    AppendBool(out, record.excludeFromScreenCapture);
    EndMember(out);
    BeginMember(out, "left");
    if (record.hasPosition) {
        AppendJsonNumber(out, record.left);
    } else {
        out += "null";
    }
    EndMember(out);
    BeginMember(out, "top");
    if (record.hasPosition) {
        AppendJsonNumber(out, record.top);
    } else {
        out += "null";
    }
    EndMember(out);
    BeginMember(out, "width");
    AppendJsonNumber(out, record.width);
    EndMember(out);
    BeginMember(out, "height");
    AppendJsonNumber(out, record.height);
    EndMember(out);
    BeginMember(out, "cardKind");
    AppendJsonString(out, record.kind == CardKind::Text ? "text" : "shortcut");
    EndMember(out);
    BeginMember(out, "textContent");
    AppendWide(out, record.textContent);
    EndMember(out);
    BeginMember(out, "pinnedPaths");
    if (record.pinnedPaths.empty()) {
        out += "[]\n";
    } else {
        out += "[\n";
        for (size_t i = 0; i < record.pinnedPaths.size(); ++i) {
            out += "        ";
            AppendWide(out, record.pinnedPaths[i]);
            out += i + 1 < record.pinnedPaths.size() ? ",\n" : "\n";
        }
        out += "      ]\n";
    }
    out += "    }";
}
} // namespace

std::string BuildSettingsText(const AppSettings& settings) {
    std::string out;
    out.reserve(16384);
    out += "{\n  \"autoUpdate\": ";
    AppendBool(out, settings.autoUpdate);
    out += ",\n  \"pinnedPaths\": [],\n  \"windows\": [";
    if (settings.records.empty()) {
        out += "]\n}";
        return out;
    }
    out += "\n";
    for (size_t i = 0; i < settings.records.size(); ++i) {
        AppendRecord(out, *settings.records[i]);
        out += i + 1 < settings.records.size() ? ",\n" : "\n";
    }
    out += "  ]\n}";
    return out;
}
