#include "settings/SettingsBackup.h"

#include "draw/Handles.h"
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

bool WriteWhole(const std::wstring& path, std::string_view bytes) {
    KernelHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    DWORD written = 0;
    const bool whole =
        bytes.size() <= MAXDWORD &&
        WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file.get());
    file.reset();
    if (!whole) {
        DeleteFileW(path.c_str());
    }
    return whole;
}
} // namespace

bool KeepSettingsBackup(const std::wstring& backupPath, std::string_view bytes) {
    if (!IsReplaceable(backupPath)) {
        return false;
    }
    const std::wstring temporary = backupPath + L".tmp";
    if (!WriteWhole(temporary, bytes)) {
        return false;
    }
    if (!MoveFileExW(temporary.c_str(), backupPath.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}
