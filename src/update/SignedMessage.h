#pragma once
// The bytes a publisher signs, shared by the program and the release tool so the two cannot drift.
#include "update/Crypto.h"

#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t kSigningTagLength = 13;

// tag, LF, version (the manifest's bytes), LF, sha256 (lower case); no terminator.
std::string BuildSignedMessage(std::string_view tag, std::string_view version, std::string_view sha256);

// What this build trusts, from the build settings.
std::string_view BuiltInSigningTag();
const P256PublicKeyBlob& BuiltInPublicKeyBlob();
// True when the build trusts the published test key (a build without an update host).
bool BuildTrustsTestKey();
