#pragma once
// The update manifest version.json: reading it, comparing its version, trusting its signature.
#include "update/Crypto.h"

#include <string>
#include <string_view>

struct UpdateManifest {
    std::string version; // UTF-8 exactly as decoded
    std::string url;
    std::string sha256;    // lower-cased byte by byte
    std::string signature; // Base64
    std::string notes;
};

// Reads a fetched body; false with the format message when it is not one JSON object.
bool ReadManifest(std::string_view body, UpdateManifest& manifest, std::wstring& errorText);
// Fetches from the URL (at most 256 KiB) and reads it.
bool LoadManifestFrom(const std::wstring& url, UpdateManifest& manifest, std::wstring& errorText);
// Fetches from UpdateSourceUrl().
bool LoadManifest(UpdateManifest& manifest, std::wstring& errorText);

bool IsNewerThanCurrent(const UpdateManifest& manifest);

// True only when the manifest names an installer, its version is plain dotted text and the signature
// over tag, version and digest verifies with the key.
bool VerifyManifestSignatureWith(const UpdateManifest& manifest, const P256PublicKeyBlob& keyBlob,
                                 std::string_view tag);
// The same with the key and tag this build trusts.
bool VerifyManifestSignature(const UpdateManifest& manifest);
