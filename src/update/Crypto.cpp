/*
 * Wraps the CNG and CryptoAPI calls for checking a signature: Sha256 makes the digest,
 * DecodeSignatureBase64 the raw signature, and VerifyP256Signature takes both with a public key.
 * Every failure comes back as a plain false, without saying which step failed.
 */
#include "update/Crypto.h"

#include "update/UpdateHandles.h"

#include <wincrypt.h>

bool Sha256(std::string_view bytes, Sha256Digest& digest) {
    // BCryptHash takes a non-const input pointer but only reads it.
    auto* input = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    return BCRYPT_SUCCESS(BCryptHash(BCRYPT_SHA256_ALG_HANDLE, nullptr, 0, input,
                                     static_cast<ULONG>(bytes.size()), digest.data(),
                                     static_cast<ULONG>(digest.size())));
}

bool DecodeSignatureBase64(const std::string& text, P256Signature& signature) {
    DWORD size = 0;
    // Without a buffer the call only reports the decoded size. Checking it first keeps the write
    // within the fixed array: text that decodes to 70 bytes is refused here.
    if (!CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr) ||
        size != signature.size()) {
        return false;
    }
    return CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, signature.data(), &size, nullptr,
                                nullptr) != FALSE;
}

bool VerifyP256Signature(const P256PublicKeyBlob& keyBlob, const Sha256Digest& hash,
                         const P256Signature& signature) {
    BCRYPT_ALG_HANDLE rawProvider = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&rawProvider, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
        return false;
    }
    // Declared before the key, so the key is destroyed first, while its provider is still open.
    const AlgorithmProvider provider(rawProvider);
    BCRYPT_KEY_HANDLE rawKey = nullptr;
    if (!BCRYPT_SUCCESS(BCryptImportKeyPair(provider.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &rawKey,
                                            const_cast<PUCHAR>(keyBlob.data()),
                                            static_cast<ULONG>(keyBlob.size()), 0))) {
        return false;
    }
    const CngKey key(rawKey);
    // A signature that doesn't match and a call that fails both give false.
    return BCRYPT_SUCCESS(BCryptVerifySignature(
        key.get(), nullptr, const_cast<PUCHAR>(hash.data()), static_cast<ULONG>(hash.size()),
        const_cast<PUCHAR>(signature.data()), static_cast<ULONG>(signature.size()), 0));
}
