#include "update/Installer.h"

#include "app/CardRegistry.h"
#include "draw/Handles.h"
#include "settings/Settings.h"
#include "settings/TextConvert.h"
#include "update/FileDigest.h"
#include "update/HttpTransfer.h"
#include "update/Version.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

const wchar_t kInstallerParameters[] = L"/VERYSILENT /SUPPRESSMSGBOXES /NORESTART /RELAUNCH";

namespace {
// Everything but the installer itself goes: other versions, stray downloads, anything else.
void CleanUpdateFolder(const std::wstring& folder, const std::wstring& installerPath) {
    WIN32_FIND_DATAW entry{};
    const FindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find) {
        return;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        const std::wstring path = folder + L"\\" + entry.cFileName;
        if (_wcsicmp(path.c_str(), installerPath.c_str()) != 0) {
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(find.get(), &entry));
}

bool FileHasDigest(const std::wstring& path, const std::string& sha256) {
    Sha256Digest digest{};
    return HashFile(path, digest) && DigestToHex(digest) == sha256;
}
} // namespace

std::wstring UpdateFolderPath() {
    return DataDirectory() + L"\\update";
}

std::wstring InstallerPathFor(const std::wstring& updateFolder, const std::string& version) {
    if (!IsPlainVersionText(version)) {
        return std::wstring();
    }
    return updateFolder + L"\\sorvin-setup-" + Utf8ToWide(version) + L".exe";
}

bool PrepareInstallerIn(const std::wstring& updateFolder, const UpdateManifest& manifest,
                        std::wstring& installerPath, std::wstring& errorText) {
    CreateDirectoryW(updateFolder.c_str(), nullptr);
    const std::wstring target = InstallerPathFor(updateFolder, manifest.version);
    if (target.empty()) {
        errorText = L"ダウンロード先を作成できませんでした。";
        return false;
    }
    CleanUpdateFolder(updateFolder, target);
    if (FileHasDigest(target, manifest.sha256)) {
        installerPath = target;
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
    const bool received = HttpGet(Utf8ToWide(manifest.url), nullptr, file.get(), kInstallerMaxBytes, failure);
    file.reset();
    if (received) {
        if (!FileHasDigest(partial, manifest.sha256)) {
            failure = L"ダウンロードしたファイルが更新情報と一致しません。";
        } else if (MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            installerPath = target;
            return true;
        }
    }
    DeleteFileW(partial.c_str());
    errorText = failure.empty() ? std::wstring(L"ダウンロードに失敗しました。") : failure;
    return false;
}

bool PrepareInstaller(const UpdateManifest& manifest, std::wstring& installerPath, std::wstring& errorText) {
    return PrepareInstallerIn(UpdateFolderPath(), manifest, installerPath, errorText);
}

void LaunchInstaller(const std::wstring& installerPath) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = nullptr;
    info.lpVerb = nullptr;
    info.lpFile = installerPath.c_str();
    info.lpParameters = kInstallerParameters;
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) {
        // The installer replaces the program and starts it again; nothing waits for it.
        if (!IsExiting()) {
            ExitApplication();
        }
        return;
    }
    MessageBoxW(nullptr, L"更新プログラムを起動できませんでした。", L"Sorvin", MB_ICONWARNING);
}
