#include "settings/DeviceIdentity.h"

#include "draw/Handles.h"
#include "text/Fnv128.h"

#include <windows.h>

#include <vector>

DeviceIdentity CheckDeviceIdentity(const DeviceIdentity& stored, const std::wstring& here) {
    if (here.empty() || stored.deviceId.empty()) {
        return stored;
    }
    if (stored.madeOn.empty()) {
        return {stored.deviceId, here};
    }
    if (stored.madeOn != here) {
        return {};
    }
    return stored;
}

std::wstring DeviceMarkerOf(std::wstring_view machineGuid, std::string_view userSid) {
    // 128 bits: the machine id alone has more than 120 bits of chance in it, so the marker tells nothing
    // of either id. A fixed prefix keeps it apart from any other hash of the same ids.
    Fnv128 hash(0x6c62272e07bb0142ULL, 7);
    constexpr char kPrefix[] = "Sorvin device marker";
    hash.Add(kPrefix, sizeof kPrefix);
    hash.AddText(machineGuid);
    hash.Add(userSid.data(), userSid.size());
    return hash.Hex();
}

namespace {
std::wstring MachineGuid() {
    HKEY raw = nullptr;
    // The 64-bit view: a 32-bit build would otherwise read the redirected key, which has no MachineGuid.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, &raw) != ERROR_SUCCESS) {
        return {};
    }
    const RegistryKey key(raw);
    wchar_t value[64] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(key.get(), nullptr, L"MachineGuid", RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS) {
        return {};
    }
    return value;
}

std::string UserSid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) {
        return {};
    }
    const KernelHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) {
        return {};
    }
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid)) {
        return {};
    }
    return std::string(static_cast<const char*>(sid), GetLengthSid(sid));
}
} // namespace

std::wstring ThisMachineMarker() {
    const std::wstring guid = MachineGuid();
    const std::string sid = UserSid();
    return guid.empty() || sid.empty() ? std::wstring() : DeviceMarkerOf(guid, sid);
}
