/*
 * Keeps a small text record of the last installer start and decides from it whether an offered
 * version is held back and when the update folder can be emptied. LaunchInstaller writes the
 * record before the start, PerformUpdateCheck reads it back and asks HoldsBack, and ArmUpdateTimer
 * runs CleanUpAfterInstall. A missing or malformed record counts as none, so it neither holds a
 * version back nor lets the clean-up delete anything.
 */
#include "update/InstallOutcome.h"

#include "draw/Handles.h"
#include "settings/TextConvert.h"
#include "update/Installer.h"
#include "update/Version.h"

#include <windows.h>

namespace {
constexpr DWORD kRecordMaxBytes = 256;

bool ParseSeconds(std::string_view text, std::uint64_t& value) {
    // Nineteen digits stay below 10^19, under the 64-bit limit of about 1.8 * 10^19, so the sum
    // below cannot overflow.
    if (text.empty() || text.size() > 19) {
        return false;
    }
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

bool IsNotOlder(const std::wstring& currentVersion, const std::string& version) {
    return CompareVersions(ParseVersion(currentVersion), ParseVersion(Utf8ToWide(version))) >= 0;
}
} // namespace

std::string FormatLaunchRecord(const LaunchRecord& record) {
    return record.version + "\n" + std::to_string(record.startedAt) + "\n" +
           (record.reported ? "reported" : "pending") + "\n";
}

std::optional<LaunchRecord> ParseLaunchRecord(std::string_view text) {
    std::string_view lines[3];
    for (auto& line : lines) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        line = text.substr(0, end);
        text.remove_prefix(end + 1);
    }
    LaunchRecord record;
    record.version = std::string(lines[0]);
    // All three lines need their line feed and nothing may follow the last one, so a record cut
    // short or added to is refused whole.
    if (!text.empty() || !IsPlainVersionText(record.version) || !ParseSeconds(lines[1], record.startedAt) ||
        (lines[2] != "reported" && lines[2] != "pending")) {
        return std::nullopt;
    }
    record.reported = lines[2] == "reported";
    return record;
}

bool HoldsBack(const LaunchRecord& record, const std::string& offeredVersion,
               const std::wstring& currentVersion, std::uint64_t now) {
    // The order matters: the subtraction is unsigned and would wrap if the clock had been set back
    // before startedAt. A start at 1000 holds the version back up to 87399 and releases it at
    // 87400.
    return record.version == offeredVersion && !IsNotOlder(currentVersion, record.version) &&
           now >= record.startedAt && now - record.startedAt < kHoldBackSeconds;
}

std::wstring LaunchRecordPath(const std::wstring& updateFolder) {
    return updateFolder + L"\\last-install.txt";
}

std::uint64_t NowInSeconds() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts steps of 100 ns, 10,000,000 to the second.
    return ((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) / 10000000;
}

std::optional<LaunchRecord> ReadLaunchRecord(const std::wstring& updateFolder) {
    if (updateFolder.empty()) {
        return std::nullopt;
    }
    const KernelHandle file(CreateFileW(LaunchRecordPath(updateFolder).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        return std::nullopt;
    }
    char text[kRecordMaxBytes] = {};
    DWORD read = 0;
    // A full buffer may hold only the beginning of a longer file, so 255 bytes is the longest
    // record accepted.
    if (!ReadFile(file.get(), text, kRecordMaxBytes, &read, nullptr) || read == kRecordMaxBytes) {
        return std::nullopt;
    }
    return ParseLaunchRecord(std::string_view(text, read));
}

bool WriteLaunchRecord(const std::wstring& updateFolder, const LaunchRecord& record) {
    if (updateFolder.empty()) {
        return false;
    }
    const std::string text = FormatLaunchRecord(record);
    const std::wstring path = LaunchRecordPath(updateFolder);
    // Written beside the record and then renamed over it, so a failed write leaves the earlier
    // record as it was.
    const std::wstring temporary = path + L".tmp";
    KernelHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    const bool ok = file &&
                    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    // The handle shares nothing, so the rename would fail while it is open.
    file.reset();
    if (!ok || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

void CleanUpAfterInstall(const std::wstring& updateFolder, const std::wstring& currentVersion) {
    const auto record = ReadLaunchRecord(updateFolder);
    if (!record || !IsNotOlder(currentVersion, record->version)) {
        return;
    }
    // Only the folder's own downloads go, and only from a folder that is no link (as when preparing).
    RemoveUpdaterFiles(updateFolder);
    // RemoveUpdaterFiles matches installer names only, so the record has to be deleted here.
    DeleteFileW(LaunchRecordPath(updateFolder).c_str());
}
