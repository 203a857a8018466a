#pragma once
// The file operations behind loading and saving, each on paths given by the caller,
// so they are exercised on temporary folders without a running program.
#include "settings/SizeLimits.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// Blocked: the file exists but could not be opened or read, most often because another program holds
// it without sharing. That says nothing about its content, so such a file is never treated as damaged.
// Folder: a folder stands at the path; it is nobody's settings and nothing can be written there.
enum class FileReadResult { Missing, Blocked, TooLarge, Read, Folder };

struct FileContent {
    FileReadResult result = FileReadResult::Missing;
    std::string bytes;
};

// The whole file in one read. Missing only when nothing is there.
FileContent ReadWholeFile(const std::wstring& path, ULONGLONG maxSize = kMaxSettingsFileSize);

// How long a blocked settings file is tried again at start-up before this run gives up on it.
constexpr DWORD kSettingsReadPatienceMs = 5000;
// After that the run starts without it and tries again in the background, first after the shortest
// delay, then doubling to the longest: a file held for hours costs one open every few seconds.
constexpr DWORD kHeldFileFirstRetryMs = 500;
constexpr DWORD kHeldFileLongestRetryMs = 5000;
// The delay before the next try, given the one before (0 for the first).
DWORD NextHeldFileRetryDelay(DWORD previousMs);
// ReadWholeFile, tried again every tenth of a second while the file is Blocked, until patienceMs
// have passed since the first try; the last try is made at or after that time.
FileContent ReadFileWhenFree(const std::wstring& path, DWORD patienceMs = kSettingsReadPatienceMs);

// Copies the file of the older layout in when nothing is at settingsPath yet; true when copied.
bool ImportOlderSettings(const std::wstring& olderPath, const std::wstring& settingsPath);

// "settings.unreadable-<yyyymmdd-hhmmss>.json"; from the second attempt on "-2", "-3"... before ".json".
std::wstring UnreadableFileName(const SYSTEMTIME& utc, int attempt);

// Moves the file into directory under the first unreadable name not yet taken (a copy when it
// cannot be moved); never replaces a file. The path it is kept under, or empty when it is not kept.
std::wstring SetAsideUnreadable(const std::wstring& path, const std::wstring& directory,
                                const SYSTEMTIME& utc);

// Whether a failed replace of the target may pass: true for sharing and lock violations, and for
// "access denied" unless the target is read-only or a folder, which stays so.
bool IsRetriableReplaceError(DWORD error, DWORD targetAttributes);

enum class ReplaceWait {
    Briefly, // a replace that another program blocks is retried for about a second
    Never    // one attempt; Busy tells the caller to try again later
};
enum class WriteOutcome { Written, Busy, Failed };

// Writes path + ".tmp" in full, flushes it to the disk and moves it over path; a folder of path that has
// gone meanwhile is made again, every missing level of it. When that name
// cannot be created (a folder there, a file held by another program) an empty folder of the name
// is removed, or path + ".1.tmp" and so on serve instead. A temporary file that cannot be written
// in full is deleted and path stays as it was. Busy when only another program's hold on path kept
// the replace from succeeding; the usual temporary file then stays for the next try.
WriteOutcome ReplaceFileWith(const std::wstring& path, std::string_view text, ReplaceWait wait);
// Creates path (replacing a file there) with exactly bytes and flushes it to the disk; a file that could
// not be written in full is deleted. For temporary files that are moved into place afterwards.
bool WriteWholeFile(const std::wstring& path, std::string_view bytes);
// ReplaceFileWith, waiting briefly; true when written.
bool WriteFileReplacing(const std::wstring& path, std::string_view text);

// The temporary names ReplaceFileWith and the backup copy use beside path, for the clean-up at start.
std::vector<std::wstring> TemporaryNamesBeside(const std::wstring& path);
// Deletes the leftovers of writes that a kill or a power cut cut short: the temporary names of the
// settings file and of its backup, files only (a folder of such a name is not ours). A name another
// process still has open is not deleted. Call only while this process is the one instance of the folder.
void RemoveLeftoverTemporaries(const std::wstring& settingsPath, const std::wstring& backupPath);
