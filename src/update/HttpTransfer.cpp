#include "update/HttpTransfer.h"

#include "update/UpdateHandles.h"
#include "update/Version.h"

#include <atomic>
#include <utility>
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

const wchar_t kInterrupted[] = L"ダウンロードが中断されました。";
const wchar_t kCannotConnect[] = L"サーバーに接続できませんでした。";

bool Fail(std::wstring& errorText, const wchar_t* message) {
    errorText = message;
    return false;
}

HINTERNET OpenSession(const std::wstring& agent) {
    HINTERNET session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    if (session == nullptr) {
        // Systems before Windows 8.1 know only the older access type.
        session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    }
    return session;
}

// The end of a transfer's overall time.
class Deadline {
  public:
    explicit Deadline(unsigned long limitMs) : end_(GetTickCount64() + limitMs) {}
    bool Passed() const { return GetTickCount64() >= end_; }
    DWORD LeftMs() const {
        const ULONGLONG now = GetTickCount64();
        return now >= end_ ? 0 : static_cast<DWORD>(end_ - now);
    }
    // timeoutMs or the time left, whichever is shorter; never 0, which WinHTTP reads as no timeout.
    int Bound(int timeoutMs) const {
        const DWORD left = LeftMs();
        return left == 0 ? 1 : (left < static_cast<DWORD>(timeoutMs) ? static_cast<int>(left) : timeoutMs);
    }

  private:
    ULONGLONG end_;
};

// What the asynchronous calls of one request report, and the buffer they read into. WinHTTP may still
// call back after the caller gave up on a request (it ends only with the handle-closing notification),
// so the caller and the request's handle each hold a reference and the last one frees it.
class RequestEvents {
  public:
    static RequestEvents* Create() {
        auto* events = new RequestEvents();
        if (events->completed_ == nullptr) {
            delete events;
            return nullptr;
        }
        return events;
    }
    void AddRef() { references_.fetch_add(1); }
    void Release() {
        if (references_.fetch_sub(1) == 1) {
            delete this;
        }
    }
    char* Buffer() { return buffer_.data(); }

    // Before each call: no completion seen yet.
    void Arm() {
        ResetEvent(completed_);
        error_.store(ERROR_SUCCESS);
        bytes_.store(0);
    }
    // Waits for the call's completion until the deadline; false when out of time.
    bool Wait(const Deadline& deadline) {
        return WaitForSingleObject(completed_, deadline.LeftMs()) == WAIT_OBJECT_0;
    }
    DWORD Error() const { return error_.load(); }
    DWORD Bytes() const { return bytes_.load(); }

    static void CALLBACK Callback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD infoLength) {
        auto* events = reinterpret_cast<RequestEvents*>(context);
        if (events == nullptr) {
            return;
        }
        switch (status) {
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
            // The request's last notification: its reference goes.
            events->Release();
            return;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            events->bytes_.store(info != nullptr && infoLength >= sizeof(DWORD) ? *static_cast<DWORD*>(info)
                                                                                : 0);
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            events->bytes_.store(infoLength);
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR: {
            const auto* result = static_cast<const WINHTTP_ASYNC_RESULT*>(info);
            events->error_.store(result != nullptr && result->dwError != ERROR_SUCCESS ? result->dwError
                                                                                       : ERROR_GEN_FAILURE);
            break;
        }
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            break;
        default:
            return;
        }
        SetEvent(events->completed_);
    }

  private:
    RequestEvents() : completed_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), buffer_(kChunkBytes) {}
    ~RequestEvents() {
        if (completed_ != nullptr) {
            CloseHandle(completed_);
        }
    }

    HANDLE completed_;
    std::atomic<long> references_{1};
    std::atomic<DWORD> error_{ERROR_SUCCESS};
    std::atomic<DWORD> bytes_{0};
    std::vector<char> buffer_;
};

// The caller's reference to the request's events.
struct EventsReference {
    RequestEvents* events = nullptr;
    EventsReference() = default;
    EventsReference(const EventsReference&) = delete;
    EventsReference& operator=(const EventsReference&) = delete;
    ~EventsReference() {
        if (events != nullptr) {
            events->Release();
        }
    }
};

// One request: every call is asynchronous, and a call not done by the deadline ends the transfer. Closing
// the request handle is what stops WinHTTP; a synchronous call could not be stopped from here at all.
class Request {
  public:
    Request(InternetHandle handle, RequestEvents* events, const Deadline& deadline)
        : handle_(std::move(handle)), events_(events), deadline_(deadline) {}
    HINTERNET get() const { return handle_.get(); }
    RequestEvents& events() { return *events_; }

    // Starts the call (true when it was accepted) and waits for its completion: true when it completed
    // without error. Out of time, the request is closed and timedOut set.
    template <typename Call> bool Run(Call call, bool& timedOut) {
        timedOut = false;
        events_->Arm();
        if (!call()) {
            return false;
        }
        if (!events_->Wait(deadline_)) {
            timedOut = true;
            handle_.reset();
            return false;
        }
        return events_->Error() == ERROR_SUCCESS;
    }
    DWORD LastError() const { return events_->Error(); }

  private:
    InternetHandle handle_;
    RequestEvents* events_;
    const Deadline& deadline_;
};

// The announced body length, when there is one that reads as a number.
bool ContentLength(HINTERNET request, std::uint64_t& length) {
    wchar_t text[32] = {};
    DWORD size = sizeof(text);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX) ||
        text[0] == L'\0') {
        return false;
    }
    std::uint64_t value = 0;
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
        if (*c < L'0' || *c > L'9' || value > (UINT64_MAX - 9) / 10) {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(*c - L'0');
    }
    length = value;
    return true;
}

// The body in chunks; every chunk counts against the limit before it is stored.
bool ReceiveBody(Request& request, std::string* memoryTarget, HANDLE fileTarget, std::uint64_t maxBytes,
                 std::wstring& errorText) {
    std::uint64_t announced = 0;
    const bool hasLength = ContentLength(request.get(), announced);
    if (hasLength && announced > maxBytes) {
        return Fail(errorText, L"ファイルが大きすぎます。");
    }
    char* chunk = request.events().Buffer();
    std::uint64_t total = 0;
    for (;;) {
        bool timedOut = false;
        // Waits for the next data only, so a body that trickles in still comes back here between its pieces.
        if (!request.Run([&] { return WinHttpQueryDataAvailable(request.get(), nullptr) != FALSE; },
                         timedOut)) {
            return Fail(errorText, kInterrupted);
        }
        const DWORD available = request.events().Bytes();
        DWORD received = 0;
        if (available > 0) {
            const DWORD wanted = available < kChunkBytes ? available : kChunkBytes;
            if (!request.Run([&] { return WinHttpReadData(request.get(), chunk, wanted, nullptr) != FALSE; },
                             timedOut)) {
                return Fail(errorText, kInterrupted);
            }
            received = request.events().Bytes();
        }
        if (received == 0) {
            // A connection that ends before the announced length is a transfer cut short, not a body.
            if (hasLength && total != announced) {
                return Fail(errorText, kInterrupted);
            }
            return true;
        }
        total += received;
        if (total > maxBytes) {
            return Fail(errorText, L"ファイルが大きすぎます。");
        }
        if (memoryTarget != nullptr) {
            memoryTarget->append(chunk, received);
        }
        if (fileTarget != nullptr && fileTarget != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            if (!WriteFile(fileTarget, chunk, received, &written, nullptr) || written != received) {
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
    const InternetHandle connection(WinHttpConnect(session.get(), host, parts.nPort, 0));
    if (!connection) {
        return Fail(errorText, kCannotConnect);
    }
    const DWORD flags = WINHTTP_FLAG_REFRESH | (secure ? WINHTTP_FLAG_SECURE : 0);
    InternetHandle requestHandle(WinHttpOpenRequest(connection.get(), L"GET", objectName.c_str(), nullptr,
                                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    EventsReference events;
    events.events = RequestEvents::Create();
    if (!requestHandle || events.events == nullptr) {
        return Fail(errorText, L"要求を作成できませんでした。");
    }
    // From here the request handle holds the second reference, given back by its closing notification.
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(events.events);
    events.events->AddRef();
    if (!WinHttpSetOption(requestHandle.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context))) {
        events.events->Release();
        return Fail(errorText, L"要求を作成できませんでした。");
    }
    if (WinHttpSetStatusCallback(requestHandle.get(), &RequestEvents::Callback,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
        // Without the callback no closing notification comes either: the reference is given back here.
        requestHandle.reset();
        events.events->Release();
        return Fail(errorText, L"要求を作成できませんでした。");
    }
    // The single calls' own timeouts still apply inside the overall time, which the waits below enforce.
    WinHttpSetTimeouts(requestHandle.get(), deadline.Bound(kResolveTimeoutMs),
                       deadline.Bound(kConnectTimeoutMs), deadline.Bound(kSendTimeoutMs),
                       deadline.Bound(kReceiveTimeoutMs));
    // WinHTTP's own default, said aloud: a server's endless headers end as an error, not in memory.
    DWORD headerLimit = kMaxResponseHeaderBytes;
    WinHttpSetOption(requestHandle.get(), WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &headerLimit,
                     sizeof(headerLimit));

    Request request(std::move(requestHandle), events.events, deadline);
    bool timedOut = false;
    bool answered = request.Run(
        [&] {
            return WinHttpSendRequest(request.get(), L"Cache-Control: no-cache\r\n", static_cast<DWORD>(-1),
                                      WINHTTP_NO_REQUEST_DATA, 0, 0, context) != FALSE;
        },
        timedOut);
    if (answered) {
        answered =
            request.Run([&] { return WinHttpReceiveResponse(request.get(), nullptr) != FALSE; }, timedOut);
    }
    if (!answered) {
        if (timedOut || deadline.Passed()) {
            return Fail(errorText, kInterrupted);
        }
        if (request.LastError() == ERROR_WINHTTP_HEADER_SIZE_OVERFLOW ||
            request.LastError() == ERROR_WINHTTP_INVALID_SERVER_RESPONSE) {
            return Fail(errorText, L"サーバーの応答が不正です（HTTP 0）。");
        }
        return Fail(errorText, kCannotConnect);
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
    return ReceiveBody(request, memoryTarget, fileTarget, maxBytes, errorText);
}
