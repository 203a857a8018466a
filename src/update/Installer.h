#pragma once
// The installer of a verified manifest: downloaded into the update folder, proven by its digest,
// and handed the silent switches when the user agrees.
#include "update/Manifest.h"

#include <string>

// The switches every installer is started with.
extern const wchar_t kInstallerParameters[];

// The data directory + "\update"; empty without a data directory.
std::wstring UpdateFolderFor(const std::wstring& dataDirectory);
std::wstring UpdateFolderPath();
// "sorvin-setup-*.exe" and "sorvin-setup-*.exe.part", case ignored: the only files the clean-up deletes.
bool IsUpdaterFileName(const std::wstring& name);
// folder + "\sorvin-setup-" + version + ".exe"; empty when the version is not plain dotted text.
std::wstring InstallerPathFor(const std::wstring& updateFolder, const std::string& version);

// Leaves a file whose digest equals the manifest's at installerPath, downloading it unless a matching
// copy is already there; removes the folder's other installers and downloads.
// Refuses a folder that is a link or no fully qualified path. Worker thread only.
bool PrepareInstallerIn(const std::wstring& updateFolder, const UpdateManifest& manifest,
                        std::wstring& installerPath, std::wstring& errorText);
bool PrepareInstaller(const UpdateManifest& manifest, std::wstring& installerPath, std::wstring& errorText);

// UI thread: starts the installer and, when it started, ends the program; otherwise warns and stays.
void LaunchInstaller(const std::wstring& installerPath);
