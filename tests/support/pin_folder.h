#pragma once
// A temporary folder to pin from: files and subfolders made on request, all removed with it.
#include "e2e.h"

#include <windows.h>

#include <string>

namespace e2e {

class PinFolder : public TempDir {
  public:
    // A small file; a byte of content keeps it from looking like a placeholder to the shell.
    std::wstring File(const std::wstring& name) const {
        const std::wstring full = TempDir::File(name);
        WriteFileBytes(full, "x");
        return full;
    }
    std::wstring Subfolder(const std::wstring& name) const {
        const std::wstring full = TempDir::File(name);
        CreateDirectoryW(full.c_str(), nullptr);
        return full;
    }
    // A path in the folder that nothing is made at.
    std::wstring Missing(const std::wstring& name) const { return TempDir::File(name); }
};

} // namespace e2e
