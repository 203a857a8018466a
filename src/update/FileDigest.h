#pragma once
// The SHA-256 of a file and its text form.
#include "update/Crypto.h"

#include <windows.h>

#include <string>

// Streams the whole file through CNG; false when it cannot be opened or read.
bool HashFile(const std::wstring& path, Sha256Digest& digest);
// The same through a file already open for reading, from its first byte whatever its position.
bool HashOpenFile(HANDLE file, Sha256Digest& digest);
// 64 lower-case hexadecimal digits, high nibble first.
std::string DigestToHex(const Sha256Digest& digest);
