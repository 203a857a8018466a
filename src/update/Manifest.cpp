#include "update/Manifest.h"

#include "json/Json.h"
#include "settings/TextConvert.h"
#include "update/HttpTransfer.h"
#include "update/SignedMessage.h"
#include "update/UpdateSource.h"
#include "update/Version.h"

#include <cctype>

namespace {
constexpr std::size_t kDigestHexLength = 64;
} // namespace

bool ReadManifest(std::string_view body, UpdateManifest& manifest, std::wstring& errorText) {
    JsonValue document;
    if (!ParseJsonDocument(body, document) || document.kind != JsonKind::Object) {
        errorText = L"更新情報（version.json）の形式が正しくありません。";
        return false;
    }
    manifest.version = MemberString(document, "version");
    manifest.url = MemberString(document, "url");
    manifest.sha256 = MemberString(document, "sha256");
    for (char& c : manifest.sha256) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    manifest.signature = MemberString(document, "signature");
    manifest.notes = MemberString(document, "notes");
    return true;
}

bool LoadManifestFrom(const std::wstring& url, UpdateManifest& manifest, std::wstring& errorText) {
    std::string body;
    if (!HttpGet(url, &body, nullptr, kManifestMaxBytes, TransferTimeLimit(kManifestTimeLimitMs),
                 errorText)) {
        return false;
    }
    return ReadManifest(body, manifest, errorText);
}

bool LoadManifest(UpdateManifest& manifest, std::wstring& errorText) {
    return LoadManifestFrom(UpdateSourceUrl(), manifest, errorText);
}

bool IsNewerThanCurrent(const UpdateManifest& manifest) {
    if (manifest.version.empty()) {
        return false;
    }
    return CompareVersions(ParseVersion(Utf8ToWide(manifest.version)), ParseVersion(CurrentVersion())) == 1;
}

bool VerifyManifestSignatureWith(const UpdateManifest& manifest, const P256PublicKeyBlob& keyBlob,
                                 std::string_view tag) {
    if (manifest.url.empty() || manifest.sha256.size() != kDigestHexLength) {
        return false;
    }
    // The Base64 decoder and the URL parser stop at a NUL, so text after one would pass unread.
    if (manifest.url.find('\0') != std::string::npos || manifest.signature.find('\0') != std::string::npos) {
        return false;
    }
    // The version names the installer file; a signed manifest still may not steer that path.
    if (!IsPlainVersionText(manifest.version)) {
        return false;
    }
    P256Signature signature{};
    if (!DecodeSignatureBase64(manifest.signature, signature)) {
        return false;
    }
    Sha256Digest hash{};
    if (!Sha256(BuildSignedMessage(tag, manifest.version, manifest.sha256), hash)) {
        return false;
    }
    // Both (r, s) and (r, n - s) verify; a second encoding of a signature the publisher made gains an
    // attacker nothing, since nothing here keys on the signature's bytes, so high s is not refused.
    return VerifyP256Signature(keyBlob, hash, signature);
}

bool VerifyManifestSignature(const UpdateManifest& manifest) {
    return VerifyManifestSignatureWith(manifest, BuiltInPublicKeyBlob(), BuiltInSigningTag());
}
