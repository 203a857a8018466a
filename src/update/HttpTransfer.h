#pragma once
// One blocking HTTP(S) GET for the update worker: the body goes to memory or to an open file.
#include <windows.h>

#include <cstdint>
#include <string>

// The manifest and installer limits.
constexpr std::uint64_t kManifestMaxBytes = 262144;
constexpr std::uint64_t kInstallerMaxBytes = 209715200;

// "Sorvin-updater/" + CurrentVersion().
std::wstring UpdaterUserAgent();

// True when the whole body of a 200 response arrived within maxBytes. Each chunk is appended to
// memoryTarget and written to fileTarget, whichever are given. On false errorText holds the one message
// of the failure, and the targets keep what was stored before it.
bool HttpGet(const std::wstring& url, std::string* memoryTarget, HANDLE fileTarget, std::uint64_t maxBytes,
             std::wstring& errorText);
