/*
 * Makes, stores and uses an ECDSA P-256 key pair through Windows CNG. A key is held as three plain
 * 32-byte arrays and becomes a CNG key handle only while it is being generated or used for
 * signing, with a CNG blob as the form passed between the two. The text form written by
 * FormatKeyFile is what ParseKeyFile reads back, and both rest on the hex helpers. Nothing is
 * shared between calls, and failures come back as false.
 */
#include "SigningKey.h"

#include "update/UpdateHandles.h"

#include <cstring>
#include <vector>

namespace {
constexpr ULONG kP256Bits = 256;
constexpr ULONG kCoordinateBytes = 32;
constexpr ULONG kPrivateMagic = 0x32534345; // "ECS2"

// Returns 0 to 15, or -1 for a character that is not a hex digit, so callers must test the sign
// before using the result. 'b' and 'B' both give 11.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Dropping a trailing '\r' lets key files with Windows line ends parse. Only the ends are trimmed,
// so a space after "d=" stays and makes the length check in FromHex fail.
std::string_view TrimLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    return line;
}

// BCRYPT_ECCPRIVATE_BLOB: magic, key length, X, Y, d.
std::vector<unsigned char> PrivateBlob(const SigningKey& key) {
    // The header is two ULONGs, 8 bytes, so the blob takes 8 + 3 * 32 = 104 bytes: X at offset 8,
    // Y at 40 and d at 72. GenerateSigningKey reads the same layout back, so the two must change
    // together.
    std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kCoordinateBytes);
    BCRYPT_ECCKEY_BLOB header{kPrivateMagic, kCoordinateBytes};
    std::memcpy(blob.data(), &header, sizeof(header));
    std::memcpy(blob.data() + sizeof(header), key.x.data(), kCoordinateBytes);
    std::memcpy(blob.data() + sizeof(header) + kCoordinateBytes, key.y.data(), kCoordinateBytes);
    std::memcpy(blob.data() + sizeof(header) + 2 * kCoordinateBytes, key.d.data(), kCoordinateBytes);
    return blob;
}
} // namespace

std::string ToHex(const unsigned char* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // High half first: 0x3f gives '3', then 'f'. FromHex expects this order.
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

// The text must be exactly two digits per byte, in either case, with no prefix or separators. On a
// bad digit the bytes before it have already been written, so the output counts only when this
// returns true.
bool FromHex(std::string_view text, unsigned char* bytes, std::size_t count) {
    if (text.size() != count * 2) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // "a7" gives 10 * 16 + 7 = 167.
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

bool GenerateSigningKey(SigningKey& key) {
    BCRYPT_ALG_HANDLE rawProvider = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&rawProvider, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
        return false;
    }
    const AlgorithmProvider provider(rawProvider);
    BCRYPT_KEY_HANDLE rawKey = nullptr;
    if (!BCRYPT_SUCCESS(BCryptGenerateKeyPair(provider.get(), &rawKey, kP256Bits, 0))) {
        return false;
    }
    const CngKey pair(rawKey);
    // CNG does not let a generated key be used or exported until it is finalized.
    if (!BCRYPT_SUCCESS(BCryptFinalizeKeyPair(pair.get(), 0))) {
        return false;
    }
    std::vector<unsigned char> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kCoordinateBytes);
    ULONG size = 0;
    if (!BCRYPT_SUCCESS(BCryptExportKey(pair.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                                        static_cast<ULONG>(blob.size()), &size, 0)) ||
        size != blob.size()) {
        return false;
    }
    // Copied out rather than read through a cast pointer, which avoids alignment and aliasing
    // trouble. The magic and length must match before the fixed offsets below can be relied on.
    BCRYPT_ECCKEY_BLOB header{};
    std::memcpy(&header, blob.data(), sizeof(header));
    if (header.dwMagic != kPrivateMagic || header.cbKey != kCoordinateBytes) {
        return false;
    }
    std::memcpy(key.x.data(), blob.data() + sizeof(header), kCoordinateBytes);
    std::memcpy(key.y.data(), blob.data() + sizeof(header) + kCoordinateBytes, kCoordinateBytes);
    std::memcpy(key.d.data(), blob.data() + sizeof(header) + 2 * kCoordinateBytes, kCoordinateBytes);
    // The blob holds d. A plain memset just before the buffer is freed could be optimized away;
    // SecureZeroMemory is not.
    SecureZeroMemory(blob.data(), blob.size());
    return true;
}

std::string FormatKeyFile(const SigningKey& key) {
    return "# Sorvin update signing key (ECDSA P-256). Keep this file secret: whoever holds it can sign "
           "updates.\n"
           "d=" +
           ToHex(key.d.data(), key.d.size()) + "\nxy=" + PublicKeyHex(key) + "\n";
}

// Takes the lines in any order, and a repeated line replaces the earlier value. The key is filled
// in as lines are read, so after a false return it may be partly overwritten.
bool ParseKeyFile(std::string_view text, SigningKey& key, std::string& errorText) {
    bool haveD = false;
    bool haveXy = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = TrimLine(text.substr(0, end));
        // A last line without '\n' leaves nothing to read, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.substr(0, 2) == "d=") {
            haveD = FromHex(line.substr(2), key.d.data(), key.d.size());
            if (!haveD) {
                errorText = "the d= line must hold 64 hexadecimal digits";
                return false;
            }
        } else if (line.substr(0, 3) == "xy=") {
            std::array<unsigned char, 64> xy{};
            haveXy = FromHex(line.substr(3), xy.data(), xy.size());
            if (!haveXy) {
                errorText = "the xy= line must hold 128 hexadecimal digits";
                return false;
            }
            std::memcpy(key.x.data(), xy.data(), 32);
            std::memcpy(key.y.data(), xy.data() + 32, 32);
        } else {
            errorText = "unknown line in the key file";
            return false;
        }
    }
    // Empty text, or a file of comments alone, ends up here.
    if (!haveD || !haveXy) {
        errorText = "the key file needs a d= and an xy= line";
        return false;
    }
    return true;
}

std::string PublicKeyHex(const SigningKey& key) {
    return ToHex(key.x.data(), 32) + ToHex(key.y.data(), 32);
}

// Same layout as the private blob but with the public magic and no d: the header, then X at offset
// 8 and Y at 40.
P256PublicKeyBlob PublicKeyBlob(const SigningKey& key) {
    P256PublicKeyBlob blob{};
    const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinateBytes};
    std::memcpy(blob.data(), &header, sizeof(header));
    std::memcpy(blob.data() + sizeof(header), key.x.data(), kCoordinateBytes);
    std::memcpy(blob.data() + sizeof(header) + kCoordinateBytes, key.y.data(), kCoordinateBytes);
    return blob;
}

bool SignMessage(const SigningKey& key, std::string_view message, P256Signature& signature) {
    // BCryptSignHash takes a finished digest rather than the message, so the hashing comes first.
    Sha256Digest hash{};
    if (!Sha256(message, hash)) {
        return false;
    }
    BCRYPT_ALG_HANDLE rawProvider = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&rawProvider, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
        return false;
    }
    const AlgorithmProvider provider(rawProvider);
    std::vector<unsigned char> blob = PrivateBlob(key);
    BCRYPT_KEY_HANDLE rawKey = nullptr;
    const NTSTATUS imported = BCryptImportKeyPair(provider.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, &rawKey,
                                                  blob.data(), static_cast<ULONG>(blob.size()), 0);
    // Wiped before the import result is checked, so the copy of d is cleared whether or not the
    // import worked.
    SecureZeroMemory(blob.data(), blob.size());
    if (!BCRYPT_SUCCESS(imported)) {
        return false;
    }
    const CngKey privateKey(rawKey);
    ULONG size = 0;
    // The signature counts only if CNG filled the whole buffer.
    return BCRYPT_SUCCESS(BCryptSignHash(privateKey.get(), nullptr, hash.data(),
                                         static_cast<ULONG>(hash.size()), signature.data(),
                                         static_cast<ULONG>(signature.size()), &size, 0)) &&
           size == signature.size();
}
