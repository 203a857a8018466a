#pragma once
// A card's title is stored whole, however long the file made it, but no window shows more than a few
// dozen characters of it: a title bar, a caption, a list row, an edit box or a question. A title of
// megabytes costs every paint and is more than window text can hold (under Wine a caption of 50 MB
// ends the process), so windows are given its start only.
#include <optional>
#include <string>
#include <string_view>

// Far more than any of those windows can show.
constexpr size_t kMaxShownTitleLength = 1024;

// The whole title up to the bound; above it, the first units (never half a surrogate pair) and "…".
std::wstring ShownTitle(std::wstring_view title);

// The title an edit box hands back: the stored one while the box still holds exactly what it was
// given, so opening a box over a cut title and closing it never cuts the stored one.
std::wstring EditedTitle(const std::wstring& stored, std::optional<std::wstring_view> shown,
                         std::wstring edited);
