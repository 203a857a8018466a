// The device files in the sync folder, on disk: written whole and read back, the names sync clients
// give their copies, and the files that must never reach the merge (cut, of a newer format, from a
// clock far ahead, held by another program).
#include "e2e.h"
#include "settings/ContentStamp.h"
#include "sync/DeviceFile.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace e2e;

namespace {
// A fixed clock: the sample's stamps and the limits for files from the future are offsets from it,
// so results do not depend on when the tests run.
constexpr long long kNow = 1766350000000;
const std::wstring kA = L"0123456789abcdef0123456789abcdef";
const std::wstring kB = L"fedcba9876543210fedcba9876543210";

// Gives equal content at each call, so a test can write one set and compare with another. The text
// card holds quotes, a backslash, a tab, a line break and Japanese text to exercise escaping, and
// it also sets left and chromePinned, which belong to this PC and must not reach the file.
CardSet SampleSet() {
    CardSet set;
    CardRecord text;
    text.windowId = L"text-card";
    text.windowTitle = L"買い物 \"list\"";
    text.kind = CardKind::Text;
    text.colorPresetId = L"wine";
    text.semiTransparent = true;
    text.textContent = L"牛乳\r\n卵\ttab \\ end";
    text.hasPosition = true;
    text.left = 1234;
    text.chromePinned = true;
    // Leaves two seen entries, kA at kNow - 5000 from the stamp itself and kB at kNow - 9000 from
    // the next line.
    StampContent(text, kNow - 5000, kA);
    RaiseSeen(text.contentSeen, kB, kNow - 9000);
    set.cards.push_back(text);
    CardRecord shortcut;
    shortcut.windowId = L"tiles";
    shortcut.pinnedPaths = {L"C:\\Tools\\a.exe", L"D:\\データ"};
    set.cards.push_back(shortcut); // never stamped: an earlier version's card
    set.tombstones = {{L"gone", kNow - 1000, kB}};
    return set;
}
} // namespace

TEST(DeviceFile, WrittenAtomicallyAndReadBackWithOnlyTheSharedContent) {
    TempDir temp;
    ASSERT_TRUE(WriteDeviceFile(temp.path(), kA, SampleSet(), kNow));
    const std::wstring path = DeviceFilePath(temp.path(), kA);
    EXPECT_EQ(path, temp.path() + L"\\Sorvin\\" + kA + L".json");
    const std::optional<std::string> bytes = ReadFileBytes(path);
    ASSERT_TRUE(bytes);
    // Three names are searched with their quotes so that only a member matches, not the same
    // letters inside a longer word or a card's text.
    for (const char* local :
         {"\"left\"", "\"top\"", "\"width\"", "chromePinned", "excludeFromScreenCapture"}) {
        EXPECT_EQ(bytes->find(local), std::string::npos) << local << " in\n" << *bytes;
    }
    const std::vector<DeviceFile> files = ReadDeviceFiles(temp.path(), kNow);
    ASSERT_EQ(files.size(), 1u);
    const DeviceFile& file = files[0];
    EXPECT_EQ(file.state, DeviceFileState::Read);
    EXPECT_EQ(file.deviceId, kA);
    EXPECT_EQ(file.writtenAt, kNow);
    EXPECT_EQ(file.nameInfo.kind, DeviceFileName::Device);
    const CardSet expected = SampleSet();
    ASSERT_EQ(file.cards.cards.size(), expected.cards.size());
    for (size_t i = 0; i < expected.cards.size(); ++i) {
        const CardRecord& a = file.cards.cards[i];
        const CardRecord& e = expected.cards[i];
        EXPECT_EQ(a.windowId, e.windowId);
        // SameSharedContent is given the shared fields to judge; the id, the stamps and the seen
        // list are compared on their own, so a loss in any of them shows up separately.
        EXPECT_TRUE(SameSharedContent(a, e)) << i;
        EXPECT_EQ(a.contentChangedAt, e.contentChangedAt);
        EXPECT_EQ(a.contentChangedBy, e.contentChangedBy);
        EXPECT_EQ(a.contentSeen.size(), e.contentSeen.size());
        // The sample's text card had both of these set, so false here shows that the reader falls
        // back to defaults for what the file leaves out.
        EXPECT_FALSE(a.chromePinned);
        EXPECT_FALSE(a.hasPosition);
    }
    EXPECT_EQ(SeenAt(file.cards.cards[0].contentSeen, kB), kNow - 9000);
    ASSERT_EQ(file.cards.tombstones.size(), 1u);
    EXPECT_EQ(file.cards.tombstones[0].windowId, L"gone");
    EXPECT_EQ(file.cards.tombstones[0].deletedAt, kNow - 1000);
    // Nothing of the write is left beside it.
    EXPECT_FALSE(ReadFileBytes(path + L".tmp"));
}

// A bare stem with .json in any case is a device file, and the stem need not be a 32-digit id. A
// copy is recognised by a device id followed by what a sync client adds, and it still reports that
// id, so its cards can be traced to the device. Anything ending in .tmp is passed over even when a
// device id is in the name, and so is a .json with an empty stem.
TEST(DeviceFile, NamesOfDeviceFilesAndOfTheCopiesSyncClientsMake) {
    struct Case {
        std::wstring name;
        DeviceFileName kind;
        std::wstring device;
    } cases[] = {
        {kA + L".json", DeviceFileName::Device, kA},
        {kA + L".JSON", DeviceFileName::Device, kA},
        {L"laptop.json", DeviceFileName::Device, L"laptop"},
        {kA + L" (DESKTOP-1's conflicted copy 2026-12-21).json", DeviceFileName::ConflictCopy, kA},
        {kA + L" (conflicted copy 2026-12-21 (1)).json", DeviceFileName::ConflictCopy, kA},
        {kA + L"-DESKTOP-7Q2K.json", DeviceFileName::ConflictCopy, kA},
        {kA + L" (1).json", DeviceFileName::ConflictCopy, kA},
        {kA + L" (12).json", DeviceFileName::ConflictCopy, kA},
        {kA + L".sync-conflict-20261221-210455-ABCDEF7.json", DeviceFileName::ConflictCopy, kA},
        {kA + L".json.tmp", DeviceFileName::NotOurs, L""},
        {kA + L".json.1.tmp", DeviceFileName::NotOurs, L""},
        {L".syncthing." + kA + L".json.tmp", DeviceFileName::NotOurs, L""},
        {L"~$" + kA + L".json.tmp", DeviceFileName::NotOurs, L""},
        {L"notes (draft).json", DeviceFileName::NotOurs, L""},
        {L"desktop.ini", DeviceFileName::NotOurs, L""},
        {L".json", DeviceFileName::NotOurs, L""},
    };
    for (const Case& c : cases) {
        const DeviceFileNameInfo info = ClassifyDeviceFileName(c.name);
        // Copying wide characters one by one into a narrow string is enough for these messages, as
        // the names in the table are plain ASCII.
        EXPECT_EQ(info.kind, c.kind) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(info.deviceId, c.device) << std::string(c.name.begin(), c.name.end());
    }
}

TEST(DeviceFile, ACutFileNeverGivesCards) {
    const std::string whole = BuildDeviceFileText(kA, SampleSet(), kNow);
    // The whole text has to be readable first; otherwise the loop below would pass for a text that
    // fails for some other reason.
    ASSERT_EQ(ParseDeviceFile(whole, kNow).state, DeviceFileState::Read);
    // Tries each length from 0 to one byte short of the whole. The last cut loses a single byte,
    // so the text must end with a byte the parser needs: a closing newline it could do without
    // would fail this test.
    for (size_t length = 0; length < whole.size(); ++length) {
        const DeviceFile cut = ParseDeviceFile(std::string_view(whole).substr(0, length), kNow);
        // ASSERT stops at the first bad length, where EXPECT could report hundreds of them.
        ASSERT_EQ(cut.state, DeviceFileState::Unreadable) << "cut after " << length << " bytes";
        ASSERT_TRUE(cut.cards.cards.empty() && cut.cards.tombstones.empty());
    }
}

// The states keep apart a file to be read by a newer program, a damaged one and one whose clock
// cannot be trusted. A missing format or windows member counts as damage. One minute ahead of kNow
// is still accepted, while one minute beyond kFutureTrustMs is not.
TEST(DeviceFile, FilesThatMustWaitAreToldApart) {
    struct Case {
        const char* name;
        // A std::string keeps its length, which the case of 4096 zero bytes needs; as a C string
        // it would end at the first of them and be empty.
        std::string text;
        DeviceFileState state;
    } cases[] = {
        {"newer format", R"({"format": 2, "writtenAt": 5, "windows": []})", DeviceFileState::NewerFormat},
        {"no format", R"({"writtenAt": 5, "windows": []})", DeviceFileState::Unreadable},
        {"no windows", R"({"format": 1, "writtenAt": 5})", DeviceFileState::Unreadable},
        {"an array", R"([1, 2])", DeviceFileState::Unreadable},
        {"zeros of a file the client made room for", std::string(4096, '\0'), DeviceFileState::Unreadable},
        {"clock far ahead",
         R"({"format": 1, "writtenAt": )" + std::to_string(kNow + kFutureTrustMs + 60000) +
             R"(, "windows": []})",
         DeviceFileState::Ahead},
        {"clock a little ahead",
         R"({"format": 1, "writtenAt": )" + std::to_string(kNow + 60000) + R"(, "windows": []})",
         DeviceFileState::Read},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseDeviceFile(c.text, kNow).state, c.state) << c.name;
    }
}

TEST(DeviceFile, EveryDeviceFileAndCopyIsReadAndAHeldOneIsToldAsHeld) {
    TempDir temp;
    ASSERT_TRUE(WriteDeviceFile(temp.path(), kA, SampleSet(), kNow));
    ASSERT_TRUE(WriteDeviceFile(temp.path(), kB, CardSet{}, kNow));
    const std::wstring folder = DeviceFolder(temp.path());
    const std::string whole = *ReadFileBytes(DeviceFilePath(temp.path(), kA));
    const std::wstring copies[] = {
        kA + L" (DESKTOP-1's conflicted copy 2026-12-21).json",
        kA + L"-DESKTOP-7Q2K.json",
        kA + L" (1).json",
        kA + L".sync-conflict-20261221-210455-ABCDEF7.json",
    };
    for (const std::wstring& name : copies) {
        ASSERT_TRUE(WriteFileBytes(folder + L"\\" + name, whole));
    }
    ASSERT_TRUE(
        WriteFileBytes(folder + L"\\cut" + std::wstring(L".json"), whole.substr(0, whole.size() / 2)));
    // Holds complete, readable content, so if it is left out of the result, that is due to its
    // name alone.
    ASSERT_TRUE(WriteFileBytes(folder + L"\\" + kB + L".json.tmp", whole));
    const std::wstring held = folder + L"\\held.json";
    ASSERT_TRUE(WriteFileBytes(held, whole));
    // Share mode 0 makes any other attempt to open the file fail until this handle is closed,
    // which is how the file becomes Blocked rather than Unreadable.
    const HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    const std::vector<DeviceFile> files = ReadDeviceFiles(temp.path(), kNow);
    // Must come after the read, or nothing would be held. It comes before the next ASSERT because
    // a failing one leaves the test at once, and an open handle would then keep the file from
    // being deleted.
    CloseHandle(holder);
    // Two device files, four copies, cut.json and held.json. The damaged and the held file are
    // listed with their state instead of being skipped, so the caller can tell them from files
    // that are not there; the .tmp is missing from the count.
    ASSERT_EQ(files.size(), 8u);
    size_t read = 0;
    for (const DeviceFile& file : files) {
        const std::string name(file.name.begin(), file.name.end());
        if (file.name == L"cut.json") {
            EXPECT_EQ(file.state, DeviceFileState::Unreadable);
        } else if (file.name == L"held.json") {
            EXPECT_EQ(file.state, DeviceFileState::Blocked);
        } else {
            EXPECT_EQ(file.state, DeviceFileState::Read) << name;
            read += file.cards.cards.size();
        }
    }
    // Five files of A's two cards, and B's empty one.
    EXPECT_EQ(read, 10u);
    // A sync folder that does not exist reads as no files, but writing into it reports failure.
    EXPECT_TRUE(ReadDeviceFiles(temp.File(L"gone"), kNow).empty());
    EXPECT_FALSE(WriteDeviceFile(temp.File(L"gone"), kA, SampleSet(), kNow));
    EXPECT_FALSE(ReadFileBytes(temp.File(L"gone")));
}
