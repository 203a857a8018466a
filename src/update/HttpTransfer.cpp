#include "update/HttpTransfer.h"

#include "update/UpdateHandles.h"
#include "update/Version.h"

#include <vector>

namespace {
constexpr DWORD kHostChars = 256;
constexpr DWORD kPathChars = 2048;
constexpr DWORD kExtraChars = 2048;
constexpr DWORD kChunkBytes = 16384;

constexpr int kResolveTimeoutMs = 10000;
constexpr int kConnectTimeoutMs = 10000;
constexpr int kSendTimeoutMs = 15000;
constexpr int kReceiveTimeoutMs = 30000;

bool Fail(std::wstring& errorText, const wchar_t* message) {
    errorText = message;
    return false;
}

HINTERNET OpenSession(const std::wstring& agent) {
    HINTERNET session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr) {
        // Systems before Windows 8.1 know only the older access type.
        session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    }
    return session;
}

// The body in chunks; every chunk counts against the limit before it is stored.
bool ReceiveBody(HINTERNET request, std::string* memoryTarget, HANDLE fileTarget, std::uint64_t maxBytes,
                 std::wstring& errorText) {
    std::vector<char> chunk(kChunkBytes);
    std::uint64_t total = 0;
    for (;;) {
        DWORD received = 0;
        if (!WinHttpReadData(request, chunk.data(), kChunkBytes, &received)) {
            return Fail(errorText, L"ダウンロードが中断されました。");
        }
        if (received == 0) {
            return true;
        }
        total += received;
        if (total > maxBytes) {
            return Fail(errorText, L"ファイルが大きすぎます。");
        }
        if (memoryTarget != nullptr) {
            memoryTarget->append(chunk.data(), received);
        }
        if (fileTarget != nullptr && fileTarget != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            if (!WriteFile(fileTarget, chunk.data(), received, &written, nullptr) || written != received) {
                return Fail(errorText, L"ファイルを書き込めませんでした。");
            }
        }
    }
}
} // namespace

std::wstring UpdaterUserAgent() {
    return L"Sorvin-updater/" + CurrentVersion();
}

bool HttpGet(const std::wstring& url, std::string* memoryTarget, HANDLE fileTarget, std::uint64_t maxBytes,
             std::wstring& errorText) {
    wchar_t host[kHostChars] = {};
    wchar_t path[kPathChars] = {};
    wchar_t extra[kExtraChars] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = kHostChars;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = kPathChars;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = kExtraChars;
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
        host[0] == L'\0') {
        return Fail(errorText, L"URL が正しくありません。");
    }
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    // The query string travels with the request.
    const std::wstring objectName =
        std::wstring(path, parts.dwUrlPathLength) + std::wstring(extra, parts.dwExtraInfoLength);

    const InternetHandle session(OpenSession(UpdaterUserAgent()));
    if (!session) {
        return Fail(errorText, L"通信を開始できませんでした。");
    }
    WinHttpSetTimeouts(session.get(), kResolveTimeoutMs, kConnectTimeoutMs, kSendTimeoutMs,
                       kReceiveTimeoutMs);

    const InternetHandle connection(WinHttpConnect(session.get(), host, parts.nPort, 0));
    if (!connection) {
        return Fail(errorText, L"サーバーに接続できませんでした。");
    }
    const DWORD flags = WINHTTP_FLAG_REFRESH | (secure ? WINHTTP_FLAG_SECURE : 0);
    const InternetHandle request(WinHttpOpenRequest(connection.get(), L"GET", objectName.c_str(), nullptr,
                                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request) {
        return Fail(errorText, L"要求を作成できませんでした。");
    }
    if (!WinHttpSendRequest(request.get(), L"Cache-Control: no-cache\r\n", static_cast<DWORD>(-1),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
        return Fail(errorText, L"サーバーに接続できませんでした。");
    }

    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        status = 0;
    }
    if (status != 200) {
        errorText = L"サーバーの応答が不正です（HTTP " + std::to_wstring(status) + L"）。";
        return false;
    }
    return ReceiveBody(request.get(), memoryTarget, fileTarget, maxBytes, errorText);
}
