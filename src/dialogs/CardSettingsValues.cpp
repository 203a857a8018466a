#include "dialogs/CardSettingsValues.h"

#include "settings/ShownTitle.h"
#include "text/Whitespace.h"

int PresetRowFor(std::wstring_view presetId) {
    const int row = FindPresetIndex(presetId);
    return row < 0 ? 0 : row;
}

void StoreCardSettings(CardRecord& record, const CardSettingsChoice& choice,
                       std::optional<std::wstring_view> shownTitle) {
    const std::wstring title = TrimWhitespace(EditedTitle(record.windowTitle, shownTitle, choice.titleText));
    record.windowTitle = title.empty() ? std::wstring(L"New card") : title;
    if (choice.presetRow >= 0 && choice.presetRow < kPresetCount) {
        record.colorPresetId = kColorPresets[choice.presetRow].id;
    }
    record.semiTransparent = choice.semiTransparent;
}
