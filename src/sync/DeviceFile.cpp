/*
 * Turns a CardSet into the JSON text of a device file and reads such files back, with the path and
 * name rules of the device folder. On the way out WriteDeviceFile checks the sync folder,
 * BuildDeviceFileText makes the text and WriteFileReplacing stores it. On the way in
 * ReadDeviceFiles sorts out the names with ClassifyDeviceFileName, reads the bytes and lets
 * ParseDeviceFile judge them. A file that is there but can't be used is still listed, without
 * cards and with a state that tells why. The functions share no state, and the caller passes the
 * clock in as nowMs.
 */
#include "sync/DeviceFile.h"

#include "draw/Handles.h"
#include "json/Json.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsFile.h"
#include "settings/TextConvert.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace {
constexpr std::wstring_view kExtension = L".json";

bool EndsWithNoCase(std::wstring_view text, std::wstring_view end) {
    // The length is compared first: for a text shorter than the end, the subtraction below would
    // wrap around and point outside it.
    return text.size() >= end.size() &&
           _wcsnicmp(text.data() + text.size() - end.size(), end.data(), end.size()) == 0;
}

bool IsHexId(std::wstring_view text) {
    return text.size() == 32 &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswxdigit(c) != 0; });
}

void AppendWideString(std::string& out, std::wstring_view text) {
    AppendJsonString(out, WideToUtf8(text));
}

void AppendCard(std::string& out, const CardRecord& card) {
    out += "    {\"windowId\": ";
    AppendWideString(out, card.windowId);
    out += ",\n      \"windowTitle\": ";
    AppendWideString(out, card.windowTitle);
    out += ",\n      \"cardKind\": ";
    AppendJsonString(out, card.kind == CardKind::Text ? "text" : "shortcut");
    out += ",\n      \"colorPresetId\": ";
    AppendWideString(out, card.colorPresetId);
    out += ",\n      \"semiTransparent\": ";
    out += card.semiTransparent ? "true" : "false";
    out += ",\n      \"textContent\": ";
    AppendWideString(out, card.textContent);
    out += ",\n      \"pinnedPaths\": [";
    for (size_t i = 0; i < card.pinnedPaths.size(); ++i) {
        out += i == 0 ? "" : ", ";
        AppendWideString(out, card.pinnedPaths[i]);
    }
    out += "]";
    if (card.contentChangedAt == 0 && card.contentSeen.empty()) {
        // Unchanged since an earlier version read it: stamped as such, so the file always says.
        out +=
            ",\n      \"contentChangedAt\": 0,\n      \"contentChangedBy\": \"\",\n      \"contentSeen\": []";
    } else {
        AppendContentStamps(out, card, "      ");
    }
    out += "}";
}

long long NumberMember(const JsonValue& document, std::string_view key) {
    const JsonValue* member = FindMember(document, key);
    if (member == nullptr || member->kind != JsonKind::Number || !std::isfinite(member->numberValue) ||
        member->numberValue < 0 || member->numberValue > 9007199254740992.0) {
        return -1;
    }
    return static_cast<long long>(std::floor(member->numberValue));
}
} // namespace

std::wstring DeviceFolder(const std::wstring& syncFolder) {
    std::wstring folder = syncFolder;
    // Trailing separators go first, so "D:\" and "D:" both lead to "D:\Sorvin".
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    return folder + L"\\Sorvin";
}

std::wstring DeviceFilePath(const std::wstring& syncFolder, const std::wstring& deviceId) {
    return DeviceFolder(syncFolder) + L"\\" + deviceId + std::wstring(kExtension);
}

DeviceFileNameInfo ClassifyDeviceFileName(std::wstring_view name) {
    DeviceFileNameInfo info;
    // The extension test has to come first: it proves the name is not empty before front() is
    // read. A bare ".json" and names that begin with a dot are not device files.
    if (!EndsWithNoCase(name, kExtension) || name.size() == kExtension.size() || name.front() == L'.') {
        return info;
    }
    const std::wstring_view base = name.substr(0, name.size() - kExtension.size());
    // Fills in the captured info for a copy. With nothing before the copy mark there is no device
    // to assign it to, so " (1).json" ends as NotOurs.
    const auto copyOf = [&info](std::wstring_view id) {
        info.kind = id.empty() ? DeviceFileName::NotOurs : DeviceFileName::ConflictCopy;
        info.deviceId = std::wstring(id);
        return info;
    };
    // Syncthing: "<id>.sync-conflict-20261221-210000-ABCDEFG".
    if (const size_t at = base.find(L".sync-conflict-"); at != std::wstring_view::npos) {
        return copyOf(base.substr(0, at));
    }
    // Dropbox: "<id> (PC's conflicted copy 2026-12-21)", also "(... conflicted copy ... (1))".
    if (const size_t at = base.find(L" ("); at != std::wstring_view::npos && base.back() == L')') {
        // Taken from the first " (", so a mark with a nested "(1)" still leaves only the id in
        // front. For "abc (1)" this is " (1)": four characters, the digits from index 2 up to the
        // bracket. The size test below keeps " ()" out, as all_of is true for an empty range.
        const std::wstring_view inside = base.substr(at);
        const bool dropbox = inside.find(L"conflicted copy") != std::wstring_view::npos;
        // Google Drive (and Windows' own copy names): "<id> (1)".
        const bool numbered =
            inside.size() > 3 && std::all_of(inside.begin() + 2, inside.end() - 1,
                                             [](wchar_t c) { return std::iswdigit(c) != 0; });
        if (dropbox || numbered) {
            return copyOf(base.substr(0, at));
        }
    }
    // OneDrive: "<id>-<COMPUTERNAME>", told apart by the id's form, which a device id made here has.
    if (base.size() > 33 && base[32] == L'-' && IsHexId(base.substr(0, 32))) {
        return copyOf(base.substr(0, 32));
    }
    // A bracketed name that matched no copy form above, such as "abc (old).json", stops here
    // instead of passing for a device called "abc (old)".
    if (base.find_first_of(L" ()") != std::wstring_view::npos) {
        return info;
    }
    info.kind = DeviceFileName::Device;
    info.deviceId = std::wstring(base);
    return info;
}

std::string BuildDeviceFileText(const std::wstring& deviceId, const CardSet& set, long long nowMs) {
    std::string out;
    out += "{\n  \"format\": ";
    out += std::to_string(kDeviceFileFormat);
    out += ",\n  \"deviceId\": ";
    AppendWideString(out, deviceId);
    out += ",\n  \"writtenAt\": ";
    out += std::to_string(nowMs);
    out += ",\n  \"windows\": [";
    for (size_t i = 0; i < set.cards.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        AppendCard(out, set.cards[i]);
    }
    // Without cards the bracket closes at once, as "windows": []; otherwise it goes on a line of
    // its own after the last card.
    out += set.cards.empty() ? "],\n  " : "\n  ],\n  ";
    AppendTombstones(out, set.tombstones, "  ");
    out += "\n}";
    return out;
}

DeviceFile ParseDeviceFile(std::string_view bytes, long long nowMs) {
    DeviceFile file;
    JsonValue document;
    if (!ParseJsonDocument(bytes, document) || document.kind != JsonKind::Object) {
        // Every early return before the state is set leaves it at its default, Unreadable.
        return file;
    }
    const long long format = NumberMember(document, "format");
    const JsonValue* windows = FindMember(document, "windows");
    const long long writtenAt = NumberMember(document, "writtenAt");
    // NumberMember's -1 fails both number tests, so a missing or malformed format or writtenAt
    // counts as unreadable too.
    if (format < 1 || writtenAt < 0 || windows == nullptr || windows->kind != JsonKind::Array) {
        return file;
    }
    if (format > kDeviceFileFormat) {
        file.state = DeviceFileState::NewerFormat;
        return file;
    }
    file.writtenAt = writtenAt;
    // The margin is one hour, 3600000 ms. With nowMs at 10000000, a file written at 13600000 is
    // still read and one at 13600001 is Ahead. writtenAt is already filled in by then, so the
    // caller can see how far off the clock was.
    if (writtenAt > nowMs + kFutureTrustMs) {
        file.state = DeviceFileState::Ahead;
        return file;
    }
    file.deviceId = Utf8ToWide(MemberString(document, "deviceId"));
    for (const JsonValue& element : windows->elements) {
        const JsonValue* id = FindMember(element, "windowId");
        // A card without its id cannot be told from any other: it is not ours to make up.
        if (element.kind != JsonKind::Object || id == nullptr || id->kind != JsonKind::String ||
            id->stringValue.empty()) {
            continue;
        }
        file.cards.cards.push_back(std::move(*RecordFromJson(element)));
    }
    file.cards.tombstones = TombstonesFromJson(FindMember(document, "deletedWindows"));
    // Set last, once the cards and tombstones are in place, so Read stands for a completely parsed
    // file.
    file.state = DeviceFileState::Read;
    return file;
}

bool WriteDeviceFile(const std::wstring& syncFolder, const std::wstring& deviceId, const CardSet& set,
                     long long nowMs) {
    // Asks about the sync folder itself, not the Sorvin folder in it. A missing path or a plain
    // file of that name ends the write before WriteFileReplacing could create anything.
    const DWORD attributes = GetFileAttributesW(syncFolder.c_str());
    if (syncFolder.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return false;
    }
    return WriteFileReplacing(DeviceFilePath(syncFolder, deviceId),
                              BuildDeviceFileText(deviceId, set, nowMs));
}

bool SetAsideMergedCopy(const std::wstring& syncFolder, const std::wstring& name) {
    const std::wstring folder = DeviceFolder(syncFolder);
    const std::wstring aside = folder + L"\\merged";
    // A folder left from an earlier call is fine; any other failure gives up with the copy still
    // in place. GetLastError has to be read straight after the failed call, before another one
    // changes it.
    if (!CreateDirectoryW(aside.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    // Replaces an older copy of the same name in the merged folder; without the flag the move
    // would fail and the copy would be read again each time.
    return MoveFileExW((folder + L"\\" + name).c_str(), (aside + L"\\" + name).c_str(),
                       MOVEFILE_REPLACE_EXISTING) != FALSE;
}

std::vector<DeviceFile> ReadDeviceFiles(const std::wstring& syncFolder, long long nowMs) {
    std::vector<DeviceFile> files;
    const std::wstring folder = DeviceFolder(syncFolder);
    WIN32_FIND_DATAW found = {};
    const FindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search) {
        return files;
    }
    do {
        // Skips "." and "..", and also the merged folder, which is what keeps copies set aside
        // there from being read again.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        const DeviceFileNameInfo info = ClassifyDeviceFileName(found.cFileName);
        if (info.kind == DeviceFileName::NotOurs) {
            continue;
        }
        const FileContent content = ReadWholeFile(folder + L"\\" + found.cFileName);
        // Starts as Unreadable, and a file that is too large keeps that state: it is listed, but
        // its content never gets parsed.
        DeviceFile file;
        if (content.result == FileReadResult::Read) {
            file = ParseDeviceFile(content.bytes, nowMs);
        } else if (content.result == FileReadResult::Blocked) {
            file.state = DeviceFileState::Blocked;
        } else if (content.result != FileReadResult::TooLarge) {
            continue; // gone meanwhile
        }
        // Filled in after the parse, because assigning ParseDeviceFile's result replaces the whole
        // struct and would wipe them.
        file.name = found.cFileName;
        file.nameInfo = info;
        files.push_back(std::move(file));
    } while (FindNextFileW(search.get(), &found));
    // The search returns names in an order that depends on the file system; sorting gives callers
    // the same order on each one.
    std::sort(files.begin(), files.end(),
              [](const DeviceFile& a, const DeviceFile& b) { return a.name < b.name; });
    return files;
}
