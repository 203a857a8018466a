#pragma once
// The device files in the sync folder: each PC writes only <sync folder>\Sorvin\<device id>.json, so no
// two PCs ever write one file, and reads everyone's. A file that a sync client has not finished (cut,
// unparsable), one of a newer format and one written by a clock far ahead are left out until whole,
// and never reach the merge. Copies that sync clients make of a file beside it are read like the rest.
#include "sync/CardMerge.h"

#include <string>
#include <string_view>
#include <vector>

// The format this version writes; a file of a higher one is left for a newer version to read.
constexpr int kDeviceFileFormat = 1;

// <sync folder>\Sorvin.
std::wstring DeviceFolder(const std::wstring& syncFolder);
// <sync folder>\Sorvin\<device id>.json.
std::wstring DeviceFilePath(const std::wstring& syncFolder, const std::wstring& deviceId);

// What a name in the device folder is: a device's file, a sync client's copy of one (Dropbox
// "<id> (<PC>'s conflicted copy <date>).json", OneDrive "<id>-<COMPUTERNAME>.json", Google Drive
// "<id> (1).json", Syncthing "<id>.sync-conflict-<date>-<time>-<device>.json"), or nothing of ours.
enum class DeviceFileName { NotOurs, Device, ConflictCopy };
struct DeviceFileNameInfo {
    DeviceFileName kind = DeviceFileName::NotOurs;
    std::wstring deviceId; // whose file it is, or was copied from
};
DeviceFileNameInfo ClassifyDeviceFileName(std::wstring_view name);

// The whole file: the format, the device, when it was written, each card's shared content with its
// stamps (never this PC's placement), and the tombstones.
std::string BuildDeviceFileText(const std::wstring& deviceId, const CardSet& set, long long nowMs);

enum class DeviceFileState {
    Read,
    Blocked,     // held by a sync client or a scanner: tried again later
    Unreadable,  // cut or unparsable, as while a sync client is still writing it
    NewerFormat, // written by a newer version
    Ahead        // written by a clock far ahead of this PC's
};
struct DeviceFile {
    std::wstring name;
    DeviceFileNameInfo nameInfo;
    DeviceFileState state = DeviceFileState::Unreadable;
    std::wstring deviceId; // as the file says
    long long writtenAt = 0;
    CardSet cards;
};

// Reads the text of one device file; the cards only when state is Read.
DeviceFile ParseDeviceFile(std::string_view bytes, long long nowMs);

// Writes this PC's file atomically (the settings file's replace), making the Sorvin folder when it is
// missing but never the sync folder itself: one that is gone (a drive unplugged) stays gone until it
// comes back. True when written.
bool WriteDeviceFile(const std::wstring& syncFolder, const std::wstring& deviceId, const CardSet& set,
                     long long nowMs);

// Moves a sync client's copy of a device file, once merged, into <device folder>\merged, where it stays
// for the user and is never read again. True when moved.
bool SetAsideMergedCopy(const std::wstring& syncFolder, const std::wstring& name);

// Every device file and conflict copy in the device folder, this PC's own included, sorted by name.
// Empty when the folder is missing.
std::vector<DeviceFile> ReadDeviceFiles(const std::wstring& syncFolder, long long nowMs);
