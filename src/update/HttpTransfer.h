#pragma once
// One HTTP(S) GET for the update worker, blocking its caller until done or out of time: the body goes to
// memory or to an open file.
#include <windows.h>

#include <cstdint>
#include <string>

// The manifest and installer limits.
constexpr std::uint64_t kManifestMaxBytes = 262144;
constexpr std::uint64_t kInstallerMaxBytes = 209715200;

// Overall time limits of one transfer, from the request to the body's last byte. The timeouts of the
// single calls alone let a server that sends a byte now and then hold a check for ever. The installer's
// limit still lets 200 MiB arrive at about 175 KB/s.
constexpr unsigned long kManifestTimeLimitMs = 60000;
constexpr unsigned long kInstallerTimeLimitMs = 1200000;
// The response headers' limit, WinHTTP's own default.
constexpr unsigned long kMaxResponseHeaderBytes = 65536;

// "Sorvin-updater/" + CurrentVersion().
std::wstring UpdaterUserAgent();

// True when the whole body of a 200 response arrived within maxBytes and timeLimitMs, and when the
// response announced its length, exactly that many bytes. Each chunk is
// appended to memoryTarget and written to fileTarget, whichever are given. On false errorText holds the
// one message of the failure (a transfer out of time is interrupted), and the targets keep what was
// stored before it.
bool HttpGet(const std::wstring& url, std::string* memoryTarget, HANDLE fileTarget, std::uint64_t maxBytes,
             unsigned long timeLimitMs, std::wstring& errorText);
