// Generic icons of tiles without a bitmap: one shell call per type, drawn exactly as the call for
// the path itself would draw them.
#include "draw/Drawing.h"
#include "pin_folder.h"
#include "shortcuts/FallbackIcons.h"
#include "shortcuts/ShortcutIcons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(FallbackIconKey, OneKeyPerTypeAndOwnKeysForPathsThatAreMoreThanAName) {
    const struct {
        const wchar_t* path;
        const wchar_t* key;
    } cases[] = {
        {L"C:\\work\\notes.txt", L".txt"},
        {L"D:\\Notes.TXT", L".txt"},
        {L"a/b.txt", L".txt"},
        {L"\\\\server\\share\\list.txt", L".txt"},
        {L"C:\\work\\archive.tar.GZ", L".gz"},
        {L"C:\\work\\Projects", L""},
        {L"Makefile", L""},
        {L"C:\\work\\.lnk", L".lnk"},
        {L"C:\\work\\\u00C9T\u00C9.\u00C9XE", L".\u00C9xe"}, // only A to Z fold
        {L"C:\\", L"|C:\\"},
        {L"D:\\Work\\", L"|D:\\Work\\"},
        {L"C:", L"|C:"},
        {L"C:notes.txt", L"|C:notes.txt"},
        {L"C:\\work\\notes.txt:stream", L"|C:\\work\\notes.txt:stream"},
        {L"\\\\?\\C:\\work\\notes.txt", L"|\\\\?\\C:\\work\\notes.txt"},
        {L"\\\\server", L"|\\\\server"},
        {L"\\\\server\\share", L"|\\\\server\\share"},
        {L"C:\\work\\odd. name", L"|C:\\work\\odd. name"},
        {L"C:\\work\\trailing.", L"|C:\\work\\trailing."},
        {L"", L"|"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FallbackIconKey(c.path), c.key) << testing::PrintToString(std::wstring(c.path));
    }
}

namespace {
using Folder = e2e::PinFolder;

// The pixels of a size x size square drawn over an opaque colour.
template <typename DrawCall> std::vector<uint32_t> Drawn(int size, COLORREF fill, DrawCall draw) {
    BITMAPINFO info = Dib32Info(size, size);
    void* bits = nullptr;
    const BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const MemoryDc dc(CreateCompatibleDC(nullptr));
    {
        const SelectedObject selected(dc.get(), bitmap.get());
        const RECT all{0, 0, size, size};
        FillRectOpaque(dc.get(), all, fill);
        draw(dc.get());
        GdiFlush();
    }
    const auto* p = static_cast<const uint32_t*>(bits);
    return std::vector<uint32_t>(p, p + static_cast<size_t>(size) * static_cast<size_t>(size));
}
} // namespace

TEST(FallbackIcons, DrawTheSamePixelsAsAskingForEachPathAndAskOncePerType) {
    Folder folder;
    // Each type twice, the second time from the cache: files and missing files, names without an
    // extension and folders, a real program and a file that only carries the extension.
    const std::vector<std::wstring> paths = {
        folder.File(L"a.txt"),
        folder.Missing(L"gone.TXT"),
        folder.File(L"b.bmp"),
        folder.File(L"c.BMP"),
        folder.File(L"tool.exe"),
        folder.Missing(L"other.exe"),
        folder.File(L"link.lnk"),
        folder.Missing(L"dead.lnk"),
        folder.File(L"Makefile"),
        folder.Subfolder(L"Projects"),
        folder.Missing(L"NoSuchDir"),
        folder.File(L"pic.ico"),
        folder.Missing(L"pic2.ico"),
        L"C:\\",
        folder.Subfolder(L"Folder.d") + L"\\",
    };
    FallbackIcons cache;
    // The plain, hovered and selected fills of the "sorvin" preset, at two DPIs.
    for (const COLORREF fill : {RGB(51, 50, 88), RGB(75, 74, 108), RGB(100, 99, 128)}) {
        for (int size : {48, 72}) {
            for (const std::wstring& path : paths) {
                const std::vector<uint32_t> direct =
                    Drawn(size, fill, [&](HDC dc) { DrawFallbackIcon(dc, path, 0, 0, size); });
                const std::vector<uint32_t> cached =
                    Drawn(size, fill, [&](HDC dc) { cache.Draw(dc, path, 0, 0, size, fill); });
                EXPECT_EQ(cached, direct) << testing::PrintToString(path) << " at " << size;
            }
        }
    }
    // .txt .bmp .exe .lnk "" .ico, and the two paths of their own.
    EXPECT_EQ(cache.size(), 8u);
}
