/*
 * Builds the Japanese message texts of the updater and tames the release notes shown in one of
 * them. Notes pass through PlainNotes, which filters characters and unifies line breaks, then
 * PromptNotes, which limits their length, before UpdatePromptText sets them between the version
 * line and the question. The order matters: the limits count the cleaned text, where a line break
 * is exactly one LF.
 */
#include "update/UpdateTexts.h"

namespace {
bool IsLineBreak(wchar_t c) {
    return c == L'\r' || c == L'\n';
}

// Marks that reorder the text around them: the server could make its words read as the program's.
bool IsBidiControl(wchar_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}
} // namespace

std::wstring PlainNotes(const std::wstring& notes) {
    std::wstring text;
    text.reserve(notes.size());
    for (size_t at = 0; at < notes.size(); ++at) {
        const wchar_t c = notes[at];
        if (c == L'\r') {
            // CR LF and a lone CR are one line break, as the box shows them.
            text.push_back(L'\n');
            if (at + 1 < notes.size() && notes[at + 1] == L'\n') {
                ++at;
            }
        } else if (c == L'\n' || c == 0x2028 || c == 0x2029) {
            // The Unicode line and paragraph separators become LF too, so they count toward the
            // line limit in PromptNotes.
            text.push_back(L'\n');
        } else if (c == L'\t') {
            text.push_back(L' ');
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || IsBidiControl(c)) {
            // A NUL would end the box's text here and drop the question after it.
            continue;
        } else {
            text.push_back(c);
        }
    }
    return text;
}

std::wstring PromptNotes(const std::wstring& rawNotes) {
    const std::wstring notes = PlainNotes(rawNotes);
    size_t end = notes.size();
    size_t lines = 1;
    for (size_t at = 0; at < notes.size(); ++at) {
        // Counting starts at 1, so with a limit of 20 the twentieth LF raises it to 21 and the
        // text ends just before that LF, keeping twenty lines.
        if (notes[at] == L'\n' && ++lines > kPromptNoteLines) {
            end = at;
            break;
        }
    }
    if (end > kPromptNoteChars) {
        end = kPromptNoteChars;
        // Never half a surrogate pair.
        if (notes[end - 1] >= 0xD800 && notes[end - 1] <= 0xDBFF) {
            --end;
        }
    }
    bool cut = false;
    // Only dropped text counts as a cut: twenty lines followed by nothing but line breaks come
    // back whole, without the mark.
    for (size_t at = end; at < notes.size() && !cut; ++at) {
        cut = !IsLineBreak(notes[at]);
    }
    if (!cut) {
        return notes;
    }
    std::wstring text = notes.substr(0, end);
    // Puts the mark right after the last visible text; if only line breaks were kept, the mark
    // stands alone.
    while (!text.empty() && IsLineBreak(text.back())) {
        text.pop_back();
    }
    return text + L"…";
}

std::wstring UpdatePromptText(const std::wstring& version, const std::wstring& currentVersion,
                              const std::wstring& notes) {
    std::wstring text =
        L"Sorvin の新しいバージョン " + version + L" があります（現在 " + currentVersion + L"）。\n";
    const std::wstring shown = PromptNotes(notes);
    // Notes made up only of filtered characters are empty by now and leave no gap in the prompt.
    if (!shown.empty()) {
        text += L"\n" + shown + L"\n";
    }
    text += L"\n今すぐ更新しますか？\n（Sorvin "
            L"はいったん終了し、更新後に自動で起動します。メモ・設定はそのまま引き継がれます）";
    return text;
}

std::wstring UpdateFailedText(const std::wstring& errorText) {
    return L"更新を確認できませんでした。\n" + errorText;
}

std::wstring UpToDateText(const std::wstring& currentVersion) {
    return L"最新のバージョンです（" + currentVersion + L"）。";
}

std::wstring UpdateNotTakenText(const std::wstring& version, const std::wstring& currentVersion) {
    return L"バージョン " + version + L" への更新が反映されませんでした（現在 " + currentVersion +
           L"）。\n自動の更新確認では、1 日のあいだこのバージョンをお知らせしません。";
}
