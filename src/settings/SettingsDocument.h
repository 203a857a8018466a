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
// The records of a parsed document in file order. autoUpdate changes only when the
// document holds a boolean for it; a top level that is not an object yields nothing.
std::vector<std::unique_ptr<CardRecord>> RecordsFromDocument(const JsonValue& document, bool& autoUpdate);
// The whole file text: LF line ends, no final line end, no byte order mark.
std::string BuildSettingsText(const AppSettings& settings);
