#pragma once
// The device id follows the machine and user it was made for, not the settings file: a settings.json
// copied to another PC, or a data folder restored on one, would otherwise carry the id there too, and
// two PCs would write one device file. Beside the id the file keeps a marker of the machine and user
// (a hash; neither the machine's id nor the user's is kept), and a file whose marker is another's
// gets a new id here, its old one left to the PC it came from.
#include <string>
#include <string_view>

struct DeviceIdentity {
    std::wstring deviceId; // empty: made on first use
    std::wstring madeOn;   // the marker of the machine and user the id was made for; empty when unknown
};

// What the file's identity becomes on the machine whose marker is `here`: a marker of another machine
// or user drops the id (a new one is made on first use); a file of an earlier version, with an id and
// no marker, keeps its id and takes this marker; a marker that cannot be read here changes nothing.
DeviceIdentity CheckDeviceIdentity(const DeviceIdentity& stored, const std::wstring& here);

// The marker of a machine id and a user's security id (its bytes): 32 hex digits.
std::wstring DeviceMarkerOf(std::wstring_view machineGuid, std::string_view userSid);

// This machine's marker (MachineGuid of the 64-bit registry view, and the process's user), or empty
// when either cannot be read.
std::wstring ThisMachineMarker();
