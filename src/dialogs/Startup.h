#pragma once
// Start at sign-in through the per-user Run key. The registry is the only store: the state is
// read afresh each time the settings dialog shows it.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// The full path of the running executable, however long.
std::wstring ModulePath();

enum class StartupState { NotRegistered, RegisteredHere, RegisteredElsewhere };

// The path a Run value starts: the text between the first two double quotes of a quoted value
// (arguments after it do not count), otherwise the whole trimmed value.
std::wstring RunValuePath(std::wstring_view value);
// The state for the value read from the registry (none when it cannot be read as a string).
StartupState ClassifyStartupValue(const std::optional<std::wstring>& value, std::wstring_view modulePath);
// The data written for the executable: its path in double quotes, no arguments.
std::wstring StartupRunData(std::wstring_view modulePath);

// These fill and drive the start-up group of the card settings dialog.
void RefreshStartupStatus(HWND dialog);
void RegisterStartup(HWND dialog);
void UnregisterStartup(HWND dialog);
