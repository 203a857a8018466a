/*
 * Picks the manifest URL and the transfer time limit, letting environment variables replace the
 * built-in values only in a test instance. UpdateSourceUrl and TransferTimeLimit read the
 * environment and pass what they got to ChooseUpdateUrl and ChooseTimeLimit, which decide from
 * their arguments alone. An override that does not fit its buffer is dropped for the built-in
 * value, not cut short.
 */
#include "update/UpdateSource.h"

#include "settings/Settings.h"
#include "update/UpdateBuildSettings.h"

#include <windows.h>

namespace {
constexpr DWORD kOverrideBuffer = 1024;
} // namespace

std::wstring BuiltInUpdateUrl() {
    const std::wstring host = update_build::kUpdateHost;
    if (host.empty()) {
        return std::wstring();
    }
    return L"https://" + host + L"/apps_history/sorvin/version.json";
}

std::wstring ChooseUpdateUrl(bool testInstance, std::wstring_view overrideValue, unsigned long overrideLength,
                             std::wstring_view builtIn) {
    // 1023 characters fit with their terminator; for a longer value the API returns the size it
    // needs, so the length test rejects it.
    if (testInstance && overrideLength >= 1 && overrideLength < kOverrideBuffer) {
        return std::wstring(overrideValue.substr(0, overrideLength));
    }
    return std::wstring(builtIn);
}

std::wstring UpdateSourceUrl() {
    const bool testInstance = IsTestInstance();
    wchar_t buffer[kOverrideBuffer] = {};
    const DWORD length =
        testInstance ? GetEnvironmentVariableW(L"SORVIN_UPDATE_URL", buffer, kOverrideBuffer) : 0;
    // The view must stay inside the buffer, while the raw length goes along so that the choice
    // still sees an oversized value.
    return ChooseUpdateUrl(testInstance, std::wstring_view(buffer, length < kOverrideBuffer ? length : 0),
                           length, BuiltInUpdateUrl());
}

bool IsUpdateSourceConfigured() {
    return !UpdateSourceUrl().empty();
}

unsigned long ChooseTimeLimit(bool testInstance, std::wstring_view overrideText, unsigned long builtIn) {
    // At most ten digits keep the value below 10^10, so the 64-bit sum cannot overflow.
    if (!testInstance || overrideText.empty() || overrideText.size() > 10) {
        return builtIn;
    }
    unsigned long long value = 0;
    for (const wchar_t c : overrideText) {
        if (c < L'0' || c > L'9') {
            return builtIn;
        }
        value = value * 10 + static_cast<unsigned long long>(c - L'0');
    }
    // With builtIn 30000, "5000" gives 5000, while "0" and "40000" give 30000.
    return value >= 1 && value <= builtIn ? static_cast<unsigned long>(value) : builtIn;
}

unsigned long TransferTimeLimit(unsigned long builtIn) {
    const bool testInstance = IsTestInstance();
    wchar_t buffer[16] = {};
    const DWORD length =
        testInstance ? GetEnvironmentVariableW(L"SORVIN_UPDATE_TIME_LIMIT_MS", buffer, 16) : 0;
    return ChooseTimeLimit(testInstance, std::wstring_view(buffer, length < 16 ? length : 0), builtIn);
}
