#pragma once
// Number text as the C library's strtod reads it in the "C" locale, whatever the
// process locale is, on a byte range that need not end in NUL.
#include <cstddef>

// Converts the longest prefix of [begin, end) that strtod would convert (leading
// isspace bytes, sign, decimal or 0x hexadecimal forms, INF/INFINITY, NAN and
// NAN(chars), letters in any case) and returns the bytes consumed; 0 when strtod
// would convert nothing. Out-of-range values become a signed zero or infinity.
std::size_t ConvertCNumber(const char* begin, const char* end, double& value);
