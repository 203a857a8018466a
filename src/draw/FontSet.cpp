/*
 * Creates the fonts for a DPI on first request and keeps them in a map, so that later requests for
 * it get the same handles.
 */
#include "draw/FontSet.h"

#include "draw/Glyphs.h"
#include "draw/Handles.h"

#include <cwchar>
#include <map>

HFONT CreateScaledFont(int dpi, int height, const wchar_t* face, int weight) {
    LOGFONTW font{};
    // A negative height asks for the em height without internal leading: 13 at 144 DPI gives -20.
    font.lfHeight = -MulDiv(height, dpi, 96);
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    // The structure starts zeroed and the last character is not written, so a long name is cut but
    // still terminated.
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

const FontSet& FontSetForDpi(int dpi) {
    // Sets are never removed: windows borrow their handles for as long as they live.
    static std::map<int, FontSet> cache;
    auto found = cache.find(dpi);
    if (found != cache.end()) {
        return found->second;
    }
    FontSet set;
    set.dpi = dpi;
    set.titleFont = CreateScaledFont(dpi, 13, L"Yu Gothic UI", FW_NORMAL);
    // Without a symbol face both stay null and the glyphs are drawn with lines (Glyphs.h).
    if (const wchar_t* symbols = InstalledSymbolFace()) {
        set.glyphFont = CreateScaledFont(dpi, kGlyphEm, symbols, FW_NORMAL);
        set.smallGlyphFont = CreateScaledFont(dpi, kSmallGlyphEm, symbols, FW_NORMAL);
    }
    set.labelFont = CreateScaledFont(dpi, 11, L"Yu Gothic UI", FW_NORMAL);
    set.uiFont = CreateScaledFont(dpi, 12, L"Yu Gothic UI", FW_NORMAL);
    set.memoFont = CreateScaledFont(dpi, 13, L"Consolas", FW_NORMAL);
    {
        // Text metrics need the font selected into a device context. If the query fails,
        // labelLineHeight stays 0.
        const WindowDc screen(nullptr);
        const SelectedObject selected(screen.get(), set.labelFont);
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(screen.get(), &metrics)) {
            set.labelLineHeight = metrics.tmHeight;
        }
    }
    // References into a std::map survive later insertions, so the returned set stays valid when
    // other DPIs are added.
    return cache.emplace(dpi, set).first->second;
}
