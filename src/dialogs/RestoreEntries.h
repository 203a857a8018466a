#pragma once
// What the restore dialog writes in its two lists, apart from the windows so it can be checked directly.
#include "settings/BackupRules.h"
#include "settings/CardRecord.h"

#include <string>

// "2026/12/21 20:30:05", of a local time.
std::wstring BackupWhenText(const SYSTEMTIME& local);
// "812 バイト", "12.3 KB", "10.0 MB" (units of 1024).
std::wstring BackupSizeText(ULONGLONG bytes);
// What made the backup, or that it is damaged.
std::wstring BackupKindText(BackupReason reason, bool damaged);
std::wstring CardKindText(CardKind kind);
// A glimpse of a card: a text card's first two lines that hold anything, a shortcut card's tile count and
// first names; one line of at most kPreviewLength characters, cut with "…".
constexpr size_t kPreviewLength = 80;
std::wstring CardPreview(const CardRecord& record);
