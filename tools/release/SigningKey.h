#pragma once
// The publisher's signing key: made with CNG, kept in a small text file, used to sign manifests.
#include "update/Crypto.h"

#include <array>
#include <string>
#include <string_view>

struct SigningKey {
    std::array<unsigned char, 32> d{}; // private value
    std::array<unsigned char, 32> x{}; // public point
    std::array<unsigned char, 32> y{};
};

bool GenerateSigningKey(SigningKey& key);

// "d=<64 hex>" and "xy=<128 hex>" lines under a comment; '#' lines and blank lines are ignored.
std::string FormatKeyFile(const SigningKey& key);
bool ParseKeyFile(std::string_view text, SigningKey& key, std::string& errorText);

// X||Y as 128 lower-case hex digits: the value of the build setting SORVIN_UPDATE_PUBLIC_KEY.
std::string PublicKeyHex(const SigningKey& key);
P256PublicKeyBlob PublicKeyBlob(const SigningKey& key);

// ECDSA P-256 over SHA-256 of the message, as raw r||s.
bool SignMessage(const SigningKey& key, std::string_view message, P256Signature& signature);

std::string ToHex(const unsigned char* bytes, std::size_t count);
bool FromHex(std::string_view text, unsigned char* bytes, std::size_t count);
