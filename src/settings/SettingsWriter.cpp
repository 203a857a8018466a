/*
 * Builds the text of the settings document by appending to a single string, with the layout
 * written out by hand. BuildSettingsText puts the program settings first and then sends each card
 * through AppendRecord, which ends with AppendContentStamps. Since all of them add to the end of
 * the same string, the commas depend on the order of calls: optional members bring a leading
 * comma, while members closed by EndMember leave a trailing one. The keys must stay the ones the
 * reader looks up.
 */
#include "settings/SettingsDocument.h"

#include "json/Json.h"
#include "settings/TextConvert.h"

#include <algorithm>

namespace {
// A memo can hold megabytes. It goes into the document a piece at a time, each piece converted into
// a buffer that stays in the cache, rather than as a UTF-8 copy of the whole text that is measured,
// written and read again.
constexpr size_t kPieceUnits = 8192;

void AppendBool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void AppendWide(std::string& out, std::wstring_view text) {
    if (text.size() <= kPieceUnits) {
        AppendJsonString(out, WideToUtf8(text));
        return;
    }
    // Remembered so that a failed piece can be undone.
    const size_t start = out.size();
    // Room for three bytes a unit, the most UTF-8 takes; only what is written is ever touched.
    out.reserve(out.size() + text.size() * 3 + 2);
    out.push_back('"');
    std::string piece;
    for (size_t at = 0; at < text.size();) {
        // Only a full piece can be shortened, so count never reaches 0 and the loop always moves
        // on. In a text of 10000 units with a high surrogate at index 8191, the pieces are 8191
        // and 1809 units long.
        size_t count = std::min(kPieceUnits, text.size() - at);
        // A surrogate pair is converted in one piece, so the pieces give the bytes of the whole.
        if (at + count < text.size() && IS_HIGH_SURROGATE(text[at + count - 1])) {
            --count;
        }
        if (!WideToUtf8Into(text.substr(at, count), piece)) {
            // Takes back the opening quote and the pieces already written; otherwise the whole
            // text would follow a broken first half.
            out.resize(start);
            AppendJsonString(out, WideToUtf8(text));
            return;
        }
        AppendJsonStringContent(out, piece);
        at += count;
    }
    out.push_back('"');
}

// One member line of a record: six spaces, the key, ": ", then the caller writes the value.
void BeginMember(std::string& out, const char* key) {
    out += "      \"";
    // The key goes in unescaped, so it must not hold quotes or backslashes.
    out += key;
    out += "\": ";
}

// Leaves a comma behind, so it may be called only when another member is sure to follow.
void EndMember(std::string& out) {
    out += ",\n";
}

void AppendRecord(std::string& out, const CardRecord& record) {
    // The preset supplies both colours and the id written below. The reader turns to titleBarColor
    // only when it does not know colorPresetId.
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
        out += "[]";
    } else {
        out += "[\n";
        for (size_t i = 0; i < record.pinnedPaths.size(); ++i) {
            out += "        ";
            AppendWide(out, record.pinnedPaths[i]);
            out += i + 1 < record.pinnedPaths.size() ? ",\n" : "\n";
        }
        out += "      ]";
    }
    // The paths were closed without EndMember because they are the last member when there are no
    // stamps to write; the stamps bring their own comma.
    AppendContentStamps(out, record, "      ");
    out += "\n    }";
}

// The cast is exact up to 2^53, the same bound StampValue accepts on reading.
void AppendStamp(std::string& out, long long at) {
    AppendJsonNumber(out, static_cast<double>(at));
}
} // namespace

// Expects the text to end right after a value, with no comma. The three members are written
// together or not at all: with a change time of 0 and no devices seen, nothing is added, not even
// contentChangedBy.
void AppendContentStamps(std::string& out, const CardRecord& record, const char* indent) {
    if (record.contentChangedAt == 0 && record.contentSeen.empty()) {
        return;
    }
    out += ",\n";
    out += indent;
    out += "\"contentChangedAt\": ";
    AppendStamp(out, record.contentChangedAt);
    out += ",\n";
    out += indent;
    out += "\"contentChangedBy\": ";
    AppendWide(out, record.contentChangedBy);
    out += ",\n";
    out += indent;
    out += "\"contentSeen\": [";
    for (size_t i = 0; i < record.contentSeen.size(); ++i) {
        out += i == 0 ? "{\"device\": " : ", {\"device\": ";
        AppendWide(out, record.contentSeen[i].device);
        out += ", \"at\": ";
        AppendStamp(out, record.contentSeen[i].at);
        out += "}";
    }
    out += "]";
}

// Writes the member without a comma before or after it; the caller places those. The indent is
// that of the member's own line: entries go two spaces deeper, and an empty list stays "[]" on one
// line.
void AppendTombstones(std::string& out, const std::vector<CardTombstone>& tombstones, const char* indent) {
    out += "\"deletedWindows\": [";
    for (size_t i = 0; i < tombstones.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        out += indent;
        out += "  {\"windowId\": ";
        AppendWide(out, tombstones[i].windowId);
        out += ", \"deletedAt\": ";
        AppendStamp(out, tombstones[i].deletedAt);
        out += ", \"deletedBy\": ";
        AppendWide(out, tombstones[i].deletedBy);
        out += "}";
    }
    if (!tombstones.empty()) {
        out += "\n";
        out += indent;
    }
    out += "]";
}

std::string BuildSettingsText(const AppSettings& settings) {
    std::string out;
    out.reserve(16384);
    // This member is written unconditionally and first, so each later one can start with a comma
    // without checking what came before.
    out += "{\n  \"autoUpdate\": ";
    AppendBool(out, settings.autoUpdate);
    // Tests for presence, not for content: an empty hotkey is written as "", while an absent one
    // is left out, and the reader keeps the two apart.
    const auto appendText = [&](const char* key, const std::optional<std::wstring>& value) {
        if (value) {
            out += ",\n  \"";
            out += key;
            out += "\": ";
            AppendWide(out, *value);
        }
    };
    appendText("searchHotkey", settings.searchHotkey);
    appendText("raiseCardsHotkey", settings.raiseCardsHotkey);
    const SyncSettings& sync = settings.sync;
    // A plain string turns into a present optional when passed to appendText, so empty ones have
    // to be held back here.
    if (!sync.deviceId.empty()) {
        appendText("deviceId", sync.deviceId);
    }
    if (!sync.deviceMadeOn.empty()) {
        appendText("deviceIdMadeOn", sync.deviceMadeOn);
    }
    if (!sync.syncFolder.empty()) {
        appendText("syncFolder", sync.syncFolder);
    }
    if (!sync.deletedCards.empty()) {
        out += ",\n  ";
        AppendTombstones(out, sync.deletedCards, "  ");
    }
    out += ",\n  \"pinnedPaths\": [],\n  \"windows\": [";
    // The empty array matters: IsSettingsDocument accepts a document without cards only if
    // "windows" is there and empty.
    if (settings.records.empty()) {
        out += "]\n}";
        return out;
    }
    out += "\n";
    for (size_t i = 0; i < settings.records.size(); ++i) {
        // Each record is dereferenced unchecked, so the list must hold no null pointers.
        AppendRecord(out, *settings.records[i]);
        out += i + 1 < settings.records.size() ? ",\n" : "\n";
    }
    out += "  ]\n}";
    return out;
}
