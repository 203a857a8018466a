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

bool SpliceCrLf(std::wstring& record, size_t from, size_t tail, std::wstring_view piece) {
    // Where the first `from` characters end in the record.
    size_t start = 0;
    for (size_t counted = 0; counted < from;) {
        const size_t cr = std::min(record.find(L'\r', start), record.size());
        const size_t run = cr - start;
        if (counted + run >= from) {
            start += from - counted;
            break;
        }
        if (cr + 1 >= record.size() || record[cr + 1] != L'\n') {
            return false;
        }
        counted += run + 1;
        start = cr + 2;
    }
    // Where the last `tail` characters begin.
    size_t end = record.size();
    for (size_t counted = 0; counted < tail;) {
        const size_t cr = end == 0 ? std::wstring::npos : record.rfind(L'\r', end - 1);
        const size_t runStart = cr == std::wstring::npos ? 0 : cr + 2;
        if (runStart > end) {
            return false; // the tail would begin between a CR and its LF
        }
        const size_t run = end - runStart;
        if (counted + run >= tail) {
            end -= tail - counted;
            break;
        }
        if (cr == std::wstring::npos || record[cr + 1] != L'\n') {
            return false;
        }
        counted += run + 1;
        end = cr;
    }
    if (start > end) {
        return false;
    }
    std::wstring converted;
    CrLfFromCr(piece, converted);
    record.replace(start, end - start, converted);
    return true;
}

bool ReadsBackUnchanged(std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            if (i + 1 >= text.size() || text[i + 1] != L'\n') {
                return false;
            }
            ++i;
        } else if ((c < 0x20 && c != L'\t') || c == 0x2028 || c == 0x2029 || c == 0xFFFC) {
            return false;
        }
    }
    return true;
}
