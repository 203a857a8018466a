/*
 * Reads JSON by recursive descent in one forward pass, either building a JsonValue tree or only
 * judging the bytes. ParseValue picks a branch by the first byte, and the array and object bodies
 * call it again one level deeper. All methods of a Reader share the cursor p_, which each leaves
 * just past what it consumed, so the caller checks the separator that follows. The lookup
 * functions at the end work on a finished tree and ignore ASCII case in keys.
 */
#include "Json.h"

#include "CNumber.h"
#include "JsonByteScan.h"

#include <cstddef>
#include <utility>

namespace {

// Values may sit inside at most 64 containers.
constexpr int kDepthLimit = 65;

bool IsJsonWhitespace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // Setting bit 0x20 folds upper case to lower: 'A' (0x41) becomes 'a' (0x61), so one range test
    // serves both.
    const char lower = static_cast<char>(c | 0x20);
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

// Four hexadecimal digits at p, or -1.
int ReadHex4(const char* p) {
    // The caller must have made sure that four bytes are there, since no end is checked here.
    // "00e9" gives 14 * 16 + 9 = 233.
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexDigitValue(p[i]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// UTF-8 form of a code point up to 0x10FFFF; surrogates get their three-byte form.
void AppendCodePoint(std::string& out, std::uint32_t cp) {
    char bytes[4];
    std::size_t count;
    if (cp < 0x80) {
        bytes[0] = static_cast<char>(cp);
        count = 1;
    } else if (cp < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        count = 2;
    } else if (cp < 0x10000) {
        // U+20AC, for example, splits into 2, 0x02 and 0x2C and is stored as E2 82 AC.
        bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        count = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
        bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
        count = 4;
    }
    out.append(bytes, count);
}

bool MatchLiteral(const char* p, const char* end, std::string_view literal) {
    // The length test comes first so that the view never reaches past the end of the input.
    return static_cast<std::size_t>(end - p) >= literal.size() &&
           std::string_view(p, literal.size()) == literal;
}

// Single pass over the caller's bytes; every failure is the same plain false. One grammar serves both
// uses: with kBuild every value is kept in the JsonValue given, without it the bytes are only judged
// (no value built, no string copied, every out pointer null), so the check accepts exactly what the
// reader accepts.
template <bool kBuild> class Reader {
  public:
    Reader(const char* begin, const char* end) : p_(begin), end_(end) {}

    bool ParseDocument(JsonValue* out) {
        // The outermost value has depth 0. After it only whitespace may follow, so "1 2" fails.
        if (!ParseValue(out, 0)) {
            return false;
        }
        SkipWhitespace();
        return p_ == end_;
    }

  private:
    void SkipWhitespace() {
        while (p_ < end_ && IsJsonWhitespace(*p_)) {
            ++p_;
        }
    }

    static void SetKind(JsonValue* out, JsonKind kind) {
        // The checking reader passes null for out, so each access to it has to stay inside such a
        // branch.
        if constexpr (kBuild) {
            out->kind = kind;
        }
    }

    static void SetBool(JsonValue* out, bool value) {
        if constexpr (kBuild) {
            out->kind = JsonKind::Bool;
            out->boolValue = value;
        }
    }

    static std::string* StringOf(JsonValue* out) {
        if constexpr (kBuild) {
            return &out->stringValue;
        } else {
            return nullptr;
        }
    }

    static void Put(std::string* out, char c) {
        if constexpr (kBuild) {
            out->push_back(c);
        }
    }

    bool ParseValue(JsonValue* out, int depth) {
        // Bounds the recursion, and with it the stack that nested input can use. A value inside 64
        // containers has depth 64 and is still read; one level more is refused.
        if (depth == kDepthLimit) {
            return false;
        }
        SkipWhitespace();
        if (p_ == end_) {
            return false;
        }
        switch (*p_) {
        case '"':
            ++p_;
            // The kind is set before the body is read, so after a failure the value may be left
            // half filled.
            SetKind(out, JsonKind::String);
            return ParseStringBody(StringOf(out));
        case '[':
            ++p_;
            SetKind(out, JsonKind::Array);
            return ParseArrayBody(out, depth);
        case '{':
            ++p_;
            SetKind(out, JsonKind::Object);
            return ParseObjectBody(out, depth);
        case 't':
            SetBool(out, true);
            return ConsumeLiteral("true");
        case 'f':
            SetBool(out, false);
            return ConsumeLiteral("false");
        case 'n':
            SetKind(out, JsonKind::Null);
            return ConsumeLiteral("null");
        default:
            return ParseNumber(out);
        }
    }

    bool ConsumeLiteral(std::string_view literal) {
        if (!MatchLiteral(p_, end_, literal)) {
            return false;
        }
        p_ += literal.size();
        return true;
    }

    bool ParseNumber(JsonValue* out) {
        double number = 0.0;
        // The number grammar is that of ConvertCNumber and wider than strict JSON: "0x10" gives 16
        // and ".5" gives 0.5. Bytes after the number are left for the caller, which refuses them
        // unless they are whitespace or a fitting separator.
        const std::size_t used = ConvertCNumber(p_, end_, number);
        if (used == 0) {
            return false;
        }
        if constexpr (kBuild) {
            out->kind = JsonKind::Number;
            out->numberValue = number;
        }
        p_ += used;
        return true;
    }

    // After the opening quote. Plain runs are appended whole; only escapes are
    // handled byte by byte.
    bool ParseStringBody(std::string* out) {
        for (;;) {
            const char* stop = jsonscan::FindQuoteOrBackslash(p_, end_);
            // The input ended before a closing quote.
            if (stop == end_) {
                return false;
            }
            if constexpr (kBuild) {
                out->append(p_, static_cast<std::size_t>(stop - p_));
            }
            // Steps past the quote or backslash; stop still points at it and decides below which
            // of the two it was.
            p_ = stop + 1;
            if (*stop == '"') {
                return true;
            }
            if (!DecodeEscape(out)) {
                return false;
            }
        }
    }

    // After the backslash.
    bool DecodeEscape(std::string* out) {
        if (p_ == end_) {
            return false;
        }
        const char letter = *p_++;
        switch (letter) {
        case '"':
        case '\\':
        case '/':
            Put(out, letter);
            return true;
        case 'b':
            Put(out, '\b');
            return true;
        case 'f':
            Put(out, '\f');
            return true;
        case 'n':
            Put(out, '\n');
            return true;
        case 'r':
            Put(out, '\r');
            return true;
        case 't':
            Put(out, '\t');
            return true;
        case 'u':
            return DecodeUnicodeEscape(out);
        default:
            return false;
        }
    }

    // After "\u". A high surrogate takes the low one of a directly following
    // "\uXXXX"; anything else is stored as it stands, lone surrogates included.
    bool DecodeUnicodeEscape(std::string* out) {
        // ReadHex4 checks no end, so the four digits must be known to be there. The test for six
        // bytes below does the same for a second escape.
        if (end_ - p_ < 4) {
            return false;
        }
        const int unit = ReadHex4(p_);
        if (unit < 0) {
            return false;
        }
        p_ += 4;
        if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const int low = ReadHex4(p_ + 2);
            // A failed read gives -1 and misses this range too. The cursor then stays before the
            // second escape, which the string loop decodes on its own.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                p_ += 6;
                if constexpr (kBuild) {
                    // Each high surrogate covers 0x400 code points: D83D and DE00 give 0x10000 +
                    // 0x3D * 0x400 + 0x200 = 0x1F600.
                    AppendCodePoint(*out, 0x10000u + (static_cast<std::uint32_t>(unit) - 0xD800u) * 0x400u +
                                              (static_cast<std::uint32_t>(low) - 0xDC00u));
                }
                return true;
            }
        }
        if constexpr (kBuild) {
            AppendCodePoint(*out, static_cast<std::uint32_t>(unit));
        }
        return true;
    }

    // After '['. Elements are parsed in place at the end of the vector, which
    // spares the move of a temporary; nothing is ever copied.
    bool ParseArrayBody(JsonValue* out, int depth) {
        SkipWhitespace();
        // The empty array is settled only here. After a comma the loop demands a value, so "[1,]"
        // fails.
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            JsonValue* element = nullptr;
            if constexpr (kBuild) {
                // The pointer holds only until the next emplace_back, which may move the elements.
                // Parsing the element grows only its own vectors, so it stays valid for that call.
                element = &out->elements.emplace_back();
            }
            if (!ParseValue(element, depth + 1)) {
                return false;
            }
            SkipWhitespace();
            if (p_ == end_) {
                return false;
            }
            const char c = *p_++;
            if (c == ']') {
                return true;
            }
            if (c != ',') {
                return false;
            }
        }
    }

    // After '{'.
    bool ParseObjectBody(JsonValue* out, int depth) {
        SkipWhitespace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            SkipWhitespace();
            // Also refuses a trailing comma, as in {"a":1,}, since a key must follow each comma.
            if (p_ == end_ || *p_ != '"') {
                return false;
            }
            ++p_;
            std::string* key = nullptr;
            JsonValue* value = nullptr;
            if constexpr (kBuild) {
                // Duplicate keys are not looked for: each pair is appended in input order, and
                // FindMember later returns the first match.
                JsonMember& member = out->members.emplace_back();
                key = &member.key;
                value = &member.value;
            }
            if (!ParseStringBody(key)) {
                return false;
            }
            SkipWhitespace();
            if (p_ == end_ || *p_ != ':') {
                return false;
            }
            ++p_;
            if (!ParseValue(value, depth + 1)) {
                return false;
            }
            SkipWhitespace();
            if (p_ == end_) {
                return false;
            }
            const char c = *p_++;
            if (c == '}') {
                return true;
            }
            if (c != ',') {
                return false;
            }
        }
    }

    const char* p_;
    const char* end_;
};

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Both whole byte strings are compared: a NUL inside a key is a byte like any other.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only A to Z, so non-ASCII letters must match byte for byte.
        if (a[i] != b[i] && AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// Past a leading UTF-8 byte order mark, if any.
const char* DocumentStart(std::string_view text) {
    const char* begin = text.data();
    // The size is tested before the three bytes are read, so shorter or empty input is left alone.
    if (text.size() >= 3 && static_cast<unsigned char>(begin[0]) == 0xEF &&
        static_cast<unsigned char>(begin[1]) == 0xBB && static_cast<unsigned char>(begin[2]) == 0xBF) {
        begin += 3;
    }
    return begin;
}

} // namespace

bool ParseJsonDocument(std::string_view text, JsonValue& out) {
    // The end is taken from the whole text, not from the start after the mark, so skipping the
    // mark does not shift it. Strings, elements and members are appended, so out should come in
    // empty.
    return Reader<true>(DocumentStart(text), text.data() + text.size()).ParseDocument(&out);
}

bool IsJsonDocument(std::string_view text) {
    return Reader<false>(DocumentStart(text), text.data() + text.size()).ParseDocument(nullptr);
}

// Searches linearly and returns a pointer into value, which lasts only while that tree is
// unchanged. A value that is not an object gives null, like a missing key.
const JsonValue* FindMember(const JsonValue& value, std::string_view key) {
    if (value.kind != JsonKind::Object) {
        return nullptr;
    }
    for (const JsonMember& member : value.members) {
        if (EqualsIgnoringAsciiCase(member.key, key)) {
            return &member.value;
        }
    }
    return nullptr;
}

std::string MemberString(const JsonValue& value, std::string_view key) {
    const JsonValue* member = FindMember(value, key);
    // A missing key and a value of another kind both give the empty string, so the caller cannot
    // tell them from a stored "".
    if (member == nullptr || member->kind != JsonKind::String) {
        return std::string();
    }
    return member->stringValue;
}

bool MemberBool(const JsonValue& value, std::string_view key) {
    const JsonValue* member = FindMember(value, key);
    // Only a JSON true counts: the number 1 or the string "true" gives false, as does a missing
    // key.
    return member != nullptr && member->kind == JsonKind::Bool && member->boolValue;
}
