/*
 * Reads the product version text out of a file's version resource with the Windows version API.
 * The whole resource is copied into one buffer, the first entry of its translation table names a
 * string table, and that table is asked for the text. A step that finds nothing ends in an empty
 * optional.
 */
#include "InstallerVersion.h"

#include "settings/TextConvert.h"

#include <windows.h>

#include <cwchar>
#include <vector>

std::optional<std::string> InstallerProductVersion(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        return std::nullopt;
    }
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translations = nullptr;
    UINT length = 0;
    // The pointer leads into block, so it is not freed and must not outlive it.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length) ||
        translations == nullptr || length < sizeof(Translation)) {
        return std::nullopt;
    }
    wchar_t query[64] = {};
    // Language 0x0409 with code page 0x04b0 gives \StringFileInfo\040904b0\ProductVersion.
    std::swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translations[0].language,
                  translations[0].codePage);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void**>(&value), &length) || value == nullptr ||
        length == 0) {
        return std::nullopt;
    }
    // The length counts the terminating NUL when there is one.
    std::wstring text(value, length);
    while (!text.empty() && text.back() == L'\0') {
        text.pop_back();
    }
    return WideToUtf8(text);
}
