#pragma once
// The one-time backup "settings.wpf-backup.json": a copy of the first settings file this data
// directory ever served from, kept for good once it is sound.
#include <string>
#include <string_view>

// Puts bytes (a settings file that was read and served) at backupPath, unless a sound backup is
// already there. A backup that is empty or does not parse is what a kill during an earlier copy
// leaves, and is replaced; one that cannot be read is left alone, as nothing says it is broken.
// The bytes go to backupPath + ".tmp" first and are moved into place only when complete, so a kill
// at any moment leaves either no backup or a whole one. True when the backup was written.
bool KeepSettingsBackup(const std::wstring& backupPath, std::string_view bytes);
