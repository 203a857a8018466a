#pragma once
// The one box that tells of saves that keep failing and of their end. It never takes the focus, so the
// user typing in a card goes on typing; a message box would take the next key (Enter, Space) as its
// answer and dismiss itself unread. It stays until closed, which a notification-area balloon, shut up
// by the system's focus settings or gone after a few seconds, would not.
#include "settings/SaveFailureWatch.h"

#include <windows.h>

#include <string>

// The box's text for a notice; the folder names the data folder for a missing one.
std::wstring SaveNoticeText(SaveNotice notice, SaveProblem problem, const std::wstring& folder);
// Shows the notice in the box, replacing what the box showed; the box is made when none is open.
void ShowSaveNotice(SaveNotice notice, SaveProblem problem);
// The open box, or null; the message loop gives it Tab, Enter and Esc.
HWND SaveNoticeDialog();
