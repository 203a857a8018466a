#pragma once
// The texts the updater shows, composed from plain values.
#include <cstddef>
#include <string>

// The longest notes the prompt shows: more would push the question and its buttons off the screen (the
// notes are not signed, and only the manifest's size bounds them).
constexpr size_t kPromptNoteLines = 20;
constexpr size_t kPromptNoteChars = 1000;
// At most kPromptNoteLines lines and kPromptNoteChars characters of the notes, "…" marking a cut.
std::wstring PromptNotes(const std::wstring& notes);

// The question of the update prompt, with the notes between empty lines when there are any.
std::wstring UpdatePromptText(const std::wstring& version, const std::wstring& currentVersion,
                              const std::wstring& notes);
std::wstring UpdateFailedText(const std::wstring& errorText);
std::wstring UpToDateText(const std::wstring& currentVersion);
