#pragma once
// Writing a signed version.json and checking one the way the program will.
#include "SigningKey.h"

#include <string>
#include <string_view>

std::string EncodeBase64(const P256Signature& signature);

// The manifest document; notes are left out when empty.
std::string ManifestJson(const std::string& version, const std::string& url, const std::string& sha256,
                         const std::string& signatureBase64, const std::string& notes);

// Refuses what the program would refuse (a version that is not plain dotted text, a URL that is not
// http or https, a digest that is not 64 hex digits), then signs and returns the document.
bool MakeSignedManifest(const SigningKey& key, std::string_view tag, const std::string& version,
                        const std::string& url, const std::string& sha256, const std::string& notes,
                        std::string& manifestText, std::string& errorText);

// The program's checks on a fetched manifest and the downloaded installer, with the given trust.
// `report` gets one line per finding; true when the program would offer and install this release.
bool CheckRelease(std::string_view manifestText, const std::wstring& installerPath,
                  const P256PublicKeyBlob& keyBlob, std::string_view tag, std::string& report);
