#include "update/UpdateTexts.h"

namespace {
bool IsLineBreak(wchar_t c) {
    return c == L'\r' || c == L'\n';
}
} // namespace

std::wstring PromptNotes(const std::wstring& notes) {
    size_t end = notes.size();
    size_t lines = 1;
    for (size_t at = 0; at < notes.size(); ++at) {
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
    for (size_t at = end; at < notes.size() && !cut; ++at) {
        cut = !IsLineBreak(notes[at]);
    }
    if (!cut) {
        return notes;
    }
    std::wstring text = notes.substr(0, end);
    while (!text.empty() && IsLineBreak(text.back())) {
        text.pop_back();
    }
    return text + L"…";
}

std::wstring UpdatePromptText(const std::wstring& version, const std::wstring& currentVersion,
                              const std::wstring& notes) {
    std::wstring text =
        L"Sorvin の新しいバージョン " + version + L" があります（現在 " + currentVersion + L"）。\n";
    if (!notes.empty()) {
        text += L"\n" + PromptNotes(notes) + L"\n";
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
