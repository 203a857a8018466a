#include "update/UpdateTexts.h"

std::wstring UpdatePromptText(const std::wstring& version, const std::wstring& currentVersion,
                              const std::wstring& notes) {
    std::wstring text =
        L"Sorvin の新しいバージョン " + version + L" があります（現在 " + currentVersion + L"）。\n";
    if (!notes.empty()) {
        text += L"\n" + notes + L"\n";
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
