#pragma once
// The version an installer says it installs: the ProductVersion of its version resource, which the
// installer build writes from the same setting as the program's own version.
#include <optional>
#include <string>

// UTF-8 ProductVersion of the file's first translation; empty optional when the file has none.
std::optional<std::string> InstallerProductVersion(const std::wstring& path);
