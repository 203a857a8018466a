#pragma once
// The installer of a verified manifest: downloaded into the update folder, proven by its digest,
// and handed the silent switches when the user agrees.
#include "draw/Handles.h"
#include "update/Manifest.h"

#include <windows.h>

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
// copy is already there; removes the folder's other installers and downloads. Refuses a folder that is
// a link or no fully qualified path. On true installerFile holds the installer open for reading only
// (see OpenVerifiedInstaller). Worker thread only.
bool PrepareInstallerIn(const std::wstring& updateFolder, const UpdateManifest& manifest,
                        std::wstring& installerPath, KernelHandle& installerFile, std::wstring& errorText);
bool PrepareInstaller(const UpdateManifest& manifest, std::wstring& installerPath,
                      KernelHandle& installerFile, std::wstring& errorText);

// Opens the file for reading, sharing it for reading only, and returns the handle when the file's
// digest, read through that handle, is sha256. While the handle lives no process can write, rename or
// delete the file, so the path names what was verified.
KernelHandle OpenVerifiedInstaller(const std::wstring& path, const std::string& sha256);

enum class InstallerStart { Started, OtherFile, Failed };
// Starts the installer at the path with kInstallerParameters, and lets it run only when the file it was
// started from is the held one (same volume and file id); a process of another file is ended before it
// runs. OtherFile then, Failed when it could not be started or compared.
InstallerStart StartHeldInstaller(const std::wstring& installerPath, HANDLE installerFile);

// Deletes the folder's installers and downloads (IsUpdaterFileName), unless the folder is a link.
void RemoveUpdaterFiles(const std::wstring& updateFolder);

// UI thread: checks the held installer's digest once more and starts it; true when it started (the
// caller then has the program end), otherwise warns and returns false. The version is recorded
// (InstallOutcome.h) for the program that comes back.
bool LaunchInstaller(const std::wstring& installerPath, HANDLE installerFile, const std::string& sha256,
                     const std::string& version);
