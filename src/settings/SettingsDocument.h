#pragma once
// The settings document as text: JSON value -> records and records -> the exact
// file text. No file and no window is touched here, so both directions are
// checked directly against literal texts.
#include "settings/CardRecord.h"

#include <memory>
#include <string>
#include <vector>

struct JsonValue;

// One element of "windows", repaired value by value; never fails.
std::unique_ptr<CardRecord> RecordFromJson(const JsonValue& object);
// The content stamps of one card's object (absent or malformed ones read as unchanged since 1970).
void ReadContentStamps(const JsonValue& object, CardRecord& record);
// The tombstones of a "deletedWindows" array; anything else gives none.
std::vector<CardTombstone> TombstonesFromJson(const JsonValue* list);
// The content stamps of a record as members of its object, each line begun with indent; nothing for
// a record without stamps, whose object then reads as an earlier version wrote it.
void AppendContentStamps(std::string& out, const CardRecord& record, const char* indent);
// The tombstones as a "deletedWindows" array, its lines begun with indent.
void AppendTombstones(std::string& out, const std::vector<CardTombstone>& tombstones, const char* indent);
// The records of a parsed document in file order. autoUpdate changes only when the
// document holds a boolean for it; a top level that is not an object yields nothing.
std::vector<std::unique_ptr<CardRecord>> RecordsFromDocument(const JsonValue& document, bool& autoUpdate);
// The program-wide members other than autoUpdate: each hot key that the document holds as a string,
// the device id, the sync folder and the tombstones.
void ProgramSettingsFromDocument(const JsonValue& document, AppSettings& settings);
// Whether a parsed document is a settings file at all, given the records it gave: an object whose
// "windows" array gave a record, or is empty as the writer leaves it when every card was deleted.
// Anything else (an array, a string, null, "windows" missing or of another type) is kept aside.
bool IsSettingsDocument(const JsonValue& document, size_t records);
// The whole file text: LF line ends, no final line end, no byte order mark.
std::string BuildSettingsText(const AppSettings& settings);
