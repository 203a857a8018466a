#pragma once
// What the card settings dialog reads from a record and writes back on OK, apart from the controls.
#include "settings/CardRecord.h"

#include <optional>
#include <string>
#include <string_view>

// The row the preset box shows: the preset's table row, or row 0 for an id outside the table.
int PresetRowFor(std::wstring_view presetId);

// The state of the dialog's card controls when OK is pressed.
struct CardSettingsChoice {
    std::wstring titleText;
    long long presetRow = -1; // the combo box selection; anything outside the table keeps the preset
    bool semiTransparent = false;
};
// Stores the choice: the title trimmed (a blank one becomes "New card"; an untouched box keeps the
// stored title whole), the preset of a valid row,
// and the translucency.
// shownTitle is what the title box was given, when known: a box that still holds it leaves the title.
// True when any of them changed.
bool StoreCardSettings(CardRecord& record, const CardSettingsChoice& choice,
                       std::optional<std::wstring_view> shownTitle = std::nullopt);
