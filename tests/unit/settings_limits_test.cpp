// The reader and the writer agree on size: whatever the writer may write, the reader takes.
#include "e2e.h"
#include "json/Json.h"
#include "settings/SettingsDocument.h"
#include "settings/SettingsFile.h"
#include "settings/SizeLimits.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {
// A file of that many bytes without writing them: the end is set and the rest reads as zeros.
bool MakeFileOfSize(const std::wstring& path, LONGLONG size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER end{};
    end.QuadPart = size;
    const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return sized;
}
} // namespace

TEST(SettingsLimits, TheReaderTakesEveryFileTheWriterMayWrite) {
    TempDir folder;
    const std::wstring path = folder.File(L"settings.json");
    const auto largest = static_cast<LONGLONG>(kMaxSettingsFileSize);
    ASSERT_TRUE(MakeFileOfSize(path, largest));
    EXPECT_TRUE(FitsSettingsFile(static_cast<unsigned long long>(largest)));
    const FileContent content = ReadWholeFile(path);
    EXPECT_EQ(content.result, FileReadResult::Read);
    EXPECT_EQ(content.bytes.size(), kMaxSettingsFileSize);

    ASSERT_TRUE(MakeFileOfSize(path, largest + 1));
    EXPECT_FALSE(FitsSettingsFile(static_cast<unsigned long long>(largest + 1)));
    EXPECT_EQ(ReadWholeFile(path).result, FileReadResult::TooLarge);
}

TEST(SettingsLimits, TheLongestMemoOfTheCostliestCharactersFitsTheFile) {
    // Control characters are the costliest to write: six bytes each.
    AppSettings settings;
    auto record = NewCardRecord();
    record->windowId = L"memo";
    record->kind = CardKind::Text;
    record->textContent.Edit().assign(kMaxMemoLength, L'\x1B');
    settings.records.push_back(std::move(record));
    const std::string text = BuildSettingsText(settings);
    EXPECT_GT(text.size(), 6 * kMaxMemoLength);
    EXPECT_TRUE(FitsSettingsFile(text.size() + 64ull * 1024 * 1024 - 1024));
    // And it reads back whole.
    JsonValue document;
    ASSERT_TRUE(ParseJsonDocument(text, document));
    bool autoUpdate = true;
    const auto records = RecordsFromDocument(document, autoUpdate);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->textContent.size(), kMaxMemoLength);
}

TEST(SettingsLimits, AMemoReadLongerThanTheLimitIsNeverCut) {
    EXPECT_EQ(MemoTextLimit(0), kMaxMemoLength);
    EXPECT_EQ(MemoTextLimit(kMaxMemoLength), kMaxMemoLength);
    EXPECT_EQ(MemoTextLimit(kMaxMemoLength + 1), kMaxMemoLength + 1);
}
