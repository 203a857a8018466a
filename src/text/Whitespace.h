#pragma once
#include <string>
#include <string_view>

// The text without the white space (iswspace) at either end; the inside is kept as it is.
std::wstring TrimWhitespace(std::wstring_view text);
