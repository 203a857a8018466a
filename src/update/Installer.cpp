#include "update/Installer.h"

#include "draw/Handles.h"
#include "settings/FolderChain.h"
#include "settings/Settings.h"
#include "settings/TextConvert.h"
#include "update/FileDigest.h"
#include "update/HttpTransfer.h"
#include "update/InstallOutcome.h"
#include "update/UpdateSource.h"
#include "update/Version.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <utility>

const wchar_t kInstallerParameters[] = L"/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /RELAUNCH";

namespace {
constexpr wchar_t kInstallerPrefix[] = L"sorvin-setup-";

bool EndsWithIgnoringCase(const std::wstring& text, const wchar_t* ending) {
    const size_t length = std::wcslen(ending);
    return text.size() >= length && _wcsicmp(text.c_str() + text.size() - length, ending) == 0;
}

// Other versions and stray downloads go; whatever else lies in the folder is not ours to delete.
void CleanUpdateFolder(const std::wstring& folder, const std::wstring& installerPath) {
    WIN32_FIND_DATAW entry{};
    const FindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find) {
        return;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !IsUpdaterFileName(entry.cFileName)) {
            continue;
        }
        const std::wstring path = folder + L"\\" + entry.cFileName;
        if (_wcsicmp(path.c_str(), installerPath.c_str()) != 0) {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find.get(), &entry));
}

// A drive path ("C:\...") or a UNC path ("\\server\share\..."); anything else resolves against the
// current drive or folder, and the clean-up would then work on a folder that is not ours.
bool IsFullyQualified(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) {
        return (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    }
    return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\';
}

// Makes the update folder if needed and holds it open for the preparation, so that it can be neither
// renamed nor removed and replaced meanwhile. A link there (a junction any process of the user can make,
// or a symbolic link) would carry the downloads and the clean-up to wherever it points: refused.
KernelHandle OpenUpdateFolder(const std::wstring& folder) {
    if (!IsFullyQualified(folder)) {
        return KernelHandle();
    }
    // A data folder deleted meanwhile, or named several levels below anything that exists, is made too.
    MakeFolderChain(folder);
    KernelHandle held(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (!held || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return KernelHandle();
    }
    return held;
}
// The file's identity on its volume; 128-bit where the file system has such ids, else 64-bit.
struct FileIdentity {
    ULONGLONG volume = 0;
    unsigned char id[16] = {};
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && std::memcmp(id, other.id, sizeof(id)) == 0;
    }
};

bool IdentityOf(HANDLE file, FileIdentity& identity) {
    FILE_ID_INFO full{};
    if (GetFileInformationByHandleEx(file, FileIdInfo, &full, sizeof(full))) {
        identity.volume = full.VolumeSerialNumber;
        static_assert(sizeof(full.FileId) == sizeof(identity.id), "a 128-bit file id");
        std::memcpy(identity.id, &full.FileId, sizeof(identity.id));
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        return false;
    }
    identity.volume = info.dwVolumeSerialNumber;
    const ULONGLONG index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    std::memcpy(identity.id, &index, sizeof(index));
    return true;
}

// The identity of the file the process was started from, opened by the image name the system keeps.
bool ImageIdentityOf(HANDLE process, FileIdentity& identity) {
    std::wstring image(32768, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(process, 0, image.data(), &length) || length == 0) {
        return false;
    }
    image.resize(length);
    const KernelHandle file(CreateFileW(image.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && IdentityOf(file.get(), identity);
}

bool FileHasDigest(const std::wstring& path, const std::string& sha256) {
    Sha256Digest digest{};
    return HashFile(path, digest) && DigestToHex(digest) == sha256;
}
} // namespace

bool IsUpdaterFileName(const std::wstring& name) {
    return _wcsnicmp(name.c_str(), kInstallerPrefix, std::wcslen(kInstallerPrefix)) == 0 &&
           (EndsWithIgnoringCase(name, L".exe") || EndsWithIgnoringCase(name, L".exe.part"));
}

std::wstring UpdateFolderFor(const std::wstring& dataDirectory) {
    if (dataDirectory.empty()) {
        return std::wstring();
    }
    return dataDirectory + L"\\update";
}

std::wstring UpdateFolderPath() {
    return UpdateFolderFor(DataDirectory());
}

std::wstring InstallerPathFor(const std::wstring& updateFolder, const std::string& version) {
    if (!IsPlainVersionText(version)) {
        return std::wstring();
    }
    return updateFolder + L"\\sorvin-setup-" + Utf8ToWide(version) + L".exe";
}

KernelHandle OpenVerifiedInstaller(const std::wstring& path, const std::string& sha256) {
    KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    Sha256Digest digest{};
    if (!file || !HashOpenFile(file.get(), digest) || DigestToHex(digest) != sha256) {
        return KernelHandle();
    }
    return file;
}

bool PrepareInstallerIn(const std::wstring& updateFolder, const UpdateManifest& manifest,
                        std::wstring& installerPath, KernelHandle& installerFile, std::wstring& errorText) {
    const KernelHandle folder = OpenUpdateFolder(updateFolder);
    const std::wstring target = InstallerPathFor(updateFolder, manifest.version);
    if (!folder || target.empty()) {
        errorText = L"ダウンロード先を作成できませんでした。";
        return false;
    }
    CleanUpdateFolder(updateFolder, target);
    if (KernelHandle ready = OpenVerifiedInstaller(target, manifest.sha256)) {
        installerPath = target;
        installerFile = std::move(ready);
        return true;
    }

    const std::wstring partial = target + L".part";
    KernelHandle file(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        errorText = L"ダウンロード先を作成できませんでした。";
        return false;
    }
    std::wstring failure;
    const bool received = HttpGet(Utf8ToWide(manifest.url), nullptr, file.get(), kInstallerMaxBytes,
                                  TransferTimeLimit(kInstallerTimeLimitMs), failure);
    file.reset();
    if (received) {
        if (!FileHasDigest(partial, manifest.sha256)) {
            failure = L"ダウンロードしたファイルが更新情報と一致しません。";
        } else if (MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            // Between the rename and the hold another process could have changed the file.
            if (KernelHandle ready = OpenVerifiedInstaller(target, manifest.sha256)) {
                installerPath = target;
                installerFile = std::move(ready);
                return true;
            }
            DeleteFileW(target.c_str());
            failure = L"ダウンロードしたファイルが更新情報と一致しません。";
        }
    }
    DeleteFileW(partial.c_str());
    errorText = failure.empty() ? std::wstring(L"ダウンロードに失敗しました。") : failure;
    return false;
}

void RemoveUpdaterFiles(const std::wstring& updateFolder) {
    const DWORD attributes = GetFileAttributesW(updateFolder.c_str());
    if (!IsFullyQualified(updateFolder) || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return;
    }
    CleanUpdateFolder(updateFolder, std::wstring());
}

bool PrepareInstaller(const UpdateManifest& manifest, std::wstring& installerPath,
                      KernelHandle& installerFile, std::wstring& errorText) {
    return PrepareInstallerIn(UpdateFolderPath(), manifest, installerPath, installerFile, errorText);
}

InstallerStart StartHeldInstaller(const std::wstring& installerPath, HANDLE installerFile) {
    FileIdentity held;
    if (!IdentityOf(installerFile, held)) {
        return InstallerStart::Failed;
    }
    // The path may name another file by now (a folder renamed and planted again, a file renamed over it
    // from outside): the process starts suspended, and runs only when its image is the held file.
    std::wstring commandLine = L"\"" + installerPath + L"\" " + kInstallerParameters;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(installerPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup,
                        &started)) {
        return InstallerStart::Failed;
    }
    const KernelHandle process(started.hProcess);
    const KernelHandle thread(started.hThread);
    FileIdentity image;
    const bool known = ImageIdentityOf(process.get(), image);
    if (!known || !(image == held)) {
        // Ended before it ran a single instruction of its own, and gone before the user hears of it.
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), 10000);
        return known ? InstallerStart::OtherFile : InstallerStart::Failed;
    }
    if (ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        TerminateProcess(process.get(), 1);
        return InstallerStart::Failed;
    }
    return InstallerStart::Started;
}

bool LaunchInstaller(const std::wstring& installerPath, HANDLE installerFile, const std::string& sha256,
                     const std::string& version) {
    // The handle has kept every writer out since the check; a file that reads differently now (changed
    // by something no sharing rule stops) is not started.
    Sha256Digest digest{};
    if (installerFile == nullptr || installerFile == INVALID_HANDLE_VALUE ||
        !HashOpenFile(installerFile, digest) || DigestToHex(digest) != sha256) {
        MessageBoxW(nullptr, L"ダウンロードしたファイルが更新情報と一致しません。", L"Sorvin",
                    MB_ICONWARNING);
        return false;
    }
    // Written before the start: the installer ends this program, and the one that comes back reads it.
    const std::wstring folder = UpdateFolderPath();
    WriteLaunchRecord(folder, LaunchRecord{version, NowInSeconds(), false});
    const InstallerStart started = StartHeldInstaller(installerPath, installerFile);
    if (started == InstallerStart::Started) {
        // The installer replaces the program and starts it again; nothing waits for it.
        return true;
    }
    DeleteFileW(LaunchRecordPath(folder).c_str());
    if (started == InstallerStart::OtherFile) {
        MessageBoxW(nullptr, L"ダウンロードしたファイルが更新情報と一致しません。", L"Sorvin",
                    MB_ICONWARNING);
        return false;
    }
    MessageBoxW(nullptr, L"更新プログラムを起動できませんでした。", L"Sorvin", MB_ICONWARNING);
    return false;
}
