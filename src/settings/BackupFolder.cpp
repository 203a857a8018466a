/*
 * Keeps copies of the settings text as files in one folder and reads them back. WriteBackupFile
 * writes a copy under a temporary name and moves it into place; ListBackups gives the copies
 * newest first, in the form that FindSameBackup, RenameBackup and PruneBackups take. LooksWhole is
 * a quick test of a file's two ends, ReadBackup the full parse. No state is held between calls but
 * the folder itself. Failure comes back as an empty name, an empty optional or false, and a failed
 * deletion is not reported.
 */
#include "settings/BackupFolder.h"

#include "draw/Handles.h"
#include "json/Json.h"
#include "settings/FolderChain.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsFile.h"

#include <algorithm>

namespace {
constexpr wchar_t kTemporarySuffix[] = L".tmp";
// Enough for any number of backups in one second that a program makes.
constexpr int kMaxNameAttempts = 100;

// Every plain file of folder whose name matches pattern, with its size.
template <typename Visit> void ForEachFile(const std::wstring& folder, const wchar_t* pattern, Visit visit) {
    WIN32_FIND_DATAW data{};
    const FindHandle find(FindFirstFileExW((folder + L"\\" + pattern).c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, 0));
    // A missing folder ends here like one without a match, with no visit.
    if (!find) {
        return;
    }
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            visit(data.cFileName, (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        }
    } while (FindNextFileW(find.get(), &data));
}

// The writer ends every file so: the last record's brace, then the array's and the document's.
constexpr std::string_view kWholeEnding = "}\n  ]\n}";
// A document without records ends so, with the empty array on one line.
constexpr std::string_view kEmptyEnding = "\"windows\": []\n}";

bool ReadAt(HANDLE file, LONGLONG offset, char* into, DWORD count) {
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    DWORD read = 0;
    // A short read counts as a failure, so the caller never compares bytes that were not read.
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, into, count, &read, nullptr) &&
           read == count;
}
} // namespace

std::wstring BackupFolderOf(const std::wstring& dataDirectory) {
    return dataDirectory + L"\\backups";
}

std::vector<BackupFile> ListBackups(const std::wstring& folder) {
    std::vector<BackupFile> backups;
    ForEachFile(folder, L"settings-*.json", [&](const wchar_t* name, ULONGLONG size) {
        // A file whose name does not parse is left out of the list, and so out of the pruning made
        // from it.
        if (const auto parts = ParseBackupFileName(name)) {
            backups.push_back({name, *parts, size});
        }
    });
    // Newest first; of two with the same time the later attempt leads, so attempt 2 stands before
    // attempt 1.
    std::stable_sort(backups.begin(), backups.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.parts.timeMs != b.parts.timeMs ? a.parts.timeMs > b.parts.timeMs
                                                : a.parts.attempt > b.parts.attempt;
    });
    return backups;
}

std::wstring WriteBackupFile(const std::wstring& folder, std::string_view text, const SYSTEMTIME& utc,
                             size_t cards, BackupReason reason) {
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES && !MakeFolderChain(folder)) {
        return {};
    }
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const std::wstring name = BackupFileName(utc, cards, reason, attempt);
        const std::wstring path = folder + L"\\" + name;
        // A look before the write saves writing the whole text for a name already taken; the move
        // below still decides.
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            continue;
        }
        // The final name appears only by the move, so a write cut short leaves just a .tmp file,
        // which RemoveBackupTemporaries deletes.
        const std::wstring temporary = path + kTemporarySuffix;
        if (!WriteWholeFile(temporary, text)) {
            return {};
        }
        // Without MOVEFILE_REPLACE_EXISTING the move never takes the place of a backup made meanwhile.
        if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
            return name;
        }
        // Read before DeleteFileW, which may overwrite it. A name taken meanwhile leads to the
        // next attempt; any other error ends the loop.
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            return {};
        }
    }
    return {};
}

std::optional<size_t> FindSameBackup(const std::wstring& folder, const std::vector<BackupFile>& backups,
                                     std::string_view text) {
    for (size_t index = 0; index < backups.size(); ++index) {
        // The size from the listing is compared first, so a file of another length is never read.
        // A file that cannot be read counts as different.
        if (backups[index].size != text.size()) {
            continue;
        }
        const FileContent content = ReadWholeFile(folder + L"\\" + backups[index].name);
        if (content.result == FileReadResult::Read && content.bytes == text) {
            return index;
        }
    }
    return std::nullopt;
}

std::wstring RenameBackup(const std::wstring& folder, const BackupFile& backup, const SYSTEMTIME& utc,
                          BackupReason reason) {
    const std::wstring from = folder + L"\\" + backup.name;
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const std::wstring name = BackupFileName(utc, backup.parts.cards, reason, attempt);
        // The move does not replace, so a taken name leads to the next attempt. The card count is
        // carried over because the content stays the same.
        if (MoveFileExW(from.c_str(), (folder + L"\\" + name).c_str(), MOVEFILE_WRITE_THROUGH)) {
            return name;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            return {};
        }
    }
    return {};
}

void PruneBackups(const std::wstring& folder, const std::vector<BackupFile>& backups,
                  const BackupSchedule& schedule) {
    std::vector<BackupStamp> stamps;
    stamps.reserve(backups.size());
    // The stamps stand in the order of backups, so an index from BackupsToPrune fits both.
    for (const BackupFile& backup : backups) {
        stamps.push_back({backup.parts.timeMs, backup.parts.reason});
    }
    for (size_t index : BackupsToPrune(stamps, schedule)) {
        DeleteFileW((folder + L"\\" + backups[index].name).c_str());
    }
}

void RemoveBackupTemporaries(const std::wstring& folder) {
    ForEachFile(folder, L"settings-*.json.tmp",
                [&](const wchar_t* name, ULONGLONG) { DeleteFileW((folder + L"\\" + name).c_str()); });
}

bool LooksWhole(const std::wstring& path) {
    KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) {
        return false;
    }
    // The longer ending has 15 characters, so the last 15 bytes are read and a file needs at least
    // 16, one more for the opening brace. The size is checked before the reads, so the offset is
    // never negative. The shorter ending is compared with the last 7 of those bytes.
    const LONGLONG tail = static_cast<LONGLONG>(std::max(kWholeEnding.size(), kEmptyEnding.size()));
    if (size.QuadPart < tail + 1 || static_cast<ULONGLONG>(size.QuadPart) > kMaxSettingsFileSize) {
        return false;
    }
    char first = 0;
    char end[32] = {};
    if (!ReadAt(file.get(), 0, &first, 1) ||
        !ReadAt(file.get(), size.QuadPart - tail, end, static_cast<DWORD>(tail))) {
        return false;
    }
    const std::string_view ending(end, static_cast<size_t>(tail));
    return first == '{' && (ending.substr(ending.size() - kWholeEnding.size()) == kWholeEnding ||
                            ending.substr(ending.size() - kEmptyEnding.size()) == kEmptyEnding);
}

std::optional<AppSettings> ReadBackup(const std::wstring& path) {
    const FileContent content = ReadWholeFile(path);
    JsonValue document;
    if (content.result != FileReadResult::Read || !ParseJsonDocument(content.bytes, document)) {
        return std::nullopt;
    }
    AppSettings settings;
    // The records come first because IsSettingsDocument takes their number; the program's settings
    // are read once the document has passed.
    settings.records = RecordsFromDocument(document, settings.autoUpdate);
    if (!IsSettingsDocument(document, settings.records.size())) {
        return std::nullopt;
    }
    ProgramSettingsFromDocument(document, settings);
    return settings;
}
