/*
 * Builds the text of the restore dialog's two lists from plain values: time, size and kind of a
 * backup, kind and preview of a card. CardPreview gathers a little more than fits and leaves the
 * final length to Cut.
 */
#include "dialogs/RestoreEntries.h"

#include "text/Whitespace.h"

#include <cwchar>

namespace {
constexpr size_t kPreviewLines = 2;

// A text of 100 units keeps 79 and gains the ellipsis, 80 in all. If the last kept unit is the
// first half of a surrogate pair it goes too, so no half character is left.
std::wstring Cut(std::wstring text) {
    if (text.size() <= kPreviewLength) {
        return text;
    }
    size_t keep = kPreviewLength - 1;
    if (IS_HIGH_SURROGATE(text[keep - 1])) {
        --keep;
    }
    text.resize(keep);
    return text + L"…";
}

// The last part of a path, the name a tile shows.
std::wstring LeafName(const std::wstring& path) {
    std::wstring trimmed = path;
    // Trailing separators go first, or the part after the last one would be empty: "C:/Data/"
    // gives "Data".
    while (trimmed.size() > 1 && (trimmed.back() == L'\\' || trimmed.back() == L'/')) {
        trimmed.pop_back();
    }
    const size_t slash = trimmed.find_last_of(L"\\/");
    return slash == std::wstring::npos ? trimmed : trimmed.substr(slash + 1);
}
} // namespace

std::wstring BackupWhenText(const SYSTEMTIME& local) {
    wchar_t text[40] = {};
    swprintf(text, 40, L"%04u/%02u/%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
             local.wMinute, local.wSecond);
    return text;
}

std::wstring BackupSizeText(ULONGLONG bytes) {
    if (bytes < 1024) {
        return std::to_wstring(bytes) + L" バイト";
    }
    // 1536 bytes become "1.5 KB"; from 1024 KB on the value is divided once more.
    const double kilo = static_cast<double>(bytes) / 1024.0;
    wchar_t text[40] = {};
    if (kilo < 1024.0) {
        swprintf(text, 40, L"%.1f KB", kilo);
    } else {
        swprintf(text, 40, L"%.1f MB", kilo / 1024.0);
    }
    return text;
}

std::wstring BackupKindText(BackupReason reason, bool damaged) {
    // Damage hides the reason, as such a backup cannot be restored whatever made it.
    if (damaged) {
        return L"破損（復元できません）";
    }
    switch (reason) {
    case BackupReason::BeforeDelete:
        return L"カードの削除前";
    case BackupReason::BeforeRestore:
        return L"復元の前";
    case BackupReason::BeforeReplace:
        return L"置き換えの前";
    case BackupReason::BeforeSync:
        return L"同期の前";
    case BackupReason::Periodic:
    // A reason without a case of its own reads as an automatic backup.
    default:
        return L"自動";
    }
}

std::wstring CardKindText(CardKind kind) {
    return kind == CardKind::Text ? L"テキスト" : L"ショートカット";
}

std::wstring CardPreview(const CardRecord& record) {
    std::wstring preview;
    if (record.kind == CardKind::Shortcut) {
        preview = L"タイル " + std::to_wstring(record.pinnedPaths.size()) + L" 個";
        // Stops adding names once the preview is over the limit, so a long list of tiles is not
        // walked to its end.
        for (size_t i = 0; i < record.pinnedPaths.size() && preview.size() <= kPreviewLength; ++i) {
            preview += (i == 0 ? L"：" : L"、") + LeafName(record.pinnedPaths[i]);
        }
        return Cut(preview);
    }
    size_t lines = 0;
    size_t at = 0;
    const std::wstring& text = record.textContent;
    while (at < text.size() && lines < kPreviewLines && preview.size() <= kPreviewLength) {
        size_t end = text.find_first_of(L"\r\n", at);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        // Only the part that can show is trimmed, so a memo of one endless line costs no more.
        const size_t length = std::min(end - at, kPreviewLength + 1);
        const std::wstring line = TrimWhitespace(std::wstring_view(text).substr(at, length));
        // Blank lines are not counted, which also covers the empty piece between CR and LF: "A",
        // two line breaks and "B" give "A ／ B".
        if (!line.empty()) {
            preview += (lines == 0 ? L"" : L" ／ ") + line;
            ++lines;
        }
        at = end + 1;
    }
    return Cut(preview.empty() ? L"（空）" : preview);
}
