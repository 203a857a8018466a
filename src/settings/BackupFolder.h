#pragma once
// The rolling backups on disk, in "<data folder>\backups": the list, a new backup written whole, the
// pruning and the leftovers of kills.
#include "settings/BackupRules.h"
#include "settings/CardRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::wstring BackupFolderOf(const std::wstring& dataDirectory);

struct BackupFile {
    std::wstring name;
    BackupNameParts parts;
    ULONGLONG size = 0;
};
// The backups in folder (files named as BackupFileName names them, nothing else), newest first. Only
// the folder is read, never a backup.
std::vector<BackupFile> ListBackups(const std::wstring& folder);

// Writes text as a new backup named for utc, making the folder when it is missing. The bytes go to a
// temporary name first and are moved into place only when flushed whole, so a kill at any moment leaves
// either no backup or a whole one; an existing file is never replaced (a later attempt number is taken
// instead). The name written, or empty on failure.
std::wstring WriteBackupFile(const std::wstring& folder, std::string_view text, const SYSTEMTIME& utc,
                             size_t cards, BackupReason reason);

// The index of a listed backup that holds exactly these bytes; only those of the same size are read.
std::optional<size_t> FindSameBackup(const std::wstring& folder, const std::vector<BackupFile>& backups,
                                     std::string_view text);
// Gives a backup the name of a snapshot of that reason taken at utc, never replacing a file; the new
// name, or empty when it could not be renamed.
std::wstring RenameBackup(const std::wstring& folder, const BackupFile& backup, const SYSTEMTIME& utc,
                          BackupReason reason);

// Deletes the listed backups the schedule does not keep.
void PruneBackups(const std::wstring& folder, const std::vector<BackupFile>& backups,
                  const BackupSchedule& schedule);

// Deletes the temporary files that backup writes cut short by a kill leave in folder. Call only while
// this process is the one instance of the data folder.
void RemoveBackupTemporaries(const std::wstring& folder);

// Whether a backup of this size ends as the settings writer ends every file, read from its two ends
// only: a cut or a stranger's edit rarely does. A list shows at once what this says; a full read when a
// backup is chosen has the last word.
bool LooksWhole(const std::wstring& path);

// The cards of a backup read whole, or empty when it cannot be read or is no settings file.
std::optional<AppSettings> ReadBackup(const std::wstring& path);
