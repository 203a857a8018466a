// Fuzzes the reader and the two writer primitives. Findings are traps, so
// libFuzzer reports them with the input that caused them.
#include "json/CNumber.h"
#include "json/Json.h"

#include <bit>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

// Feeds each input to the JSON reader and, when it parses, walks the tree and checks that strings,
// keys and numbers survive being written and read again. Whether or not it parses, the raw bytes
// are also tried as a string and the first 400 as a number. The checks end in this function, whose
// trap stops the run at the failing input.
void Require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Compares bit patterns, so 0.0 and -0.0 differ although == calls them equal; two NaNs match
// whatever their payloads.
bool SameNumber(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Every decoded string, written again, reads back as the same bytes.
void CheckStringRoundTrip(const std::string& text) {
    std::string json;
    AppendJsonString(json, text);
    JsonValue back;
    Require(ParseJsonDocument(json, back));
    Require(back.kind == JsonKind::String && back.stringValue == text);
}

void CheckNumberRoundTrip(double number) {
    std::string json;
    AppendJsonNumber(json, number);
    JsonValue back;
    Require(ParseJsonDocument(json, back));
    Require(back.kind == JsonKind::Number && SameNumber(back.numberValue, number));
}

void Walk(const JsonValue& value) {
    switch (value.kind) {
    case JsonKind::String:
        CheckStringRoundTrip(value.stringValue);
        break;
    case JsonKind::Number:
        CheckNumberRoundTrip(value.numberValue);
        break;
    case JsonKind::Array:
        for (const JsonValue& element : value.elements) {
            Walk(element);
        }
        break;
    case JsonKind::Object:
        for (const JsonMember& member : value.members) {
            CheckStringRoundTrip(member.key);
            Walk(member.value);
            // Only presence is required, since with duplicate keys the member found may be another
            // one.
            Require(FindMember(value, member.key) != nullptr);
        }
        break;
    default:
        break;
    }
}

// The number reader must consume and convert exactly what glibc's strtod does
// in the "C" locale (NaN payloads aside).
void CheckNumberAgainstStrtod(std::string_view text) {
    // Created once and kept, because this function runs for every input.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // strtod_l needs a terminating null, which a string_view does not promise.
    const std::string terminated(text);
    char* stop = nullptr;
    const double expected = strtod_l(terminated.c_str(), &stop, cLocale);
    const std::size_t expectedLength = static_cast<std::size_t>(stop - terminated.c_str());
    double actual = 0.0;
    const std::size_t length = ConvertCNumber(text.data(), text.data() + text.size(), actual);
    Require(length == expectedLength);
    if (length != 0) {
        Require(SameNumber(actual, expected));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    JsonValue value;
    const bool parsed = ParseJsonDocument(text, value);
    Require(IsJsonDocument(text) == parsed);
    if (parsed) {
        Walk(value);
    }
    CheckStringRoundTrip(std::string(text));
    CheckNumberAgainstStrtod(text.substr(0, 400));
    // An input of exactly eight bytes also serves as the raw bits of a double, which readily
    // reaches NaNs, infinities and subnormals.
    if (size == sizeof(double)) {
        double number;
        __builtin_memcpy(&number, data, sizeof number);
        CheckNumberRoundTrip(number);
    }
    return 0;
}
