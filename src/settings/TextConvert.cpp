/*
 * Converts between UTF-8 and UTF-16 through the Win32 calls. Utf8ToWide and WideToUtf8 ask for the
 * length first and then fill a string of that size, returning an empty one on failure;
 * WideToUtf8Into saves the first call by making room for the worst case.
 */
#include "settings/TextConvert.h"

#include <windows.h>

#include <climits>

std::wstring Utf8ToWide(std::string_view text) {
    // The Win32 call treats a size of 0 as an error, so empty text is answered before it.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring result(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length) != length) {
        return {};
    }
    return result;
}

std::string WideToUtf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string result(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr) !=
        length) {
        return {};
    }
    return result;
}

bool WideToUtf8Into(std::wstring_view text, std::string& buffer) {
    buffer.clear();
    if (text.empty()) {
        return true;
    }
    // Three bytes are the most that UTF-8 needs for one UTF-16 unit.
    if (text.size() > static_cast<size_t>(INT_MAX / 3)) {
        return false;
    }
    const int size = static_cast<int>(text.size());
    // A piece of 8192 units gets 24576 bytes here and is cut to the written length below.
    buffer.resize(text.size() * 3);
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, buffer.data(),
                                           static_cast<int>(buffer.size()), nullptr, nullptr);
    if (length <= 0) {
        buffer.clear();
        return false;
    }
    buffer.resize(static_cast<size_t>(length));
    return true;
}
