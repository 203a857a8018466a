/*
 * Turns dotted version text into numbers, orders two such lists, and checks whether a version
 * string is plain enough to use. ParseVersion is lenient and yields a list for any text, whereas
 * IsPlainVersionText is strict and judges the whole string. A suffix passes the check but is
 * ignored by the parser, so "1.2.0-rc.1" and "1.2.0" compare as equal.
 */
#include "update/Version.h"

#include "SorvinVersion.h"

#include <cwctype>

namespace {
constexpr std::size_t kMaxVersionLength = 64;
constexpr std::size_t kMaxVersionSuffix = 32;

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
} // namespace

std::wstring CurrentVersion() {
    return SORVIN_VERSION_WIDE;
}

std::vector<std::int32_t> ParseVersion(std::wstring_view text) {
    std::vector<std::int32_t> components;
    std::size_t at = 0;
    for (;;) {
        // Unsigned arithmetic wraps by definition; the conversion back keeps the low 32 bits.
        std::uint32_t value = 0;
        const std::size_t start = at;
        while (at < text.size() && std::iswdigit(text[at])) {
            value = value * 10u + static_cast<std::uint32_t>(text[at] - L'0');
            ++at;
        }
        // No digits here means the text is empty, starts with something else or has two dots in a
        // row: "1..2" stops after 1 and is padded to 1, 0, 0.
        if (at == start) {
            break;
        }
        components.push_back(static_cast<std::int32_t>(value));
        if (at >= text.size() || text[at] != L'.' || at + 1 == text.size()) {
            break;
        }
        ++at;
    }
    while (components.size() < 3) {
        components.push_back(0);
    }
    return components;
}

int CompareVersions(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
    const std::size_t length = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < length; ++i) {
        const std::int32_t left = i < a.size() ? a[i] : 0;
        const std::int32_t right = i < b.size() ? b[i] : 0;
        // The first difference decides, and numerically: 1.10.0 is newer than 1.9.5, since 10
        // exceeds 9.
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return 0;
}

bool IsPlainVersionText(std::string_view version) {
    if (version.size() > kMaxVersionLength) {
        return false;
    }
    std::size_t at = 0;
    // Components: digits, separated by single dots.
    for (;;) {
        const std::size_t start = at;
        while (at < version.size() && IsAsciiDigit(version[at])) {
            ++at;
        }
        // Reached only for the first component, because the loop continues past a dot only when a
        // digit follows it.
        if (at == start) {
            return false;
        }
        // A dot without a digit after it is left to the suffix: "1.2.rc" gives the components 1.2
        // and the suffix ".rc".
        if (at + 1 < version.size() && version[at] == '.' && IsAsciiDigit(version[at + 1])) {
            ++at;
            continue;
        }
        break;
    }
    const std::string_view suffix = version.substr(at);
    if (suffix.size() > kMaxVersionSuffix) {
        return false;
    }
    for (const char c : suffix) {
        if (!IsAsciiDigit(c) && !IsAsciiLetter(c) && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}
