// The filter box and the rename box draw their text from their very edge: zero margins, also after
// the fonts change with the DPI (a new font gives an edit control margins of the font's own).
#include "card_layout.h"
#include "e2e.h"
#include "text_card_e2e.h"

#include <gtest/gtest.h>

using namespace text_e2e;

namespace {
// Left and right margin of an edit control of another process.
std::pair<int, int> MarginsOf(HWND edit) {
    const auto margins = Send(edit, EM_GETMARGINS);
    if (!margins) {
        return {-1, -1};
    }
    return {LOWORD(*margins), HIWORD(*margins)};
}

// Tells the card that it moved to a monitor of `dpi`, as the system does: the suggested rectangle
// (its own, unchanged) lives in the card's process, and at the same address in this one in case the
// message is copied across.
bool SendDpiChange(HWND card, UINT dpi) {
    DWORD processId = 0;
    GetWindowThreadProcessId(card, &processId);
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    if (process == nullptr) {
        return false;
    }
    const RECT suggested = WindowRectOf(card);
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    bool sent = false;
    if (remote != nullptr && WriteProcessMemory(process, remote, &suggested, sizeof(suggested), nullptr)) {
        void* local = VirtualAlloc(remote, sizeof(RECT), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        if (local == remote) {
            *static_cast<RECT*>(local) = suggested;
        }
        sent = Send(card, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote)).has_value();
        if (local != nullptr) {
            VirtualFree(local, 0, MEM_RELEASE);
        }
    }
    if (remote != nullptr) {
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return sent;
}
} // namespace

TEST(EditMargins, FilterAndRenameBoxesKeepZeroMarginsThroughAFontChange) {
    TempDir temp;
    ASSERT_TRUE(WriteTextCard(temp.path(), L"first line\r\nsecond line"));
    Sorvin sorvin(temp.path());
    ASSERT_TRUE(sorvin.Start());
    const TextCard text = FindTextCard(sorvin);
    ASSERT_NE(text.filter, nullptr);
    EXPECT_EQ(MarginsOf(text.filter), std::make_pair(0, 0)) << "after start";

    const HWND box = OpenRenameBox(text.card);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(MarginsOf(box), std::make_pair(0, 0)) << "rename box as opened";

    // New fonts for 144 DPI reach both open boxes.
    ASSERT_TRUE(SendDpiChange(text.card, 144));
    EXPECT_EQ(MarginsOf(text.filter), std::make_pair(0, 0)) << "filter box after the DPI change";
    EXPECT_EQ(MarginsOf(box), std::make_pair(0, 0)) << "rename box after the DPI change";
}
