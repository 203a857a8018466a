/*
 * Each traits struct gives UniqueHandle the raw handle type, its empty value, a validity test and
 * the one API call that releases it. The aliases differ in that release call, so a key, a hash and
 * a provider become separate types that cannot be swapped by accident. Null is the empty value in
 * all four.
 */
#pragma once
// Owning wrappers for the CNG and WinHTTP handles of the updater.
#include "draw/Handles.h"

#include <windows.h>
#include <bcrypt.h>
#include <winhttp.h>

// The SHA-256 pseudo-handle of Windows 10; older SDK headers lack the name.
#ifndef BCRYPT_SHA256_ALG_HANDLE
#define BCRYPT_SHA256_ALG_HANDLE (reinterpret_cast<BCRYPT_ALG_HANDLE>(static_cast<ULONG_PTR>(0x41)))
#endif

struct AlgorithmProviderTraits {
    using Handle = BCRYPT_ALG_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { BCryptCloseAlgorithmProvider(h, 0); }
};
using AlgorithmProvider = UniqueHandle<AlgorithmProviderTraits>;

struct CngKeyTraits {
    using Handle = BCRYPT_KEY_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { BCryptDestroyKey(h); }
};
using CngKey = UniqueHandle<CngKeyTraits>;

struct CngHashTraits {
    using Handle = BCRYPT_HASH_HANDLE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { BCryptDestroyHash(h); }
};
using CngHash = UniqueHandle<CngHashTraits>;

// WinHTTP uses HINTERNET for session, connection and request handles alike, and WinHttpCloseHandle
// closes each of them, so one wrapper serves all three.
struct InternetHandleTraits {
    using Handle = HINTERNET;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { WinHttpCloseHandle(h); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;
