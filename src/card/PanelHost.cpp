/*
 * Passes a save request straight on to the settings' ScheduleSave.
 */
#include "card/PanelHost.h"

#include "settings/Settings.h"

void PanelHost::RequestSave() const {
    ScheduleSave();
}
