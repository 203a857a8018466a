/*
 * Pins down the JSON reader, the member lookup and the writer with tables of inputs and expected
 * results, then with round trips. Most texts go through both ParseJsonDocument, wrapped by Parse,
 * and IsJsonDocument, because the check without a tree has to give the same verdict as the reader
 * that builds one. The round trips feed the writer's output back into Parse and compare bytes or
 * bits. The accepted language is wider than standard JSON: numbers follow strtod, and strings may
 * hold raw control bytes and invalid UTF-8. One test changes the process-wide locale and has to
 * restore it before it asserts anything.
 */
#include "json/Json.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// Folds the reader's success flag and its output into one optional, so whatever a failed parse
// left in the value is dropped and cannot be looked at by mistake.
std::optional<JsonValue> Parse(std::string_view text) {
    JsonValue value;
    if (!ParseJsonDocument(text, value)) {
        return std::nullopt;
    }
    return value;
}

// Wraps the inner text in depth arrays: Nested(2, "1") is [[1]], and Nested(2, "") is [[]], whose
// innermost array is empty.
std::string Nested(int depth, std::string_view inner) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(inner) +
           std::string(static_cast<std::size_t>(depth), ']');
}

// Appends rather than operator+, which trips a false -Wrestrict of GCC 12.
std::string Concat(std::string_view a, std::string_view b, std::string_view c) {
    std::string out;
    out.append(a).append(b).append(c);
    return out;
}

// Makes unprintable bytes readable in failure messages: C3 A9 comes out as "C3 A9 ". The loop
// variable is unsigned because a negative char, shifted right, would index before the digit table.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 0xF];
        out += ' ';
    }
    return out;
}

// The text is a std::string, not a char pointer, so that rows with a NUL byte keep their full
// length.
struct AcceptCase {
    std::string text;
    bool accepted;
};

TEST(JsonReader, AcceptsExactlyOneValueWithStrictStructure) {
    // A byte order mark counts only as the very first three bytes, and a value still has to follow
    // it. After the value nothing but space, tab, CR and LF may come, so a second value, a comma
    // or a NUL makes the document invalid. Several rows cut a valid text short at different
    // places, where the reader must fail rather than read past the end.
    const AcceptCase cases[] = {
        {"", false},
        {" \t\r\n", false},
        {"\xEF\xBB\xBF{}", true},
        {"\xEF\xBB\xBF", false},
        {"\xEF\xBB", false},
        {"{}\xEF\xBB\xBF", false},
        {" \xEF\xBB\xBF{}", false},
        {"{\"a\":1} x", false},
        {"{\"a\":1} \t\r\n", true},
        {"{\"a\":1}\f", false},
        {"{\"a\":1}\v", false},
        {"{\"a\":1}{}", false},
        {"1 2", false},
        {"{\"a\":1},", false},
        {"{\"a\":1,}", false},
        {"[1,2,]", false},
        {"[,]", false},
        {"[,1]", false},
        {"[1 2]", false},
        {"[]", true},
        {"[ ]", true},
        {"{}", true},
        {"{ }", true},
        {"\t[\n1\r,\t2 ]\n", true},
        {"{\"a\" 1}", false},
        {"{a:1}", false},
        {"{'a':1}", false},
        {"{\"a\":}", false},
        {"{\"a\"}", false},
        {"{\"a\":1", false},
        {"{\"a\":1 ", false},
        {"{\"a\"", false},
        {"{\"a", false},
        {"{", false},
        {"[", false},
        {"[1", false},
        {"[1,", false},
        {"]", false},
        {"}", false},
        {"[}", false},
        {"{]", false},
        {"true", true},
        {"false", true},
        {"null", true},
        {"[true,false,null]", true},
        {"truex", false},
        {"[truex]", false},
        {"tru", false},
        {"fals", false},
        {"nul", false},
        {"True", false},
        {"NULL", false},
        {"\"abc", false},
        {"\"abc\\", false},
        {"\"abc\\\"", false},
        {"\"\\x\"", false},
        {"\"\\U0041\"", false},
        {"\"\\u00\"", false},
        {"\"\\u00", false},
        {"\"\\u00g0\"", false},
        {"\"\\ud83d\\uzzzz\"", false},
        {"\"\\ud83d\\x\"", false},
        {"\"a\"\"b\"", false},
        {"[\"a\"\x0B]", false},
        // Only the four whitespace bytes separate tokens.
        {"[1,\f2]", true}, // strtod itself skips the form feed before a number
        {"[\f\"a\"]", false},
        {"\f{}", false},
        {"\x00"s, false},
        {"[1]\x00"s, false},
    };
    for (const AcceptCase& c : cases) {
        // The text is printed as hex because several rows differ only in bytes that do not show.
        EXPECT_EQ(Parse(c.text).has_value(), c.accepted) << "text: " << Hex(c.text);
        EXPECT_EQ(IsJsonDocument(c.text), c.accepted) << "checked text: " << Hex(c.text);
    }
}

TEST(JsonReader, NestingStopsAtSixtyFourContainersAroundAValue) {
    // The limit counts the containers around a value, not the brackets. In Nested(65, "") the
    // innermost empty array is itself the value and has 64 around it, so it passes; in Nested(65,
    // "1") the number has 65 around it and fails.
    EXPECT_TRUE(Parse(Nested(64, "1")));
    EXPECT_FALSE(Parse(Nested(65, "1")));
    EXPECT_TRUE(Parse(Nested(65, "")));
    EXPECT_FALSE(Parse(Nested(66, "")));

    // Sixty-four opened objects, each waiting for the value of "k". An empty object put there sits
    // at the limit, while a number inside one more object is one level too deep.
    std::string objects;
    for (int i = 0; i < 64; ++i) {
        objects += "{\"k\":";
    }
    EXPECT_TRUE(Parse(objects + "{}" + std::string(64, '}')));
    EXPECT_FALSE(Parse(objects + "{\"k\":1}" + std::string(64, '}')));
    // Far beyond the limit the reader still fails cleanly instead of recursing on.
    EXPECT_FALSE(Parse(Nested(100000, "")));

    // The check without a tree stops at the same depth.
    EXPECT_TRUE(IsJsonDocument(Nested(64, "1")));
    EXPECT_FALSE(IsJsonDocument(Nested(65, "1")));
    EXPECT_TRUE(IsJsonDocument(objects + "{}" + std::string(64, '}')));
    EXPECT_FALSE(IsJsonDocument(objects + "{\"k\":1}" + std::string(64, '}')));
    EXPECT_FALSE(IsJsonDocument(Nested(100000, "")));
}

TEST(JsonReader, BuildsTreeInDocumentOrderKeepingDuplicates) {
    const auto v = Parse("{\"A\":1,\"a\":2,\"list\":[true,null,\"x\",{}],\"a\":false}");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->kind, JsonKind::Object);
    ASSERT_EQ(v->members.size(), 4u);
    EXPECT_EQ(v->members[0].key, "A");
    EXPECT_EQ(v->members[1].key, "a");
    EXPECT_EQ(v->members[2].key, "list");
    EXPECT_EQ(v->members[3].key, "a");
    const JsonValue& list = v->members[2].value;
    ASSERT_EQ(list.kind, JsonKind::Array);
    ASSERT_EQ(list.elements.size(), 4u);
    EXPECT_EQ(list.elements[0].kind, JsonKind::Bool);
    EXPECT_TRUE(list.elements[0].boolValue);
    EXPECT_EQ(list.elements[1].kind, JsonKind::Null);
    EXPECT_EQ(list.elements[2].stringValue, "x");
    EXPECT_EQ(list.elements[3].kind, JsonKind::Object);
    EXPECT_TRUE(list.elements[3].members.empty());

    // Lookup ignores ASCII case and takes the first match in document order. "a" therefore finds
    // the member "A" with the value 1, although a member spelled exactly "a" comes later.
    const JsonValue* first = FindMember(*v, "a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, JsonKind::Number);
    EXPECT_EQ(first->numberValue, 1.0);
    // Comparing addresses shows that the lookup returns a pointer into the tree and not a copy, so
    // the pointer is valid only as long as the tree is.
    EXPECT_EQ(FindMember(*v, "LIST"), &list);
}

struct DecodeCase {
    std::string text;
    std::string bytes;
};

// A high surrogate directly followed by a low one becomes one four-byte character: D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = U+1F600, or F0 9F 98 80. A surrogate without its partner, or a
// pair in the wrong order, is not refused but encoded on its own in three bytes, so D83D gives ED
// A0 BD. In the row with two high surrogates, the first stands alone and the second still finds
// its partner.
TEST(JsonReader, DecodesStringBodies) {
    // One expected value is split into two literals because a hex escape takes as many hex digits
    // as follow, and the A would become part of \xBD.
    const DecodeCase cases[] = {
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\u00E9")", "\xC3\xA9"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        {R"("\udbff\udfff")", "\xF4\x8F\xBF\xBF"},
        {R"("\ud83d")", "\xED\xA0\xBD"},
        {R"("\ud83dx")", "\xED\xA0\xBDx"},
        {R"("\ud83d\u0041")", "\xED\xA0\xBD"
                              "A"},
        {R"("\ud83d\n")", "\xED\xA0\xBD\n"},
        {R"("\ud83d\ud83d\ude00")", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
        {R"("\ude00")", "\xED\xB8\x80"},
        {R"("\ude00\ud83d")", "\xED\xB8\x80\xED\xA0\xBD"},
        {R"("\u0000")", "\0"s},
        {R"("\u007f\u0080\u07FF\u0800\uFFFF")", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {R"("\/")", "/"},
        {R"("\"\\\b\f\n\r\t")", "\"\\\b\f\n\r\t"},
        {"\"a\tb\nc\rd\"", "a\tb\nc\rd"},
        {"\"\x01\x1F\x7F\x80\xFF\xC3\"", "\x01\x1F\x7F\x80\xFF\xC3"},
        {"\"a\0b\""s, "a\0b"s},
        {R"("")", ""},
        {"\"0123456789abcdef0123456789abcdef\\\"0123456789abcdef\"",
         "0123456789abcdef0123456789abcdef\"0123456789abcdef"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_TRUE(IsJsonDocument(c.text)) << "text: " << c.text;
        const auto v = Parse(c.text);
        ASSERT_TRUE(v) << "text: " << c.text;
        ASSERT_EQ(v->kind, JsonKind::String);
        // Compared as hex so that a mismatch in a NUL or an invalid byte can be read in the
        // output.
        EXPECT_EQ(Hex(v->stringValue), Hex(c.bytes)) << "text: " << c.text;
    }
    // Member names are decoded by the same rules as string values.
    const auto object = Parse(R"({"k\u00e9\"y":0})");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->members.at(0).key, "k\xC3\xA9\"y");
}

struct NumberCase {
    std::string text;
    double value;
};

TEST(JsonReader, ReadsNumbersAsCStrtod) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Rows starting with '[' are numbers with an incomplete exponent or hex part and must be
    // refused; their value column is not used. Overflow gives an infinity and underflow a zero,
    // both keeping the sign. 3e-324 lies above half of the smallest denormal and so rounds up to
    // it. In the two rows with 400 zeros the digits and the exponent cancel out to exactly 1,
    // which fails if either is cut off or judged alone.
    const NumberCase cases[] = {
        {"0", 0.0},
        {"-0", -0.0},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"2.5e-1", 0.25},
        {"+5", 5.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"-.5e1", -5.0},
        {"007", 7.0},
        {"0x10", 16.0},
        {"0X1a", 26.0},
        {"-0x1.8p1", -3.0},
        {"0x.8", 0.5},
        {"0x1P-2", 0.25},
        {"Infinity", kInf},
        {"-infinity", -kInf},
        {"INF", kInf},
        {"+Inf", kInf},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"0x1p2000", kInf},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"3e-324", std::numeric_limits<double>::denorm_min()},
        {"0.1000000000000000055511151231257827021181583404541015625", 0.1},
        {Concat("0.", std::string(400, '0'), "1e401"), 1.0},
        {Concat("1", std::string(400, '0'), "e-400"), 1.0},
        {"1e99999999999999999999", kInf},
        {"[1e]", 0.0},
        {"[1e+]", 0.0},
        {"[0x]", 0.0},
        {"[0xg]", 0.0},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(IsJsonDocument(c.text), c.text.front() != '[') << c.text;
        const auto v = Parse(c.text);
        if (c.text.front() == '[') {
            // The numeric prefix converts; the structural check then fails on the rest.
            EXPECT_FALSE(v) << c.text;
            continue;
        }
        ASSERT_TRUE(v) << c.text;
        ASSERT_EQ(v->kind, JsonKind::Number) << c.text;
        // Comparing bits tells -0.0 from 0.0, which == treats as equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v->numberValue), std::bit_cast<std::uint64_t>(c.value))
            << c.text << " read as " << v->numberValue;
    }

    // The spelling of NaN may mix cases and carry a sign or a bracketed suffix, but a text or
    // element starting with a lower-case n is not taken as NaN: "-nan" is read, "nan" below is
    // refused.
    for (const char* nan : {"NaN", "-nan", "NAN(123_abc)", "[NAn]", "[ -NaN()]"}) {
        EXPECT_TRUE(IsJsonDocument(nan)) << nan;
        const auto v = Parse(nan);
        ASSERT_TRUE(v) << nan;
        // Some texts wrap the number in an array, so the element is looked at there.
        const JsonValue& number = v->kind == JsonKind::Array ? v->elements.at(0) : *v;
        ASSERT_EQ(number.kind, JsonKind::Number) << nan;
        EXPECT_TRUE(std::isnan(number.numberValue)) << nan;
    }
    // In many of these a valid prefix converts and the rest spoils the document: "0x1p" reads as
    // 0x1 with a p left over, and "infinit" as inf followed by "init".
    for (const char* bad : {"-", "+", ".", "-.", "e5", "- 1", "nan", "[nan]", "NaN(12", "infinit", "[inf x]",
                            "12px", "1.2.3", "0x1p", "--1", "in", "[Infinityy]"}) {
        EXPECT_FALSE(Parse(bad)) << bad;
        EXPECT_FALSE(IsJsonDocument(bad)) << bad;
    }
}

TEST(JsonReader, NumbersIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous != nullptr ? previous : "C";
    bool commaLocale = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "de-DE"}) {
        // An unknown name returns null and leaves the locale as it was. One that is set but has no
        // decimal comma stays active until the next success, which is why the skip below restores
        // the locale too.
        if (std::setlocale(LC_ALL, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
            commaLocale = true;
            break;
        }
    }
    if (!commaLocale) {
        std::setlocale(LC_ALL, saved.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    // With a decimal comma in force, a conversion that follows the locale would stop at the point
    // in 1.5 and could take "2,5" as one number. Three elements with 1.5 first show that neither
    // happens.
    const auto v = Parse("[1.5,2,5]");
    std::string written;
    AppendJsonNumber(written, 0.25);
    // Restored before the first assertion, since a failing ASSERT returns from the test and would
    // leave the comma locale to all tests that run later in the process.
    std::setlocale(LC_ALL, saved.c_str());

    ASSERT_TRUE(v);
    ASSERT_EQ(v->elements.size(), 3u);
    EXPECT_EQ(v->elements[0].numberValue, 1.5);
    EXPECT_EQ(written, "0.25");
}

TEST(JsonLookup, FindsFirstMemberIgnoringAsciiCaseOnly) {
    const auto v =
        Parse("{\"Name\":\"x\",\"NAME\":\"y\",\"\xC3\x89t\xC3\xA9\":true,\"flag\":1,\"text\":false,"
              "\"k\\u0000z\":true,\"{\":true}");
    ASSERT_TRUE(v);
    EXPECT_EQ(MemberString(*v, "name"), "x");
    EXPECT_EQ(MemberString(*v, "nAmE"), "x");
    EXPECT_EQ(MemberString(*v, "text"), ""); // not a string
    EXPECT_EQ(MemberString(*v, "missing"), "");
    EXPECT_TRUE(MemberBool(*v, "\xC3\x89T\xC3\xA9"));
    EXPECT_EQ(FindMember(*v, "\xC3\xA9t\xC3\xA9"), nullptr); // non-ASCII bytes compare exactly
    EXPECT_FALSE(MemberBool(*v, "flag"));                    // a number is no bool
    EXPECT_FALSE(MemberBool(*v, "Text"));
    EXPECT_EQ(FindMember(*v, "nam"), nullptr);
    EXPECT_EQ(FindMember(*v, "names"), nullptr);
    EXPECT_EQ(FindMember(*v, "k"), nullptr); // the NUL is part of the key
    EXPECT_TRUE(MemberBool(*v, "K\0Z"s));
    EXPECT_TRUE(MemberBool(*v, "{"));
    // The two characters differ by 0x20, just as a letter's two cases do, so folding has to check
    // for a letter before it changes that bit.
    EXPECT_EQ(FindMember(*v, "["), nullptr); // '[' is not the upper case of '{'

    // Lookup in something that is not an object finds nothing: it does not search the objects
    // inside an array, and a default-constructed value is accepted as well.
    const auto array = Parse("[{\"a\":1}]");
    ASSERT_TRUE(array);
    EXPECT_EQ(FindMember(*array, "a"), nullptr);
    EXPECT_EQ(MemberString(JsonValue{}, "a"), "");
}

struct WriteCase {
    std::string input;
    std::string json;
};

TEST(JsonWriter, EscapesOnlyQuotesBackslashesAndControlBytes) {
    const WriteCase cases[] = {
        {"a\"b\\c\t\x01", R"("a\"b\\c\t\u0001")"},
        {"\xC3\xA9", "\"\xC3\xA9\""},
        {"/", R"("/")"},
        {"", R"("")"},
        {"\b\f\n\r", R"("\b\f\n\r")"},
        {"\x1B\x1F\x0B", R"("\u001b\u001f\u000b")"},
        {"\0"s, R"("\u0000")"},
        {"\x7F\x80\xFF", "\"\x7F\x80\xFF\""},
        {"0123456789abcde\n0123456789abcdef\"", R"("0123456789abcde\n0123456789abcdef\"")"},
    };
    for (const WriteCase& c : cases) {
        // Text already in the string must survive, because the writer appends.
        std::string out = "prefix:";
        AppendJsonString(out, c.input);
        EXPECT_EQ(out, "prefix:" + c.json) << Hex(c.input);
    }
}

TEST(JsonWriter, StringsReadBackByteForByte) {
    // The seed is fixed so that a failing round comes back on the next run.
    std::mt19937 random(12345);
    // Mostly plain bytes so that runs cross the scanner's block boundaries.
    std::uniform_int_distribution<int> length(0, 200);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> plainChance(0, 9);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int n = length(random);
        for (int i = 0; i < n; ++i) {
            // Nine bytes in ten are plain letters and the tenth is drawn from all 256 values, so
            // quotes, NULs and invalid UTF-8 turn up at varying distances.
            text += static_cast<char>(plainChance(random) != 0 ? 'a' + i % 26 : byte(random));
        }
        std::string json;
        AppendJsonString(json, text);
        const auto v = Parse(json);
        ASSERT_TRUE(v) << Hex(text);
        ASSERT_EQ(v->stringValue, text) << Hex(text);
    }
}

struct NumberWriteCase {
    double value;
    std::string text;
};

// Fifteen significant digits are used if they read back to the same value, otherwise seventeen:
// 0.1 stays "0.1", but a third needs "0.33333333333333331". Exponents have a sign and at least two
// digits, as in "1e-07". NaN and the infinities, for which standard JSON has no spelling, are
// written as words that the reader above accepts.
TEST(JsonWriter, WritesShortestOfFifteenOrSeventeenDigits) {
    const NumberWriteCase cases[] = {
        {320.0, "320"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.33333333333333331"},
        {-0.5, "-0.5"},
        {-12.0, "-12"},
        {123.5, "123.5"},
        {0.0, "0"},
        {-0.0, "-0"},
        {1e21, "1e+21"},
        {1e-7, "1e-07"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1234567890123456"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324"},
        {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const NumberWriteCase& c : cases) {
        std::string out = "x";
        AppendJsonNumber(out, c.value);
        EXPECT_EQ(out, "x" + c.text);
    }
}

// A failing ASSERT leaves only this helper and not the test that called it, so a caller with a
// long loop has to check for failures itself. A NaN is only required to come back as some NaN,
// because the written word carries no payload bits.
void ExpectNumberRoundTrip(double value) {
    std::string text;
    AppendJsonNumber(text, value);
    const auto v = Parse(text);
    ASSERT_TRUE(v) << text;
    ASSERT_EQ(v->kind, JsonKind::Number) << text;
    if (std::isnan(value)) {
        EXPECT_TRUE(std::isnan(v->numberValue)) << text;
    } else {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v->numberValue), std::bit_cast<std::uint64_t>(value)) << text;
    }
}

TEST(JsonWriter, EveryDoubleReadsBackToTheSameBits) {
    using Limits = std::numeric_limits<double>;
    // Values at the edges of the format: signed zeros, the denormal range, both ends of the normal
    // range, and numbers whose decimal form is easily rounded the wrong way.
    for (double special : {0.0,
                           -0.0,
                           Limits::denorm_min(),
                           -Limits::denorm_min(),
                           Limits::min(),
                           Limits::min() * (1 - 1e-16),
                           Limits::max(),
                           -Limits::max(),
                           Limits::epsilon(),
                           1.0 + Limits::epsilon(),
                           0.1,
                           0.2,
                           0.3,
                           1e23,
                           5e-324 * 3,
                           9007199254740993.0,
                           2.2250738585072011e-308,
                           Limits::infinity(),
                           -Limits::infinity(),
                           Limits::quiet_NaN()}) {
        ExpectNumberRoundTrip(special);
    }
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 200000; ++i) {
        // Random bits, not random magnitudes, spread the values over all exponents, including the
        // denormals. Patterns that are infinite or NaN are skipped, so slightly fewer than 200000
        // values are tried.
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value)) {
            continue;
        }
        ExpectNumberRoundTrip(value);
        // Stops at the first value that fails, because the helper's failure does not end this loop
        // and a broken writer could otherwise report thousands of them.
        if (HasFatalFailure() || HasNonfatalFailure()) {
            return;
        }
    }
}

} // namespace
