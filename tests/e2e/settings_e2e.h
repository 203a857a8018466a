#pragma once
// What the settings end-to-end tests share: the expected file text built from
// literal JSON pieces, folder listings and the file's write stamps over time.
#include "e2e.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace settings_e2e {

// One expected record; every value is the JSON text exactly as it must appear.
struct Card {
    std::string id;
    std::string title = "\"New card\"";
    std::string preset = "sorvin";
    std::string colour = "#CC333258";
    bool semiTransparent = false;
    bool chromePinned = false;
    bool exclude = false;
    std::string left = "null";
    std::string top = "null";
    std::string width = "520";
    std::string height = "600";
    std::string kind = "shortcut";
    std::string text = "\"\"";
    std::vector<std::string> paths;
};

inline std::string Flag(bool value) {
    return value ? "true" : "false";
}

inline std::string Document(bool autoUpdate, const std::vector<Card>& cards) {
    std::string out =
        "{\n  \"autoUpdate\": " + Flag(autoUpdate) + ",\n  \"pinnedPaths\": [],\n  \"windows\": [";
    if (cards.empty()) {
        return out + "]\n}";
    }
    out += "\n";
    for (size_t i = 0; i < cards.size(); ++i) {
        const Card& c = cards[i];
        out += "    {\n";
        out += "      \"windowId\": \"" + c.id + "\",\n";
        out += "      \"windowTitle\": " + c.title + ",\n";
        out += "      \"titleBarColor\": \"" + c.colour + "\",\n";
        out += "      \"contentBackgroundColor\": \"" + c.colour + "\",\n";
        out += "      \"borderColor\": \"#55FFFFFF\",\n";
        out += "      \"colorPresetId\": \"" + c.preset + "\",\n";
        out += "      \"semiTransparent\": " + Flag(c.semiTransparent) + ",\n";
        out += "      \"chromePinned\": " + Flag(c.chromePinned) + ",\n";
        out += "      \"contentPanelExpanded\": true,\n";
        out += "      \"excludeFromScreenCapture\": " + Flag(c.exclude) + ",\n";
        out += "      \"left\": " + c.left + ",\n";
        out += "      \"top\": " + c.top + ",\n";
        out += "      \"width\": " + c.width + ",\n";
        out += "      \"height\": " + c.height + ",\n";
        out += "      \"cardKind\": \"" + c.kind + "\",\n";
        out += "      \"textContent\": " + c.text + ",\n";
        if (c.paths.empty()) {
            out += "      \"pinnedPaths\": []\n";
        } else {
            out += "      \"pinnedPaths\": [\n";
            for (size_t p = 0; p < c.paths.size(); ++p) {
                out += "        " + c.paths[p] + (p + 1 < c.paths.size() ? ",\n" : "\n");
            }
            out += "      ]\n";
        }
        out += i + 1 < cards.size() ? "    },\n" : "    }\n";
    }
    return out + "  ]\n}";
}

// The identifier of the first record of a written file (a generated one is not known in advance).
inline std::string FirstWindowId(const std::string& text) {
    const std::string key = "\"windowId\": \"";
    const size_t start = text.find(key);
    if (start == std::string::npos) {
        return {};
    }
    const size_t end = text.find('"', start + key.size());
    return end == std::string::npos ? std::string()
                                    : text.substr(start + key.size(), end - start - key.size());
}

inline bool IsGeneratedId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A known folder of this prefix; empty when the shell cannot say.
inline std::wstring KnownFolderPath(REFKNOWNFOLDERID id) {
    std::wstring result;
    PWSTR folder = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &folder)) && folder != nullptr) {
        result = folder;
    }
    CoTaskMemFree(folder);
    return result;
}

// The local application data folder of this prefix, where a normal instance keeps its data.
inline std::wstring LocalAppDataFolder() {
    return KnownFolderPath(FOLDERID_LocalAppData);
}

// The position a card without one opens at: centred on the work area.
inline POINT CentredPosition(int width, int height) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return POINT{(work.left + work.right - width) / 2, (work.top + work.bottom - height) / 2};
}

} // namespace settings_e2e
