// The device id follows the machine and user it was made for: a table of what a settings file's id and
// marker become on a machine, and the marker of this one.
#include "settings/DeviceIdentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

namespace {
const std::wstring kHere = L"11111111111111111111111111111111";
const std::wstring kElsewhere = L"22222222222222222222222222222222";
const std::wstring kId = L"0123456789abcdef0123456789abcdef";
} // namespace

TEST(DeviceIdentity, AnIdMadeForAnotherMachineOrUserIsMadeAgainAndAnEarlierFileTakesTheMarker) {
    const struct Case {
        const char* name;
        DeviceIdentity stored;
        std::wstring here;
        DeviceIdentity expected;
    } cases[] = {
        {"made here: kept", {kId, kHere}, kHere, {kId, kHere}},
        {"copied from another PC, or made for another user: a new id", {kId, kElsewhere}, kHere, {}},
        {"a file of an earlier version keeps its id and takes this marker", {kId, L""}, kHere, {kId, kHere}},
        {"no id yet: nothing to check", {L"", L""}, kHere, {L"", L""}},
        {"no id, a marker of elsewhere: nothing to check", {L"", kElsewhere}, kHere, {L"", kElsewhere}},
        {"this machine's marker unknown: nothing changes", {kId, kElsewhere}, L"", {kId, kElsewhere}},
        {"unknown here, earlier file: still no marker", {kId, L""}, L"", {kId, L""}},
    };
    for (const Case& c : cases) {
        const DeviceIdentity got = CheckDeviceIdentity(c.stored, c.here);
        EXPECT_EQ(got.deviceId, c.expected.deviceId) << c.name;
        EXPECT_EQ(got.madeOn, c.expected.madeOn) << c.name;
    }
}

TEST(DeviceIdentity, TheMarkerTellsMachinesAndUsersApartAndHoldsNeither) {
    const std::wstring guid = L"16f5c5a2-d259-4d1a-8cf4-ca08d9c33e14";
    const std::string sid("\x01\x05\x00\x00\x00\x00\x00\x05\x15\x00\x00\x00\xaa\xbb\xcc\xdd", 16);
    const std::string otherSid("\x01\x05\x00\x00\x00\x00\x00\x05\x15\x00\x00\x00\xaa\xbb\xcc\xde", 16);
    const std::wstring marker = DeviceMarkerOf(guid, sid);
    EXPECT_EQ(marker.size(), 32u);
    EXPECT_TRUE(std::all_of(marker.begin(), marker.end(), [](wchar_t c) { return std::iswxdigit(c) != 0; }));
    EXPECT_EQ(DeviceMarkerOf(guid, sid), marker);
    EXPECT_NE(DeviceMarkerOf(guid, otherSid), marker);
    EXPECT_NE(DeviceMarkerOf(L"16f5c5a2-d259-4d1a-8cf4-ca08d9c33e15", sid), marker);
    EXPECT_EQ(marker.find(L"16f5c5a2"), std::wstring::npos);

    // This machine has one (under Wine too: its prefix holds a MachineGuid), the same at every call.
    const std::wstring here = ThisMachineMarker();
    EXPECT_EQ(here.size(), 32u);
    EXPECT_EQ(ThisMachineMarker(), here);
}
