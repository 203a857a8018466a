// The memo's text shared between the records and the save worker's snapshot: a snapshot takes it
// without a copy, and what either side reads stays what it took, whatever the other does after.
#include "settings/SaveWorker.h"
#include "text/SharedText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(SharedText, CopiesShareUntilOneChanges) {
    SharedText a = std::wstring(1000, L'a');
    SharedText b = a;
    EXPECT_TRUE(a.SharesWith(b));
    b.Edit()[10] = L'b';
    EXPECT_FALSE(a.SharesWith(b));
    EXPECT_EQ(a, std::wstring(1000, L'a'));
    EXPECT_EQ(b[10], L'b');
    EXPECT_EQ(b.size(), 1000u);

    // Alone, a change keeps the buffer; a whole new text over a shared one leaves the other as it was.
    const wchar_t* const before = a.c_str();
    a.Edit()[0] = L'z';
    EXPECT_EQ(a.c_str(), before);
    a.Edit() += L"z";
    SharedText c = a;
    c.Overwrite() = L"new";
    EXPECT_EQ(c, L"new");
    EXPECT_EQ(a.size(), 1001u);
    c = L"again";
    EXPECT_EQ(c, L"again");
    EXPECT_EQ(a.size(), 1001u);
}

// The snapshot the deferred save hands the worker shares the memo's text, and keeps the text it took
// while the window's thread edits the record's copy on.
TEST(SharedText, ASnapshotKeepsItsTextWhileTheRecordIsEdited) {
    AppSettings settings;
    auto record = NewCardRecord();
    record->kind = CardKind::Text;
    record->textContent = std::wstring(1 << 20, L'm');
    settings.records.push_back(std::move(record));
    CardRecord& live = *settings.records.front();

    for (int round = 0; round < 20; ++round) {
        const AppSettings snapshot = SnapshotOf(settings);
        ASSERT_TRUE(snapshot.records.front()->textContent.SharesWith(live.textContent));
        const std::wstring expected = live.textContent;
        std::atomic<bool> same{true};
        std::thread reader([&] {
            for (int i = 0; i < 5; ++i) {
                if (snapshot.records.front()->textContent.str() != expected) {
                    same = false;
                }
            }
        });
        // Edits in place and whole replacements, as timer 1 and the filter make them.
        for (int i = 0; i < 50; ++i) {
            if (i % 10 == 9) {
                live.textContent.Overwrite().assign(expected.size(), static_cast<wchar_t>(L'a' + round));
            } else {
                live.textContent.Edit()[static_cast<size_t>(i) * 997] = static_cast<wchar_t>(L'A' + round);
            }
        }
        reader.join();
        EXPECT_TRUE(same) << "round " << round;
        EXPECT_TRUE(snapshot.records.front()->textContent == expected) << "round " << round;
    }
}
