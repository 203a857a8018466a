#pragma once
// Version numbers: the running version, dotted text to components, and their order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The version shown to the user, sent in the user agent and compared with every manifest.
std::wstring CurrentVersion();

// Reads dotted decimal components from the start of the text and stops silently at the first
// character that does not fit; the list is padded with zeros to at least three components.
std::vector<std::int32_t> ParseVersion(std::wstring_view text);

// -1 when a is older than b, 0 when equal, 1 when newer; missing components count as zero.
int CompareVersions(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b);

// True for a plain dotted version ("1.2.0", "1.2.0-rc.1"): ASCII digits and dots, then at most a short
// suffix of letters, digits, '-' and '.'. The version becomes part of the installer's file name, so
// anything else (separators, colons, spaces, non-ASCII) is refused before it gets near a path.
bool IsPlainVersionText(std::string_view version);
