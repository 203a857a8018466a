// The one-time backup: written whole through a temporary name, replaced only when empty or broken.
#include "draw/Handles.h"
#include "e2e.h"
#include "settings/SettingsBackup.h"

#include <gtest/gtest.h>

#include <optional>

using namespace e2e;

namespace {
// Runs KeepSettingsBackup in a temporary folder and checks its result, the bytes of the backup and
// the names of the files left behind. The result tells whether a backup was written. The id "now"
// occurs in none of the earlier backups, so old and new content cannot be mistaken for each other.
const std::string kSettings = "{\"windows\": [{\"windowId\": \"now\"}]}";
}

TEST(SettingsBackup, WrittenWhenMissingEmptyOrBrokenAndKeptWhenSound) {
    struct Case {
        const char* name;
        std::optional<std::string> before; // none: no backup yet
        bool replaced;
    };
    // The garbage row passes its length of 4, since a string built from the literal alone would
    // end at the first zero and merely repeat the empty row. The last row shows that parsing is
    // enough: a backup need not hold any windows to be kept.
    const Case cases[] = {
        {"no backup yet", std::nullopt, true},
        {"empty, as a kill during a copy leaves it", std::string(), true},
        {"cut short", std::string("{\"windows\": [{\"windowId\": \"ea"), true},
        // Cuts that open with '{' and end on '}' like a whole document, yet close only an inner brace.
        {"cut right after a card", std::string("{\"windows\": [{\"windowId\": \"first\"}"), true},
        {"cut in a memo after a brace", std::string("{\"windows\": [{\"textContent\": \"if (a) { b(); }"),
         true},
        // A copy that sets the full size first and is killed leaves zeros where the rest belongs.
        {"zeros after the first part",
         std::string("{\"windows\": [{\"windowId\": \"first\"}") + std::string(40, '\0'), true},
        {"zeros after the whole document", std::string("{\"windows\": []}") + std::string(40, '\0'), true},
        {"garbage", std::string("\0\0\0\0", 4), true},
        {"a sound backup of other cards", std::string("{\"windows\": [{\"windowId\": \"first\"}]}"), false},
        {"any document that parses", std::string("[]"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::wstring backup = folder.File(L"settings.wpf-backup.json");
        // This asks whether there is a value, not whether it is empty: an empty string still
        // creates a file of zero bytes.
        if (c.before) {
            ASSERT_TRUE(WriteFileBytes(backup, *c.before));
        }
        EXPECT_EQ(KeepSettingsBackup(backup, kSettings), c.replaced);
        // The fallback text keeps a missing file apart from an empty one. The old content is read
        // only for rows that are not replaced, and those all have one.
        EXPECT_EQ(ReadFileBytes(backup).value_or("<missing>"), c.replaced ? kSettings : *c.before);
        // The backup must be the only name left, so a temporary that stayed behind fails here.
        EXPECT_EQ(FileNames(folder.path()), std::vector<std::wstring>{L"settings.wpf-backup.json"});
    }
}

TEST(SettingsBackup, ATemporaryLeftByAKillIsWrittenOver) {
    TempDir folder;
    const std::wstring backup = folder.File(L"settings.wpf-backup.json");
    // Far longer than kSettings, so writing over it without cutting it first would leave a tail of
    // x in the backup.
    ASSERT_TRUE(WriteFileBytes(backup + L".tmp", std::string(100000, 'x')));
    EXPECT_TRUE(KeepSettingsBackup(backup, kSettings));
    EXPECT_EQ(ReadFileBytes(backup).value_or("<missing>"), kSettings);
    EXPECT_EQ(FileNames(folder.path()), std::vector<std::wstring>{L"settings.wpf-backup.json"});
}

TEST(SettingsBackup, ABackupThatCannotBeReadIsLeftAlone) {
    TempDir folder;
    const std::wstring backup = folder.File(L"settings.wpf-backup.json");
    // Left empty on purpose: if it could be read it would be replaced, so the refusal below comes
    // from the held file.
    ASSERT_TRUE(WriteFileBytes(backup, ""));
    {
        // Share mode 0 makes other attempts to open the file fail while this handle is open. The
        // inner block ends the hold before the content is checked.
        const KernelHandle hold(
            CreateFileW(backup.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(hold);
        EXPECT_FALSE(KeepSettingsBackup(backup, kSettings));
    }
    EXPECT_EQ(ReadFileBytes(backup).value_or("<missing>"), "");
    // A refused backup must not leave a temporary behind either.
    EXPECT_EQ(FileNames(folder.path()), std::vector<std::wstring>{L"settings.wpf-backup.json"});
}
