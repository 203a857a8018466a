/*
 * Maps a stored preset id to a combo box row, and on OK writes the dialog's choice back into the
 * record, reporting whether the stored values differ.
 */
#include "dialogs/CardSettingsValues.h"

#include "settings/ShownTitle.h"
#include "text/Whitespace.h"

int PresetRowFor(std::wstring_view presetId) {
    const int row = FindPresetIndex(presetId);
    return row < 0 ? 0 : row;
}

bool StoreCardSettings(CardRecord& record, const CardSettingsChoice& choice,
                       std::optional<std::wstring_view> shownTitle) {
    const std::wstring title = TrimWhitespace(EditedTitle(record.windowTitle, shownTitle, choice.titleText));
    const std::wstring stored = title.empty() ? std::wstring(L"New card") : title;
    // Compared before the assignments overwrite the old values; the preset joins in only for a row
    // inside the table.
    bool changed = stored != record.windowTitle || choice.semiTransparent != record.semiTransparent;
    record.windowTitle = stored;
    if (choice.presetRow >= 0 && choice.presetRow < kPresetCount) {
        changed = changed || record.colorPresetId != kColorPresets[choice.presetRow].id;
        record.colorPresetId = kColorPresets[choice.presetRow].id;
    }
    record.semiTransparent = choice.semiTransparent;
    return changed;
}
