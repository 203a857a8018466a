#pragma once
// The texts the updater shows, composed from plain values.
#include <cstddef>
#include <string>

// The longest notes the prompt shows: more would push the question and its buttons off the screen (the
// notes are not signed, and only the manifest's size bounds them).
constexpr size_t kPromptNoteLines = 20;
constexpr size_t kPromptNoteChars = 1000;
// The notes without control characters (NUL included) and bidirectional controls; line breaks become LF
// and tabs spaces.
std::wstring PlainNotes(const std::wstring& notes);
// PlainNotes, then at most kPromptNoteLines lines and kPromptNoteChars characters of the notes, "…" marking a
// cut.
std::wstring PromptNotes(const std::wstring& notes);

// The question of the update prompt, with the notes between empty lines when there are any.
std::wstring UpdatePromptText(const std::wstring& version, const std::wstring& currentVersion,
                              const std::wstring& notes);
// A manual check asked for while one runs.
inline constexpr wchar_t kCheckUnderWayText[] = L"更新を確認しています。結果はこのあとお知らせします。";
std::wstring UpdateFailedText(const std::wstring& errorText);
// The installer of `version` ran, yet the program is still `currentVersion`.
std::wstring UpdateNotTakenText(const std::wstring& version, const std::wstring& currentVersion);
std::wstring UpToDateText(const std::wstring& currentVersion);
