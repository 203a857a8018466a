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

// The end of a transfer's overall time. Every blocking call gets at most the time that is left.
class Deadline {
  public:
    explicit Deadline(unsigned long limitMs) : end_(GetTickCount64() + limitMs) {}
    bool Passed() const { return GetTickCount64() >= end_; }
    // timeoutMs or the time left, whichever is shorter; never 0, which WinHTTP reads as no timeout.
    int Bound(int timeoutMs) const {
        const ULONGLONG now = GetTickCount64();
        const ULONGLONG left = now >= end_ ? 1 : end_ - now;
        return left < static_cast<ULONGLONG>(timeoutMs) ? static_cast<int>(left) : timeoutMs;
    }
    void SetReceiveTimeout(HINTERNET request) const {
        DWORD timeout = static_cast<DWORD>(Bound(kReceiveTimeoutMs));
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
    }

  private:
    ULONGLONG end_;
};

// The body in chunks; every chunk counts against the limit before it is stored.
bool ReceiveBody(HINTERNET request, std::string* memoryTarget, HANDLE fileTarget, std::uint64_t maxBytes,
                 const Deadline& deadline, std::wstring& errorText) {
    std::vector<char> chunk(kChunkBytes);
    std::uint64_t total = 0;
    for (;;) {
        if (deadline.Passed()) {
            return Fail(errorText, L"ダウンロードが中断されました。");
        }
        deadline.SetReceiveTimeout(request);
        // Waits for the next data only, so a body that trickles in still returns here between its
        // pieces; a read of a whole chunk may wait for all of it.
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) {
            return Fail(errorText, L"ダウンロードが中断されました。");
        }
        DWORD received = 0;
        if (available > 0 && !WinHttpReadData(request, chunk.data(),
                                              available < kChunkBytes ? available : kChunkBytes, &received)) {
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
             unsigned long timeLimitMs, std::wstring& errorText) {
    const Deadline deadline(timeLimitMs);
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
    WinHttpSetTimeouts(session.get(), deadline.Bound(kResolveTimeoutMs), deadline.Bound(kConnectTimeoutMs),
                       deadline.Bound(kSendTimeoutMs), deadline.Bound(kReceiveTimeoutMs));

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
    WinHttpSetTimeouts(request.get(), deadline.Bound(kResolveTimeoutMs), deadline.Bound(kConnectTimeoutMs),
                       deadline.Bound(kSendTimeoutMs), deadline.Bound(kReceiveTimeoutMs));
    bool answered = WinHttpSendRequest(request.get(), L"Cache-Control: no-cache\r\n", static_cast<DWORD>(-1),
                                       WINHTTP_NO_REQUEST_DATA, 0, 0, 0) != FALSE;
    if (answered) {
        // The headers as a whole get the time that is left, not each read of them.
        DWORD headersTimeout = static_cast<DWORD>(deadline.Bound(kReceiveTimeoutMs));
        WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersTimeout,
                         sizeof(headersTimeout));
        deadline.SetReceiveTimeout(request.get());
        answered = WinHttpReceiveResponse(request.get(), nullptr) != FALSE;
    }
    if (!answered) {
        // Out of time is an interrupted transfer, whichever call it ended.
        return Fail(errorText, deadline.Passed() ? L"ダウンロードが中断されました。"
                                                 : L"サーバーに接続できませんでした。");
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
    return ReceiveBody(request.get(), memoryTarget, fileTarget, maxBytes, deadline, errorText);
}
