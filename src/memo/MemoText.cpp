#include "memo/MemoText.h"

#include <algorithm>

void CrLfFromCr(std::wstring_view text, std::wstring& out) {
    const size_t breaks = static_cast<size_t>(std::count(text.begin(), text.end(), L'\r'));
    const size_t needed = text.size() + breaks;
    // A memo of megabytes: a buffer that must grow grows with room for the typing that follows, and
    // without copying the old text along.
    if (needed > out.capacity()) {
        out.clear();
        out.reserve(needed + needed / 8);
    }
    out.resize(needed);
    wchar_t* to = out.data();
    for (size_t start = 0; start < text.size();) {
        const size_t cr = std::min(text.find(L'\r', start), text.size());
        to = std::copy(text.data() + start, text.data() + cr, to);
        if (cr < text.size()) {
            *to++ = L'\r';
            *to++ = L'\n';
        }
        start = cr + 1;
    }
}
