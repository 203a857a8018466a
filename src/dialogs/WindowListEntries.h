#pragma once
// What the window list shows: the order of its entries and the text of each.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Indices into `titles` in list order: ascending by title for the user's locale, ignoring case;
// titles that compare equal keep their given order.
std::vector<size_t> WindowListOrder(const std::vector<std::wstring>& titles);
// The title, marked directly with "（非表示）" for a card that is not on the screen.
std::wstring WindowListEntryText(std::wstring_view title, bool hidden);
