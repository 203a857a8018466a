#include "settings/SettingsBackup.h"

#include "json/Json.h"
#include "settings/SettingsFile.h"

#include <windows.h>

namespace {
bool IsReplaceable(const std::wstring& backupPath) {
    const FileContent existing = ReadWholeFile(backupPath);
    if (existing.result == FileReadResult::Missing) {
        return true;
    }
    if (existing.result != FileReadResult::Read) {
        return false;
    }
    // Only whether it parses matters; the tree the reader builds for a long memo would cost start-up as
    // much again as reading the settings themselves.
    return existing.bytes.empty() || !IsJsonDocument(existing.bytes);
}
} // namespace

bool KeepSettingsBackup(const std::wstring& backupPath, std::string_view bytes) {
    if (!IsReplaceable(backupPath)) {
        return false;
    }
    const std::wstring temporary = backupPath + L".tmp";
    if (!WriteWholeFile(temporary, bytes)) {
        return false;
    }
    if (!MoveFileExW(temporary.c_str(), backupPath.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}
