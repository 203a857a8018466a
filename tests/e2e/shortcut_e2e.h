#pragma once
// What the shortcut-card end-to-end tests share: a settings.json with one shortcut card holding pins.
#include "e2e.h"

#include "json/Json.h"
#include "settings/TextConvert.h"

#include <string>
#include <vector>

namespace shortcut_e2e {

// One shortcut card at (100, 100), 520 x 600, holding the pins.
inline std::string ShortcutSettings(const std::vector<std::wstring>& pins) {
    std::string paths;
    for (const std::wstring& p : pins) {
        if (!paths.empty()) {
            paths += ", ";
        }
        AppendJsonString(paths, WideToUtf8(p));
    }
    return "{\n  \"autoUpdate\": false,\n  \"pinnedPaths\": [],\n  \"windows\": [\n    {\"windowId\": "
           "\"0123456789abcdef0123456789abcdef\", \"windowTitle\": \"Pins\", \"colorPresetId\": \"sorvin\", "
           "\"left\": 100, \"top\": 100, \"width\": 520, \"height\": 600, \"cardKind\": \"shortcut\", "
           "\"textContent\": \"\", \"pinnedPaths\": [" +
           paths + "]}\n  ]\n}\n";
}

} // namespace shortcut_e2e
