/*
 * Builds the bytes a manifest signature covers and supplies the key and tag compiled into the
 * build. VerifyManifestSignature passes both on to VerifyManifestSignatureWith, which hashes the
 * message built here.
 */
#include "update/SignedMessage.h"

#include "update/UpdateBuildSettings.h"

#include <cstring>

std::string BuildSignedMessage(std::string_view tag, std::string_view version, std::string_view sha256) {
    std::string message;
    message.reserve(tag.size() + version.size() + sha256.size() + 2);
    message.append(tag);
    message.push_back('\n');
    message.append(version);
    message.push_back('\n');
    message.append(sha256);
    return message;
}

std::string_view BuiltInSigningTag() {
    static_assert(sizeof(update_build::kSigningTag) == kSigningTagLength);
    // The explicit length means the array needs no terminating NUL.
    return std::string_view(reinterpret_cast<const char*>(update_build::kSigningTag), kSigningTagLength);
}

const P256PublicKeyBlob& BuiltInPublicKeyBlob() {
    // Filled once, on the first call; being static, it outlives the returned reference.
    static const P256PublicKeyBlob blob = [] {
        P256PublicKeyBlob copy{};
        static_assert(sizeof(update_build::kPublicKeyBlob) == sizeof(copy));
        std::memcpy(copy.data(), update_build::kPublicKeyBlob, copy.size());
        return copy;
    }();
    return blob;
}

bool BuildTrustsTestKey() {
    return update_build::kUsesTestKey;
}
