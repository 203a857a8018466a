#pragma once
// The installer of a verified manifest: downloaded into the update folder, proven by its digest,
// and handed the silent switches when the user agrees.
#include "update/Manifest.h"

#include <string>

// The switches every installer is started with.
extern const wchar_t kInstallerParameters[];

// The data directory + "\update".
std::wstring UpdateFolderPath();
// folder + "\sorvin-setup-" + version + ".exe"; empty when the version is not plain dotted text.
std::wstring InstallerPathFor(const std::wstring& updateFolder, const std::string& version);

// Leaves a file whose digest equals the manifest's at installerPath, downloading it unless a matching
// copy is already there; removes every other file of the folder. Worker thread only.
bool PrepareInstallerIn(const std::wstring& updateFolder, const UpdateManifest& manifest,
                        std::wstring& installerPath, std::wstring& errorText);
bool PrepareInstaller(const UpdateManifest& manifest, std::wstring& installerPath, std::wstring& errorText);

// UI thread: starts the installer and, when it started, ends the program; otherwise warns and stays.
void LaunchInstaller(const std::wstring& installerPath);
