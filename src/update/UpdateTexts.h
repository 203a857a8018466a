#pragma once
// The texts the updater shows, composed from plain values.
#include <string>

// The question of the update prompt, with the notes between empty lines when there are any.
std::wstring UpdatePromptText(const std::wstring& version, const std::wstring& currentVersion,
                              const std::wstring& notes);
std::wstring UpdateFailedText(const std::wstring& errorText);
std::wstring UpToDateText(const std::wstring& currentVersion);
