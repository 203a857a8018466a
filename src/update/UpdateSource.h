#pragma once
// Where this build looks for updates.
#include <string>
#include <string_view>

// "https://" + the built-in host + the manifest path; empty in a build without an update source.
std::wstring BuiltInUpdateUrl();

// The manifest URL: SORVIN_UPDATE_URL for a test instance (1 to 1023 characters), else the built-in URL.
// Reads the environment at every call.
std::wstring UpdateSourceUrl();
bool IsUpdateSourceConfigured();

// The choice itself, on plain values: `overrideLength` is what GetEnvironmentVariableW returned for a
// buffer of 1024 characters (0 when unset or empty, 1024 or more when it did not fit).
std::wstring ChooseUpdateUrl(bool testInstance, std::wstring_view overrideValue, unsigned long overrideLength,
                             std::wstring_view builtIn);

// A transfer's overall time limit: builtIn, or for a test instance a shorter one from
// SORVIN_UPDATE_TIME_LIMIT_MS (decimal milliseconds, 1 to builtIn), so tests of slow servers end soon.
unsigned long TransferTimeLimit(unsigned long builtIn);
// The choice on plain values: overrideText is the variable's value, empty when unset.
unsigned long ChooseTimeLimit(bool testInstance, std::wstring_view overrideText, unsigned long builtIn);
