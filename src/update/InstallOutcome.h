#pragma once
// What became of the last installer the program started: recorded in the update folder just before the
// start, read again by the program that comes back. A program still older than the version it installed
// would otherwise be offered the same installer again at every check, for ever.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How long a version that did not take is held back from the automatic checks.
constexpr std::uint64_t kHoldBackSeconds = 86400;

struct LaunchRecord {
    std::string version;         // the version the installer was to install
    std::uint64_t startedAt = 0; // seconds since 1601 (FILETIME / 10^7)
    bool reported = false;       // the user was told that it did not take
};

// "version\nstartedAt\nreported|pending\n"; an empty optional for anything else.
std::string FormatLaunchRecord(const LaunchRecord& record);
std::optional<LaunchRecord> ParseLaunchRecord(std::string_view text);

// True while the record says the installer of offeredVersion ran, the running program is still older
// than that version, and less than kHoldBackSeconds passed since.
bool HoldsBack(const LaunchRecord& record, const std::string& offeredVersion,
               const std::wstring& currentVersion, std::uint64_t now);

// The record's file in an update folder, and the current time in its unit.
std::wstring LaunchRecordPath(const std::wstring& updateFolder);
std::uint64_t NowInSeconds();
std::optional<LaunchRecord> ReadLaunchRecord(const std::wstring& updateFolder);
bool WriteLaunchRecord(const std::wstring& updateFolder, const LaunchRecord& record);

// At start: when the last installer's version is running now (or a newer one), the update took, and its
// installer and record leave the update folder.
void CleanUpAfterInstall(const std::wstring& updateFolder, const std::wstring& currentVersion);
