#pragma once
// SHA-256 and ECDSA P-256 verification through CNG, and the signature's Base64 form.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

using Sha256Digest = std::array<unsigned char, 32>;
using P256Signature = std::array<unsigned char, 64>;     // r then s, 32 bytes each, big-endian
using P256PublicKeyBlob = std::array<unsigned char, 72>; // BCRYPT_ECCPUBLIC_BLOB: "ECS1", 32, X, Y

bool Sha256(std::string_view bytes, Sha256Digest& digest);

// Standard Base64 that decodes to exactly 64 bytes (no other length, no DER).
bool DecodeSignatureBase64(const std::string& text, P256Signature& signature);

// True only when the key imports and the signature of the hash verifies.
bool VerifyP256Signature(const P256PublicKeyBlob& keyBlob, const Sha256Digest& hash,
                         const P256Signature& signature);
