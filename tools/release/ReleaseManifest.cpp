/*
 * Makes the text of a signed manifest and checks a finished one against its installer. Making
 * refuses malformed fields first, then signs, encodes the signature as Base64 and puts the JSON
 * together. Checking goes the other way: it parses the text, then tests its fields, the signature
 * and the installer file, and collects the findings as report lines. Both directions share the
 * rules for version text and URL, and both need the same tag for a signature to verify.
 */
#include "ReleaseManifest.h"

#include "InstallerVersion.h"

#include "json/Json.h"
#include "settings/TextConvert.h"
#include "update/FileDigest.h"
#include "update/HttpTransfer.h"
#include "update/Manifest.h"
#include "update/SignedMessage.h"
#include "update/Version.h"

#include <windows.h>
#include <wincrypt.h>

#include <cctype>

namespace {
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool IsHttpUrl(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

// 64 digits stand for the 32 bytes of a SHA-256. Upper case is refused because the digest is
// signed and compared as text, where another spelling would be another value.
bool IsLowerHexDigest(std::string_view text) {
    if (text.size() != 64) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Joins the two 32-bit halves: high 1 and low 0 give 4294967296 bytes. On failure size is left
// alone.
bool FileSize(const std::wstring& path, unsigned long long& size) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}
} // namespace

std::string EncodeBase64(const P256Signature& signature) {
    DWORD length = 0;
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    // With no buffer the call only reports the length needed, terminating NUL included. The second
    // call sets length to the characters written without it, and the text is cut to that.
    if (!CryptBinaryToStringA(signature.data(), static_cast<DWORD>(signature.size()), flags, nullptr,
                              &length)) {
        return std::string();
    }
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(signature.data(), static_cast<DWORD>(signature.size()), flags, text.data(),
                              &length)) {
        return std::string();
    }
    text.resize(length);
    while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
    }
    return text;
}

// The values are appended without quotes of their own, since AppendJsonString has to write a whole
// string literal. Notes come last and are left out when empty, so the comma goes before each
// further field rather than after it.
std::string ManifestJson(const std::string& version, const std::string& url, const std::string& sha256,
                         const std::string& signatureBase64, const std::string& notes) {
    std::string out = "{\n  \"version\": ";
    AppendJsonString(out, version);
    out += ",\n  \"url\": ";
    AppendJsonString(out, url);
    out += ",\n  \"sha256\": ";
    AppendJsonString(out, sha256);
    out += ",\n  \"signature\": ";
    AppendJsonString(out, signatureBase64);
    if (!notes.empty()) {
        out += ",\n  \"notes\": ";
        AppendJsonString(out, notes);
    }
    out += "\n}\n";
    return out;
}

// manifestText is set only on success and errorText only on failure. The fields are tested before
// the key is used, so no signature is made over a malformed version or digest.
bool MakeSignedManifest(const SigningKey& key, std::string_view tag, const std::string& version,
                        const std::string& url, const std::string& sha256, const std::string& notes,
                        std::string& manifestText, std::string& errorText) {
    if (!IsPlainVersionText(version)) {
        errorText =
            "the version must be plain dotted text such as 1.2.0 (digits and dots, then at most a short "
            "suffix of letters, digits, '-' and '.')";
        return false;
    }
    if (!IsHttpUrl(url)) {
        errorText = "the installer URL must begin with https:// (or http://)";
        return false;
    }
    if (!IsLowerHexDigest(sha256)) {
        errorText = "the digest must be 64 lower-case hexadecimal digits";
        return false;
    }
    P256Signature signature{};
    // The message is built from tag, version and digest, so a change to any of them needs a new
    // signature.
    if (!SignMessage(key, BuildSignedMessage(tag, version, sha256), signature)) {
        errorText = "signing failed (is the key file intact?)";
        return false;
    }
    const std::string encoded = EncodeBase64(signature);
    if (encoded.empty()) {
        errorText = "Base64 encoding failed";
        return false;
    }
    manifestText = ManifestJson(version, url, sha256, encoded, notes);
    return true;
}

// Adds to report without clearing it. A manifest that is too large, unreadable or without a
// version ends the check at once, as the later tests need its fields. After that a failure mostly
// just clears ok, so one run shows several problems together.
bool CheckRelease(std::string_view manifestText, const std::wstring& installerPath,
                  const P256PublicKeyBlob& keyBlob, std::string_view tag, std::string& report) {
    UpdateManifest manifest;
    std::wstring errorText;
    // Tested before parsing, so an oversized text never reaches the parser. The figure in the
    // message is typed out and has to change together with kManifestMaxBytes.
    if (manifestText.size() > kManifestMaxBytes) {
        report += "FAIL the manifest is larger than 262144 bytes\n";
        return false;
    }
    if (!ReadManifest(manifestText, manifest, errorText)) {
        report += "FAIL the manifest is not one JSON object\n";
        return false;
    }
    if (manifest.version.empty()) {
        report += "FAIL the manifest has no version: the program would report itself up to date\n";
        return false;
    }
    bool ok = true;
    // A program of this build need not be older: the tool runs wherever the publisher builds it.
    if (const auto carried = InstallerProductVersion(installerPath); !carried) {
        report += "FAIL the installer carries no version resource (ProductVersion)\n";
        ok = false;
    } else if (*carried != manifest.version) {
        report += "FAIL the installer installs version " + *carried + ", the manifest offers " +
                  manifest.version + "\n";
        ok = false;
    } else {
        report += "ok   the installer installs version " + manifest.version + "\n";
    }
    if (!IsPlainVersionText(manifest.version)) {
        report += "FAIL the version is not plain dotted text\n";
        ok = false;
    }
    if (!IsHttpUrl(manifest.url)) {
        report += "FAIL the installer URL is not http or https\n";
        ok = false;
    }
    if (VerifyManifestSignatureWith(manifest, keyBlob, tag)) {
        report += "ok   the signature verifies with the key this build trusts\n";
    } else {
        report += "FAIL the signature does not verify with the key and tag this build trusts\n";
        ok = false;
    }
    Sha256Digest digest{};
    unsigned long long size = 0;
    // Without digest and size the remaining tests have nothing to compare, so this failure returns
    // at once.
    if (!HashFile(installerPath, digest) || !FileSize(installerPath, size)) {
        report += "FAIL the installer cannot be read\n";
        return false;
    }
    if (DigestToHex(digest) == manifest.sha256) {
        report += "ok   the installer's SHA-256 matches the manifest\n";
    } else {
        report += "FAIL the installer's SHA-256 " + DigestToHex(digest) + " differs from the manifest's\n";
        ok = false;
    }
    // An installer of exactly kInstallerMaxBytes still passes. This message, too, repeats the
    // limit as typed text.
    if (size > kInstallerMaxBytes) {
        report += "FAIL the installer is larger than 209715200 bytes: the program refuses the download\n";
        ok = false;
    }
    return ok;
}
