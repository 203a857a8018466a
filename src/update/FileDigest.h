#pragma once
// The SHA-256 of a file and its text form.
#include "update/Crypto.h"

#include <string>

// Streams the whole file through CNG; false when it cannot be opened or read.
bool HashFile(const std::wstring& path, Sha256Digest& digest);
// 64 lower-case hexadecimal digits, high nibble first.
std::string DigestToHex(const Sha256Digest& digest);
