#pragma once
// JSON values with a strict-structure, lenient-content reader and the two
// encoding primitives the settings writer composes its fixed layout from.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class JsonKind : std::int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

struct JsonMember;

struct JsonValue {
    JsonKind kind = JsonKind::Null;
    bool boolValue = false;
    double numberValue = 0.0;
    std::string stringValue;         // UTF-8 as decoded; may hold NUL bytes
    std::vector<JsonValue> elements; // Array
    std::vector<JsonMember> members; // Object, in document order, duplicates kept
};

struct JsonMember {
    std::string key;
    JsonValue value;
};

// True when text holds exactly one value surrounded only by whitespace.
// On false, out holds a partial value that the caller only destroys.
bool ParseJsonDocument(std::string_view text, JsonValue& out);
// Whether ParseJsonDocument would accept text, found without building anything.
bool IsJsonDocument(std::string_view text);

// First member whose key equals key with ASCII letters compared case-insensitively.
const JsonValue* FindMember(const JsonValue& value, std::string_view key);
std::string MemberString(const JsonValue& value, std::string_view key);
bool MemberBool(const JsonValue& value, std::string_view key);

void AppendJsonString(std::string& out, std::string_view text);
// The escaped text of a string without its quotes, so a long string can be written in pieces: the
// pieces together give the same bytes as the whole.
void AppendJsonStringContent(std::string& out, std::string_view text);
void AppendJsonNumber(std::string& out, double number);
