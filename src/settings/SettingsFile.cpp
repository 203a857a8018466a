#include "settings/SettingsFile.h"

#include "draw/Handles.h"
#include "settings/FolderChain.h"

#include <cwchar>

namespace {
bool PathPresent(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsExistsError(DWORD error) {
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

// Enough to never give up on a free name in practice, few enough to end on a broken folder.
constexpr int kMaxSetAsideAttempts = 1000;
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplaceRetryMs = 50;
// Further temporary names, used when path + ".tmp" cannot be created (a folder of that name, or a
// file another program holds).
constexpr int kSpareTemporaryNames = 8;

std::wstring TemporaryName(const std::wstring& path, int spare) {
    return spare == 0 ? path + L".tmp" : path + L"." + std::to_wstring(spare) + L".tmp";
}

KernelHandle CreateTemporary(const std::wstring& temporary) {
    return KernelHandle(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The first temporary name that can be created, with its open file; empty when none can.
std::wstring OpenTemporary(const std::wstring& path, KernelHandle& file) {
    const std::wstring usual = TemporaryName(path, 0);
    file = CreateTemporary(usual);
    if (file) {
        return usual;
    }
    // An empty folder under the usual name is only in the way; one with content is left alone.
    const DWORD attributes = GetFileAttributesW(usual.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        RemoveDirectoryW(usual.c_str())) {
        file = CreateTemporary(usual);
        if (file) {
            return usual;
        }
    }
    for (int spare = 1; spare <= kSpareTemporaryNames; ++spare) {
        const std::wstring name = TemporaryName(path, spare);
        file = CreateTemporary(name);
        if (file) {
            return name;
        }
    }
    return {};
}
} // namespace

FileContent ReadWholeFile(const std::wstring& path, ULONGLONG maxSize) {
    FileContent content;
    KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        content.result =
            error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileReadResult::Missing
            : attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                ? FileReadResult::Folder
                : FileReadResult::Blocked;
        return content;
    }
    content.result = FileReadResult::Blocked;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) {
        return content;
    }
    if (static_cast<ULONGLONG>(size.QuadPart) > maxSize || size.QuadPart > MAXDWORD) {
        content.result = FileReadResult::TooLarge;
        return content;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() &&
        !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
        return content;
    }
    bytes.resize(read);
    content.bytes = std::move(bytes);
    content.result = FileReadResult::Read;
    return content;
}

FileContent ReadFileWhenFree(const std::wstring& path, DWORD patienceMs) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        FileContent content = ReadWholeFile(path);
        if (content.result != FileReadResult::Blocked || GetTickCount64() - start >= patienceMs) {
            return content;
        }
        Sleep(100);
    }
}

DWORD NextHeldFileRetryDelay(DWORD previousMs) {
    if (previousMs < kHeldFileFirstRetryMs) {
        return kHeldFileFirstRetryMs;
    }
    return previousMs >= kHeldFileLongestRetryMs / 2 ? kHeldFileLongestRetryMs : previousMs * 2;
}

bool ImportOlderSettings(const std::wstring& olderPath, const std::wstring& settingsPath) {
    if (olderPath.empty() || PathPresent(settingsPath)) {
        return false;
    }
    return CopyFileW(olderPath.c_str(), settingsPath.c_str(), TRUE) != FALSE;
}

std::wstring UnreadableFileName(const SYSTEMTIME& utc, int attempt) {
    wchar_t name[80] = {};
    if (attempt <= 1) {
        swprintf(name, 80, L"settings.unreadable-%04u%02u%02u-%02u%02u%02u.json", utc.wYear, utc.wMonth,
                 utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
    } else {
        swprintf(name, 80, L"settings.unreadable-%04u%02u%02u-%02u%02u%02u-%d.json", utc.wYear, utc.wMonth,
                 utc.wDay, utc.wHour, utc.wMinute, utc.wSecond, attempt);
    }
    return name;
}

std::wstring SetAsideUnreadable(const std::wstring& path, const std::wstring& directory,
                                const SYSTEMTIME& utc) {
    // A move keeps the very file; a copy is the fallback when the file cannot be moved.
    for (int pass = 0; pass < 2; ++pass) {
        for (int attempt = 1; attempt <= kMaxSetAsideAttempts; ++attempt) {
            const std::wstring target = directory + L"\\" + UnreadableFileName(utc, attempt);
            if (PathPresent(target)) {
                continue;
            }
            const BOOL done = pass == 0 ? MoveFileExW(path.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)
                                        : CopyFileW(path.c_str(), target.c_str(), TRUE);
            if (done) {
                return target;
            }
            if (!IsExistsError(GetLastError())) {
                break;
            }
        }
    }
    return {};
}

bool IsRetriableReplaceError(DWORD error, DWORD targetAttributes) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        return true;
    }
    // Windows also answers "access denied" while another program holds the target open with delete
    // sharing; that passes. A read-only file or a folder in the way stays denied for good.
    return error == ERROR_ACCESS_DENIED && targetAttributes != INVALID_FILE_ATTRIBUTES &&
           (targetAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

WriteOutcome ReplaceFileWith(const std::wstring& path, std::string_view text, ReplaceWait wait) {
    KernelHandle file;
    std::wstring temporary = OpenTemporary(path, file);
    if (temporary.empty()) {
        // The data folder deleted while the program runs is made again rather than every change lost.
        const std::wstring folder = ParentFolder(path);
        if (folder.empty() || GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES ||
            !MakeFolderChain(folder)) {
            return WriteOutcome::Failed;
        }
        temporary = OpenTemporary(path, file);
        if (temporary.empty()) {
            return WriteOutcome::Failed;
        }
    }
    DWORD written = 0;
    const bool complete =
        text.size() <= MAXDWORD &&
        WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    // Without the flush a power cut after the move can leave an empty settings file behind.
    const bool durable = complete && FlushFileBuffers(file.get());
    file.reset();
    if (!durable) {
        DeleteFileW(temporary.c_str());
        return WriteOutcome::Failed;
    }
    // Indexers, backup tools, virus scanners and editors open settings.json for a moment without
    // sharing its deletion, and the replace fails while they hold it. A save without a second chance
    // (the exit) retries for about a second; the others report it and try again later.
    const int attempts = wait == ReplaceWait::Briefly ? kReplaceAttempts : 1;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(temporary.c_str(), path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return WriteOutcome::Written;
        }
        const DWORD error = GetLastError();
        const bool retriable = IsRetriableReplaceError(error, GetFileAttributesW(path.c_str()));
        if (!retriable || attempt >= attempts) {
            // A spare name would be left behind for good: the next save starts from the usual one.
            if (temporary != TemporaryName(path, 0)) {
                DeleteFileW(temporary.c_str());
            }
            return retriable ? WriteOutcome::Busy : WriteOutcome::Failed;
        }
        Sleep(kReplaceRetryMs);
    }
}

bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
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

bool WriteFileReplacing(const std::wstring& path, std::string_view text) {
    return ReplaceFileWith(path, text, ReplaceWait::Briefly) == WriteOutcome::Written;
}

std::vector<std::wstring> TemporaryNamesBeside(const std::wstring& path) {
    std::vector<std::wstring> names;
    for (int spare = 0; spare <= kSpareTemporaryNames; ++spare) {
        names.push_back(TemporaryName(path, spare));
    }
    return names;
}

void RemoveLeftoverTemporaries(const std::wstring& settingsPath, const std::wstring& backupPath) {
    std::vector<std::wstring> names = TemporaryNamesBeside(settingsPath);
    names.push_back(backupPath + L".tmp");
    for (const std::wstring& name : names) {
        const DWORD attributes = GetFileAttributesW(name.c_str());
        // DeleteFileW fails on a file that a writer still holds open without sharing its deletion.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            DeleteFileW(name.c_str());
        }
    }
}
