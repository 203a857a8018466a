// Start at sign-in through the settings dialog, checked in the prefix's own registry.
#include "dialogs_e2e.h"

#include <sddl.h>

#include <gtest/gtest.h>

#include <vector>

using namespace e2e;
using namespace dialogs_e2e;

namespace {
// Drives the start-up controls of the settings dialog in a running sorvin.exe and compares the
// status text, the button labels and states, and the raw Run value under HKEY_CURRENT_USER. The
// tests and the program share that one registry value: a test writes or deletes it directly, opens
// the dialog, clicks, and then reads the value back. The click is handled in another process, so a
// test first waits for the status text or a message box before it trusts the registry. The fixture
// starts each test without a value and puts the earlier one back at the end.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Sorvin";
const std::wstring kNotRegistered = L"状態：未登録";
const std::wstring kRegisteredHere = L"状態：登録済み";
const std::wstring kRegisteredElsewhere = L"状態：登録済み（別の場所の sorvin.exe）";

// Kept as raw type and bytes, so a value of any type can be written back unchanged and a wrong
// type shows up in a check.
struct RunValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Asks for the size first and fetches the bytes second. A missing value and a failed read both
// give nullopt. RRF_NOEXPAND keeps environment variables in the text as they were stored.
std::optional<RunValue> ReadRunValue() {
    DWORD type = 0;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    RunValue value;
    value.type = type;
    value.data.resize(size);
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, RRF_RT_ANY | RRF_NOEXPAND, &type,
                     value.data.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size query may count room for a terminator that is not needed; the second call reports
    // the real length, which ExpectRegisteredHere compares exactly.
    value.data.resize(size);
    return value;
}

// A failed ASSERT returns only from this helper; the calling test goes on.
void WriteRunValue(DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, type, data, size), ERROR_SUCCESS);
}

void WriteRunText(const std::wstring& text) {
    // The size is in bytes and includes the NUL: two characters give (2 + 1) * 2 = 6.
    WriteRunValue(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void DeleteRunValue() {
    // The result is ignored because the value is often absent already, as in SetUp on a clean
    // prefix.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValue);
}

// The registry holds the quoted path of the sorvin.exe beside the tests, NUL included, and nothing else.
void ExpectRegisteredHere() {
    const auto value = ReadRunValue();
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
    const std::wstring expected = L"\"" + SorvinExePath() + L"\"";
    // Fatal, because the lines below read the bytes as text up to index expected.size(). A path of
    // 20 characters is 22 with its quotes, so 46 bytes are expected.
    ASSERT_EQ(value->data.size(), (expected.size() + 1) * sizeof(wchar_t));
    const auto* text = reinterpret_cast<const wchar_t*>(value->data.data());
    EXPECT_EQ(_wcsicmp(text, expected.c_str()), 0) << testing::PrintToString(std::wstring(text));
    EXPECT_EQ(text[expected.size()], L'\0');
}

std::wstring StatusOf(HWND dialog) {
    return WindowText(GetDlgItem(dialog, IDC_SETTINGS_STARTUP_STATUS));
}

bool ShowsState(HWND dialog, const std::wstring& status) {
    return WaitUntil([&] { return StatusOf(dialog) == status; }, 5s);
}

bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// Each test runs against its own value; the prefix's value of before is put back afterwards.
class Startup : public testing::Test {
  protected:
    void SetUp() override {
        // Must come before the delete, or the earlier value would be lost. TearDown runs even when
        // the start below fails, so it is put back then too.
        saved_ = ReadRunValue();
        DeleteRunValue();
        ASSERT_TRUE(sorvin_.Start());
        card_ = sorvin_.Cards().front();
    }

    void TearDown() override {
        // The program exits first, so it no longer runs when the earlier value returns.
        sorvin_.Exit();
        DeleteRunValue();
        if (saved_) {
            RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValue, saved_->type, saved_->data.data(),
                            static_cast<DWORD>(saved_->data.size()));
        }
    }

    HWND Open() { return OpenSettings(sorvin_, card_); }

    // Waits until the window is gone, so that a following Open cannot meet the old dialog.
    void Close(HWND dialog) {
        ClickButton(dialog, IDCANCEL);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    }

    // Declared before sorvin_, which is built from its path and is destroyed first.
    TempDir temp_;
    Sorvin sorvin_{temp_.path()};
    HWND card_ = nullptr;
    std::optional<RunValue> saved_;
};
} // namespace

TEST_F(Startup, RegisterStaysAfterCancelAndUnregisterRemovesIt) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(StatusOf(dialog), kNotRegistered);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_SETTINGS_STARTUP_REGISTER)), L"スタートアップに登録");
    EXPECT_TRUE(Enabled(dialog, IDC_SETTINGS_STARTUP_REGISTER));
    EXPECT_FALSE(Enabled(dialog, IDC_SETTINGS_STARTUP_UNREGISTER));

    ClickButton(dialog, IDC_SETTINGS_STARTUP_REGISTER);
    ASSERT_TRUE(ShowsState(dialog, kRegisteredHere));
    EXPECT_FALSE(Enabled(dialog, IDC_SETTINGS_STARTUP_REGISTER));
    EXPECT_TRUE(Enabled(dialog, IDC_SETTINGS_STARTUP_UNREGISTER));
    ExpectRegisteredHere();
    // Cancel does not undo what the button did.
    Close(dialog);
    ExpectRegisteredHere();

    dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(StatusOf(dialog), kRegisteredHere);
    ClickButton(dialog, IDC_SETTINGS_STARTUP_UNREGISTER);
    ASSERT_TRUE(ShowsState(dialog, kNotRegistered));
    EXPECT_FALSE(ReadRunValue().has_value());
    EXPECT_TRUE(Enabled(dialog, IDC_SETTINGS_STARTUP_REGISTER));
    EXPECT_FALSE(Enabled(dialog, IDC_SETTINGS_STARTUP_UNREGISTER));
    Close(dialog);
}

TEST_F(Startup, ReRegistersForThisLocation) {
    // Written after the program has started, so the status cannot come from what it saw at start.
    WriteRunText(L"\"C:\\Old place\\sorvin.exe\"");
    const HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(StatusOf(dialog), kRegisteredElsewhere);
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_SETTINGS_STARTUP_REGISTER)), L"この場所で登録し直す");
    EXPECT_TRUE(Enabled(dialog, IDC_SETTINGS_STARTUP_REGISTER));
    EXPECT_TRUE(Enabled(dialog, IDC_SETTINGS_STARTUP_UNREGISTER));
    ClickButton(dialog, IDC_SETTINGS_STARTUP_REGISTER);
    ASSERT_TRUE(ShowsState(dialog, kRegisteredHere));
    EXPECT_EQ(WindowText(GetDlgItem(dialog, IDC_SETTINGS_STARTUP_REGISTER)), L"スタートアップに登録");
    ExpectRegisteredHere();
    Close(dialog);
}

TEST_F(Startup, ValuesWrittenByHandAreJudgedByTheirPath) {
    // An upper-case copy of the path must still count as this location.
    std::wstring upper = SorvinExePath();
    for (wchar_t& ch : upper) {
        ch = static_cast<wchar_t>(towupper(ch));
    }
    struct Case {
        std::wstring value;
        std::wstring status;
    };
    // Without quotes the whole text counts as the path, so an added argument makes it another
    // location. With quotes only the part between them counts, and the blanks and the argument
    // around it do not matter.
    const Case cases[] = {
        {upper, kRegisteredHere},
        {upper + L" --show-windows", kRegisteredElsewhere},
        {L"  \"" + SorvinExePath() + L"\" --show-windows ", kRegisteredHere},
    };
    for (const Case& c : cases) {
        WriteRunText(c.value);
        const HWND dialog = Open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(StatusOf(dialog), c.status) << testing::PrintToString(c.value);
        Close(dialog);
    }
    // A number is no registration, and registering replaces it with the path.
    const DWORD number = 1;
    WriteRunValue(REG_DWORD, &number, sizeof(number));
    const HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(StatusOf(dialog), kNotRegistered);
    ClickButton(dialog, IDC_SETTINGS_STARTUP_REGISTER);
    ASSERT_TRUE(ShowsState(dialog, kRegisteredHere));
    ExpectRegisteredHere();
    Close(dialog);
}

TEST_F(Startup, UnregisteringAValueAlreadyGoneReportsNothing) {
    WriteRunText(L"\"" + SorvinExePath() + L"\"");
    const HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(StatusOf(dialog), kRegisteredHere);
    // Removed behind the open dialog, whose Unregister button is still enabled from the earlier
    // state.
    DeleteRunValue();
    ClickButton(dialog, IDC_SETTINGS_STARTUP_UNREGISTER);
    // The status is refreshed only after any message box has been closed.
    ASSERT_TRUE(ShowsState(dialog, kNotRegistered));
    // The settings dialog is the only one left, so no message box is open.
    EXPECT_EQ(DialogsOf(sorvin_.Id()), std::vector<HWND>{dialog});
    Close(dialog);
}

TEST_F(Startup, FailuresToWriteOrDeleteAreReported) {
    WriteRunText(L"\"C:\\Old place\\sorvin.exe\"");
    // A Run key the user may read but not change.
    HKEY key = nullptr;
    // Just the rights to read and replace the access list. Access is checked when a key is opened,
    // so this handle can still restore the list once the key is read-only.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, READ_CONTROL | WRITE_DAC, &key), ERROR_SUCCESS);
    DWORD size = 0;
    // Called without a buffer only to learn the size, so its error result is expected and not
    // checked.
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> original(size);
    ASSERT_EQ(RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, original.data(), &size), ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR readOnly = nullptr;
    // One entry allows everyone to read the key, and P blocks inherited entries that could still
    // grant writing.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)", SDDL_REVISION_1,
                                                                     &readOnly, nullptr));
    ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, readOnly), ERROR_SUCCESS);
    LocalFree(readOnly);
    // Restores the access list on every way out, including a failed ASSERT and the skip below. It
    // runs before TearDown, which has to change the key again. It refers to original, which is
    // declared earlier and so outlives it.
    struct Restore {
        HKEY key;
        std::vector<BYTE>& sd;
        ~Restore() {
            RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd.data());
            RegCloseKey(key);
        }
    } restore{key, original};
    // Tries a write under a different name, so the value under test stays as it is whether or not
    // the write succeeds.
    const DWORD probe = 0;
    if (RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"SorvinProbe", REG_DWORD, &probe, sizeof(probe)) ==
        ERROR_SUCCESS) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"SorvinProbe");
        GTEST_SKIP() << "this registry does not enforce key permissions, so no write can be made to fail";
    }

    const HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(StatusOf(dialog), kRegisteredElsewhere);
    const std::pair<int, std::wstring> attempts[] = {
        {IDC_SETTINGS_STARTUP_REGISTER, L"スタートアップ登録に失敗しました。"},
        {IDC_SETTINGS_STARTUP_UNREGISTER, L"スタートアップの解除に失敗しました。"},
    };
    // Both attempts can share one dialog because neither changes the registry, so the second
    // starts from the same state as the first.
    for (const auto& [button, message] : attempts) {
        ClickButton(dialog, button);
        const HWND box = WaitForMessageBox(sorvin_.Id(), message);
        ASSERT_NE(box, nullptr) << testing::PrintToString(message);
        EXPECT_EQ(WindowText(box), L"Sorvin");
        // The box must belong to the settings dialog rather than to the card or to no window.
        EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
        ClickButton(box, IDOK);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
        // Refreshed from the registry, which still holds the old value.
        EXPECT_TRUE(ShowsState(dialog, kRegisteredElsewhere));
    }
    Close(dialog);
}
