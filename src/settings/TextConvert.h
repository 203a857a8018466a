#pragma once
// UTF-16 lives in memory; every file and network body is UTF-8. These are the
// only two places the program crosses that boundary.
#include <string>
#include <string_view>

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// WideToUtf8 into `buffer` (replaced), with one conversion and no size query: for the pieces of a
// long text, converted one at a time into the same buffer. False when the conversion fails.
bool WideToUtf8Into(std::wstring_view text, std::string& buffer);
