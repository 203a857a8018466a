/*
 * Sorts the list's titles through a vector of indices, leaving the caller's titles in place, and
 * builds the text of a line.
 */
#include "dialogs/WindowListEntries.h"

#include <windows.h>

#include <algorithm>
#include <numeric>

std::vector<size_t> WindowListOrder(const std::vector<std::wstring>& titles) {
    std::vector<size_t> order(titles.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // For the titles b, A, a the result is 1, 2, 0: A and a compare equal and keep their order. A
    // failed comparison returns 0 and counts as not less.
    std::stable_sort(order.begin(), order.end(), [&titles](size_t a, size_t b) {
        const std::wstring& left = titles[a];
        const std::wstring& right = titles[b];
        return CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, left.c_str(),
                               static_cast<int>(left.size()), right.c_str(), static_cast<int>(right.size()),
                               nullptr, nullptr, 0) == CSTR_LESS_THAN;
    });
    return order;
}

std::wstring WindowListEntryText(std::wstring_view title, bool hidden) {
    std::wstring text(title);
    if (hidden) {
        text += L"（非表示）";
    }
    return text;
}
