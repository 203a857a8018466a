/*
 * Hashes a file piece by piece, so memory use stays at one chunk whatever the file's size.
 * HashFile opens the path and passes the handle to HashOpenFile, which also serves callers that
 * hold one already.
 */
#include "update/FileDigest.h"

#include "update/UpdateHandles.h"

#include <vector>

namespace {
constexpr DWORD kReadChunk = 65536;
} // namespace

bool HashFile(const std::wstring& path, Sha256Digest& digest) {
    // Sharing for reading only: the open fails while another program has the file open for
    // writing, and none can open it so until the hash is done.
    const KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return file && HashOpenFile(file.get(), digest);
}

bool HashOpenFile(HANDLE file, Sha256Digest& digest) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        return false;
    }
    BCRYPT_HASH_HANDLE rawHash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(BCRYPT_SHA256_ALG_HANDLE, &rawHash, nullptr, 0, nullptr, 0, 0))) {
        return false;
    }
    const CngHash hash(rawHash);
    std::vector<unsigned char> chunk(kReadChunk);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, chunk.data(), kReadChunk, &read, nullptr)) {
            return false;
        }
        // A read that succeeds with 0 bytes is the end of the file; an empty file gets the hash of
        // no data.
        if (read == 0) {
            break;
        }
        if (!BCRYPT_SUCCESS(BCryptHashData(hash.get(), chunk.data(), read, 0))) {
            return false;
        }
    }
    return BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0));
}

std::string DigestToHex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const unsigned char byte : digest) {
        // The byte 0xA7 gives 'a' from its high four bits, then '7' from the low four.
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}
