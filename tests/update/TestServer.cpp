/*
 * Runs a Python HTTP server as a child process and lets the tests steer it over loopback.
 * TestServer::Start launches the script and learns the port from a file the server writes; after
 * that the other calls go through Request, and JsonField picks the answer out of the JSON reply.
 * Stop asks the server to quit and waits until it no longer answers, so a port of 0 means that
 * nothing is running. SharedServer keeps one server for the whole test program, and a global test
 * environment ends it after the last test.
 */
#include "TestServer.h"

#include "TestServerPaths.h"
#include "e2e.h"

#include <gtest/gtest.h>
#include <winhttp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace test_server {

namespace {
// Owns one WinHTTP handle. Request declares session, connection and request in that order, so an
// early return closes them in reverse, children before parents.
struct Internet {
    HINTERNET handle = nullptr;
    explicit Internet(HINTERNET h) : handle(h) {}
    ~Internet() {
        if (handle != nullptr) {
            WinHttpCloseHandle(handle);
        }
    }
    // A copy would close the same handle twice.
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;
};

} // namespace

// Wine's ntdll exports wine_get_version and the Windows one does not, so the export itself is the
// test.
bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Sends one blocking request. No value means that the transport failed; an HTTP error status still
// comes back as a Response, so callers that care must check the status themselves.
std::optional<Response> Request(const std::wstring& verb, int port, const std::wstring& target,
                                const std::string& body, const std::wstring& headers) {
    // Proxy settings of the machine are left out, so requests to the loopback address go straight
    // to the server.
    Internet session(WinHttpOpen(L"SorvinTests", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
    if (session.handle == nullptr) {
        return std::nullopt;
    }
    // The limits are in milliseconds, in the order resolve, connect, send, receive: 10 seconds to
    // get through, 60 for the data.
    WinHttpSetTimeouts(session.handle, 10000, 10000, 60000, 60000);
    Internet connection(WinHttpConnect(session.handle, L"127.0.0.1", static_cast<INTERNET_PORT>(port), 0));
    if (connection.handle == nullptr) {
        return std::nullopt;
    }
    Internet request(WinHttpOpenRequest(connection.handle, verb.c_str(), target.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
    if (request.handle == nullptr) {
        return std::nullopt;
    }
    const wchar_t* extra = headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str();
    // A length of -1 tells WinHTTP to measure the null-terminated header text itself.
    const DWORD extraLength = headers.empty() ? 0 : static_cast<DWORD>(-1);
    // The whole body goes along with the headers, so the optional length and the total length are
    // the same. The cast only satisfies a parameter that is not const.
    if (!WinHttpSendRequest(request.handle, extra, extraLength, const_cast<char*>(body.data()),
                            static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) ||
        !WinHttpReceiveResponse(request.handle, nullptr)) {
        return std::nullopt;
    }
    Response response;
    DWORD size = sizeof(response.status);
    // With the number flag WinHTTP stores the status as a binary number instead of text, so it can
    // go straight into the field.
    WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &response.status, &size, WINHTTP_NO_HEADER_INDEX);
    char buffer[16384];
    for (;;) {
        DWORD read = 0;
        // An error in mid-body discards what has been read so far; callers never see a shortened
        // body as a success.
        if (!WinHttpReadData(request.handle, buffer, sizeof(buffer), &read)) {
            return std::nullopt;
        }
        // A successful read of zero bytes marks the end of the body.
        if (read == 0) {
            break;
        }
        response.body.append(buffer, read);
    }
    return response;
}

// A text search, not a JSON parser: it takes the first "name": at any depth, with no blank before
// the colon. From {"port": 8000} the name port gives 8000. A missing field and an empty string
// both give an empty result, and string values must not contain escaped quotes, since the first
// quote ends them.
std::string JsonField(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    size_t at = json.find(key);
    if (at == std::string::npos) {
        return std::string();
    }
    at += key.size();
    while (at < json.size() && json[at] == ' ') {
        ++at;
    }
    if (at < json.size() && json[at] == '"') {
        const size_t end = json.find('"', at + 1);
        return end == std::string::npos ? std::string() : json.substr(at + 1, end - at - 1);
    }
    // Numbers, true and false have no quotes, so the value runs to the next comma or closing
    // bracket.
    size_t end = at;
    while (end < json.size() && json[end] != ',' && json[end] != '}' && json[end] != ']') {
        ++end;
    }
    return json.substr(at, end - at);
}

// Each character is cut to its low byte, so the input has to be ASCII.
std::string Narrow(const std::wstring& ascii) {
    std::string text;
    for (const wchar_t c : ascii) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

std::wstring Widen(const std::string& ascii) {
    std::wstring text;
    for (const char c : ascii) {
        // Going through unsigned char prevents sign extension: where char is signed, the byte 0xE9
        // would otherwise become 0xFFE9 instead of 0x00E9.
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return text;
}

// Builds a JSON string literal, quotes included. Bytes from 0x80 up pass through unchanged, so
// UTF-8 text stays as it is.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out.push_back(c);
            }
        }
    }
    return out + "\"";
}

TestServer::~TestServer() {
    Stop();
}

// Returns true only once the port is known, and the other requests depend on that port. The server
// picks its port itself and reports it through a file, so the test needs no fixed number.
bool TestServer::Start() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    wchar_t portFile[MAX_PATH] = {};
    static unsigned counter = 0;
    // Process id, tick count and counter keep the names apart when several test programs, or
    // several servers in one program, start at the same time.
    std::swprintf(portFile, MAX_PATH, L"%lssorvin-test-server-%lu-%lu-%u.port", temp, GetCurrentProcessId(),
                  GetTickCount(), ++counter);
    // A leftover file of that name would be taken for this server's answer in the loop below.
    DeleteFileW(portFile);

    // Wine runs the Unix interpreter with the arguments as written: the script goes by its Unix path, and
    // the server maps the Windows path of the port file through the prefix itself.
    const wchar_t* script = RunningUnderWine() ? kServerScriptUnix : kServerScript;
    // CreateProcessW may write into its command line, so this is a modifiable string and not a
    // constant. The quotes keep paths with blanks together.
    std::wstring commandLine =
        L"\"" + std::wstring(kPythonPath) + L"\" \"" + script + L"\" --port-file \"" + portFile + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(kPythonPath, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info)) {
        return false;
    }
    // Under Wine a Unix program comes back without handles; either way the server is ended over HTTP.
    if (info.hThread != nullptr) {
        CloseHandle(info.hThread);
    }
    if (info.hProcess != nullptr) {
        CloseHandle(info.hProcess);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // The file can exist before the port has been written, so an empty file means keep
        // waiting.
        if (auto text = e2e::ReadFileBytes(portFile); text && !text->empty()) {
            // Text that is not a number gives 0, which makes Start fail and leaves Stop with
            // nothing to do.
            port_ = std::atoi(text->c_str());
            DeleteFileW(portFile);
            return port_ > 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// May be called more than once: the port is cleared at the end, so the destructor does nothing
// after an explicit Stop.
void TestServer::Stop() {
    if (port_ == 0) {
        return;
    }
    Request(L"GET", port_, L"/_quit");
    // The server takes a moment to close its socket; until then it may still answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A request that fails is the sign that the socket is closed. The ten-second limit keeps a
    // server that will not quit from blocking the tests.
    while (std::chrono::steady_clock::now() < deadline && Request(L"GET", port_, L"/_log").has_value()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    port_ = 0;
}

std::wstring TestServer::Url(const std::wstring& target) const {
    return L"http://127.0.0.1:" + std::to_wstring(port_) + target;
}

// Sets what the server answers for a path: body, status and, through extra headers, how it is
// delivered. The result is the digest the server reports for the body, or an empty string after
// three failed attempts.
std::string TestServer::Put(const std::wstring& path, const std::string& body, int status, bool hold,
                            double trickle) {
    std::wstring headers = L"X-Status: " + std::to_wstring(status) + L"\r\n";
    if (hold) {
        headers += L"X-Hold: 1\r\n";
    }
    // Zero or less sends no header at all. The number is written with six decimals, so 0.05 goes
    // out as 0.050000.
    if (trickle > 0) {
        headers += L"X-Trickle: " + std::to_wstring(trickle) + L"\r\n";
    }
    // A PUT only sets what the path serves, so it may be sent again: on a loaded machine a request can
    // meet a pooled connection the server has just closed, and a lost PUT turns the test's path into a 404.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto response = Request(L"PUT", port_, path, body, headers);
        // The 200 here is the answer to the PUT itself; the status the path will serve later
        // travels in X-Status.
        if (response && response->status == 200) {
            return JsonField(response->body, "sha256");
        }
    }
    return std::string();
}

// The path goes into the query unescaped, unlike in Overwrite, so it must not hold characters such
// as & or %.
bool TestServer::Release(const std::wstring& path) {
    const auto response = Request(L"POST", port_, L"/_release?path=" + path);
    return response && JsonField(response->body, "released") == "true";
}

bool TestServer::Overwrite(const std::wstring& file, const std::string& bytes) {
    std::wstring query;
    for (const wchar_t c : file) {
        // The tests' paths are ASCII; only the characters that a query would misread are escaped.
        if (c == L'%' || c == L'&' || c == L'+' || c == L'#' || c == L' ') {
            // Room for the percent sign, two hex digits and the terminator. A blank becomes %20,
            // and a percent sign becomes %25, so the server's decoding gives back the original
            // path.
            wchar_t escaped[4];
            std::swprintf(escaped, 4, L"%%%02X", static_cast<unsigned>(c));
            query += escaped;
        } else {
            query.push_back(c);
        }
    }
    const auto response = Request(L"POST", port_, L"/_overwrite?path=" + query, bytes);
    return response && JsonField(response->body, "written") == "true";
}

// Sends all steps in one request as nested JSON arrays: the steps {a, b} and {c} become [["a",
// "b"], ["c"]]. It is true only if the server confirms with done; the arguments must be ASCII
// because of Narrow.
bool TestServer::UnixFileSteps(const std::vector<std::vector<std::wstring>>& steps) {
    std::string body = "[";
    for (const auto& step : steps) {
        // Only the opening bracket is there before the first step, so a size above 1 means that a
        // comma is due.
        body += body.size() > 1 ? ", [" : "[";
        for (size_t i = 0; i < step.size(); ++i) {
            body += (i > 0 ? ", " : "") + Quoted(Narrow(step[i]));
        }
        body += "]";
    }
    body += "]";
    const auto response = Request(L"POST", port_, L"/_files", body);
    return response && JsonField(response->body, "done") == "true";
}

// One stat step through the same endpoint as UnixFileSteps. An empty string means that no mode
// came back.
std::string TestServer::UnixMode(const std::wstring& file) {
    const auto response =
        Request(L"POST", port_, L"/_files", "[[" + Quoted("stat") + ", " + Quoted(Narrow(file)) + "]]");
    return response ? JsonField(response->body, "mode") : std::string();
}

// Returns method and target pairs in the order the server lists them. A failed request gives an
// empty list too, so an empty log alone does not prove that nothing was asked for.
std::vector<std::pair<std::string, std::string>> TestServer::Log(bool clear) {
    std::vector<std::pair<std::string, std::string>> entries;
    const auto response = Request(L"GET", port_, clear ? L"/_log?clear=1" : L"/_log");
    if (!response) {
        return entries;
    }
    // [["GET", "/a"], ...]: the targets never hold quotes (the tests choose them).
    const std::string& text = response->body;
    size_t at = 0;
    for (;;) {
        // A bracket followed directly by a quote is the start of an inner pair; the outer bracket
        // is followed by another bracket and is skipped.
        const size_t open = text.find("[\"", at);
        if (open == std::string::npos) {
            break;
        }
        const size_t methodEnd = text.find('"', open + 2);
        const size_t targetStart = text.find('"', methodEnd + 1);
        const size_t targetEnd = text.find('"', targetStart + 1);
        // One check after all three searches is enough: a failed search makes the next one start
        // again at 0, where it may find something, but the failed position itself still ends the
        // loop.
        if (methodEnd == std::string::npos || targetStart == std::string::npos ||
            targetEnd == std::string::npos) {
            break;
        }
        entries.emplace_back(text.substr(open + 2, methodEnd - open - 2),
                             text.substr(targetStart + 1, targetEnd - targetStart - 1));
        at = targetEnd + 1;
    }
    return entries;
}

// The target must match exactly, query included, and other methods are not counted. It is 0 as
// well when the log cannot be fetched.
size_t TestServer::CountRequests(const std::string& target) {
    size_t count = 0;
    for (const auto& [method, seen] : Log()) {
        if (method == "GET" && seen == target) {
            ++count;
        }
    }
    return count;
}

// 0 means that no port was obtained, since an empty field also converts to 0.
int TestServer::FreePort() {
    const auto response = Request(L"GET", port_, L"/_freeport");
    return response ? std::atoi(JsonField(response->body, "port").c_str()) : 0;
}

std::string TestServer::PatternDigest(unsigned long long bytes) {
    const auto response = Request(L"GET", port_, L"/_digest/bytes/" + std::to_wstring(bytes));
    return response ? JsonField(response->body, "sha256") : std::string();
}

// The signature comes from the Python side, so the C++ code can be checked against a second
// implementation. An error status gives an empty string.
std::string TestServer::PythonSign(const std::string& tag, const std::string& version,
                                   const std::string& sha256) {
    const std::string body = "{\"tag\": " + Quoted(tag) + ", \"version\": " + Quoted(version) +
                             ", \"sha256\": " + Quoted(sha256) + "}";
    const auto response = Request(L"POST", port_, L"/_crypto/sign", body);
    return response && response->status == 200 ? JsonField(response->body, "signature") : std::string();
}

// The manifest travels as one JSON string, so Quoted has to escape its quotes and line feeds.
// False covers a failed request as well as a rejected signature.
bool TestServer::PythonVerify(const std::string& tag, const std::string& manifest,
                              const std::string& publicKeyHex) {
    std::string body = "{\"tag\": " + Quoted(tag) + ", \"manifest\": " + Quoted(manifest);
    // An empty key leaves the field out, so the choice of the key rests with the server.
    if (!publicKeyHex.empty()) {
        body += ", \"publicKey\": " + Quoted(publicKeyHex);
    }
    body += "}";
    const auto response = Request(L"POST", port_, L"/_crypto/verify", body);
    return response && response->status == 200 && JsonField(response->body, "valid") == "true";
}

namespace {
// The pointer lives inside a function, so it is set up on first use and SharedServer and the
// teardown see the same one.
TestServer*& SharedSlot() {
    static TestServer* server = nullptr;
    return server;
}

// Ends the shared server after the last test of the program.
class SharedServerEnvironment : public ::testing::Environment {
  public:
    // Deleting runs the destructor and so Stop. If no test asked for the server, the pointer is
    // null and the delete does nothing.
    void TearDown() override {
        delete SharedSlot();
        SharedSlot() = nullptr;
    }
};
// The variable exists for its initialiser, which registers the environment before main runs.
// GoogleTest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kSharedServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedServerEnvironment);
} // namespace

// Starts the server on the first call and hands out the same one afterwards. The result is null if
// the start failed, so callers must check it; they must not delete it.
TestServer* SharedServer() {
    TestServer*& server = SharedSlot();
    static bool failed = false;
    if (server == nullptr && !failed) {
        auto* started = new TestServer();
        if (started->Start()) {
            server = started;
        } else {
            // One attempt per program: the later tests fail at once.
            delete started;
            failed = true;
        }
    }
    return server;
}

std::wstring TestKeyPath() {
    return kTestKeyFile;
}

// Reads the lines that begin with d= and xy= and ignores the others. The file counts as usable
// only if both values have their full length.
std::optional<TestKey> ReadTestKey() {
    const auto text = e2e::ReadFileBytes(kTestKeyFile);
    if (!text) {
        return std::nullopt;
    }
    TestKey key;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline removes only the line feed. A carriage return left at the end would make the
        // value one character too long for the check below.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind("d=", 0) == 0) {
            key.d = line.substr(2);
        } else if (line.rfind("xy=", 0) == 0) {
            key.xy = line.substr(3);
        }
    }
    // Two hex digits per byte: 64 for the 32-byte private number, 128 for the two 32-byte
    // coordinates. Only the lengths are checked here, not the digits.
    if (key.d.size() != 64 || key.xy.size() != 128) {
        return std::nullopt;
    }
    return key;
}

} // namespace test_server
