// HttpGet against the tests' own loopback server: bodies, limits, statuses, failures and what the
// server saw of the request.
#include "TestServer.h"

#include "draw/Handles.h"
#include "update/HttpTransfer.h"
#include "update/UpdateSource.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <string>

using test_server::SharedServer;
using test_server::TestServer;

namespace {
// Each test borrows the one loopback server and drives HttpGet through Get, then checks three
// things together: the return value, what reached the body, and the exact error text. Those texts
// are what the user reads, so changing a message in the transfer code means changing it here too.
class UpdateHttp : public testing::Test {
  protected:
    void SetUp() override {
        // The fixture holds only a borrowed pointer and does not delete it.
        server_ = SharedServer();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so server() is not reached
        // with a null pointer.
        ASSERT_NE(server_, nullptr) << "the loopback test server did not start";
    }
    TestServer& server() { return *server_; }

    // Runs one transfer into memory with an error text that must be replaced on failure.
    bool Get(const std::wstring& url, std::string& body, std::uint64_t maxBytes, std::wstring& errorText) {
        // The marker lets a test tell "left alone on success" from "set to an empty text". A
        // failure path that forgets to set its message shows up as a mismatch with this string.
        errorText = L"(untouched)";
        return HttpGet(url, &body, nullptr, maxBytes, kManifestTimeLimitMs, errorText);
    }

  private:
    TestServer* server_ = nullptr;
};

TEST_F(UpdateHttp, EmptyBodyOf200SucceedsAndStoresNothing) {
    server().Put(L"/http/empty", "");
    std::string body;
    std::wstring errorText;
    EXPECT_TRUE(Get(server().Url(L"/http/empty"), body, 100, errorText));
    EXPECT_TRUE(body.empty());
    // Success must leave the caller's error text as it was, so callers have to go by the return
    // value and not by the text.
    EXPECT_EQ(errorText, L"(untouched)");
}

TEST_F(UpdateHttp, ExactlyTheLimitPassesAndOneByteMoreFails) {
    // Spans several 16384-byte chunks and ends inside one.
    const std::uint64_t limit = 16384 * 3 + 100;
    std::string body;
    std::wstring errorText;
    EXPECT_TRUE(Get(server().Url(L"/bytes/" + std::to_wstring(limit)), body, limit, errorText));
    ASSERT_EQ(body.size(), limit);
    // The server's byte at index i is i % 251, so index 251 wraps to 0. The period is no power of
    // two, so a chunk that is lost, repeated or out of order shifts the values and is noticed.
    EXPECT_EQ(static_cast<unsigned>(static_cast<unsigned char>(body[251])), 0u);
    // Here limit is 49252, so the last byte is 49251 % 251 = 55.
    EXPECT_EQ(static_cast<unsigned>(static_cast<unsigned char>(body[limit - 1])),
              static_cast<unsigned>((limit - 1) % 251));

    // The second transfer must start from an empty body, or the size check at the end would count
    // bytes of the first one.
    body.clear();
    EXPECT_FALSE(Get(server().Url(L"/bytes/" + std::to_wstring(limit + 1)), body, limit, errorText));
    EXPECT_EQ(errorText, L"ファイルが大きすぎます。");
    // The chunk that crossed the limit is not stored; what came before stays for the caller to drop.
    EXPECT_LE(body.size(), limit);
}

TEST_F(UpdateHttp, StatusOtherThan200FailsWithItsCode) {
    // 204 and 304 stand beside the error codes because a status that is no server error still has
    // to fail: only 200 brings a usable body. The code itself must appear in the text.
    const struct {
        const wchar_t* target;
        const wchar_t* text;
    } cases[] = {
        {L"/status/304", L"サーバーの応答が不正です（HTTP 304）。"},
        {L"/status/404", L"サーバーの応答が不正です（HTTP 404）。"},
        {L"/status/500", L"サーバーの応答が不正です（HTTP 500）。"},
        {L"/status/204", L"サーバーの応答が不正です（HTTP 204）。"},
    };
    for (const auto& c : cases) {
        std::string body;
        std::wstring errorText;
        EXPECT_FALSE(Get(server().Url(c.target), body, 1000, errorText)) << c.target;
        EXPECT_EQ(errorText, c.text) << c.target;
    }
}

// When no number can be read from the status line, the failure is still reported as a status
// failure, with 0 in place of the code, and not as a connection error.
TEST_F(UpdateHttp, UnreadableStatusReadsAsCodeZero) {
    std::string body;
    std::wstring errorText;
    EXPECT_FALSE(Get(server().Url(L"/raw/bad-status"), body, 1000, errorText));
    EXPECT_EQ(errorText, L"サーバーの応答が不正です（HTTP 0）。");
}

TEST_F(UpdateHttp, RefusedConnectionCannotConnect) {
    // The port is one on which nothing listens, so the connection is refused at once and the test
    // need not wait for a timeout.
    const int port = server().FreePort();
    ASSERT_GT(port, 0);
    std::string body;
    std::wstring errorText;
    EXPECT_FALSE(Get(L"http://127.0.0.1:" + std::to_wstring(port) + L"/version.json", body, 1000, errorText));
    EXPECT_EQ(errorText, L"サーバーに接続できませんでした。");
}

TEST_F(UpdateHttp, BodyCutShortIsAnInterruptedDownload) {
    // Wine's WinHttpReadData ends such a body as if it were complete; the announced length tells.
    std::string body;
    std::wstring errorText;
    // The limit of 1000000 keeps the size check out of play, so the short body is the reason for
    // the failure.
    EXPECT_FALSE(Get(server().Url(L"/raw/truncated"), body, 1000000, errorText));
    EXPECT_EQ(errorText, L"ダウンロードが中断されました。");
}

TEST_F(UpdateHttp, OnlyHttpAndHttpsUrlsThatFitTheirBuffers) {
    // The first five cases lack a usable scheme or have the wrong one. The last three are well
    // formed but too long in the host, the path or the query. The long path and query point at the
    // real server, so if they were sent after all, a different text would come back.
    const std::wstring cases[] = {
        L"",
        L"not a url",
        L"127.0.0.1/version.json",
        L"ftp://127.0.0.1/version.json",
        L"file:///C:/version.json",
        L"http://" + std::wstring(300, L'h') + L"/version.json",
        server().Url(L"/" + std::wstring(2100, L'p')),
        server().Url(L"/v.json?" + std::wstring(2100, L'q')),
    };
    for (const auto& url : cases) {
        std::string body;
        std::wstring errorText;
        // Only the first 40 characters are printed, which keeps the 2100-character cases readable.
        // Taking substr from position 0 is also valid for the empty URL.
        EXPECT_FALSE(Get(url, body, 1000, errorText)) << testing::PrintToString(url.substr(0, 40));
        EXPECT_EQ(errorText, L"URL が正しくありません。") << testing::PrintToString(url.substr(0, 40));
    }
}

TEST_F(UpdateHttp, RequestCarriesQueryUserAgentAndNoCache) {
    std::string body;
    std::wstring errorText;
    ASSERT_TRUE(Get(server().Url(L"/echo/version.json?channel=beta&n=2"), body, 65536, errorText));
    // With start position 0, rfind can match only at index 0, so this checks that the echoed
    // request begins with the line. The query has to arrive whole, with its "&" and "=".
    EXPECT_EQ(body.rfind("GET /echo/version.json?channel=beta&n=2 HTTP/1.1\n", 0), 0u) << body;
    // The line breaks on both sides pin the whole header line, so a longer value or a header that
    // merely ends in this name would not match.
    EXPECT_NE(body.find("\nUser-Agent: Sorvin-updater/1.0.0\n"), std::string::npos) << body;
    EXPECT_NE(body.find("\nCache-Control: no-cache\n"), std::string::npos) << body;
}

TEST_F(UpdateHttp, FileTargetGetsEveryChunkAndAFailedWriteIsReported) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"sorvin-http-file-test.bin";
    const std::uint64_t size = 100000;
    {
        // Share mode 0 means nobody else can open the file while this handle lives, so it must be
        // closed before the second block opens the same path.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::wstring errorText = L"(untouched)";
        // The limit equals the body size, so this also covers the exact limit for a file target.
        // The body pointer is null because the bytes go to the handle.
        EXPECT_TRUE(HttpGet(server().Url(L"/bytes/" + std::to_wstring(size)), nullptr, file, size,
                            kManifestTimeLimitMs, errorText));
        EXPECT_EQ(errorText, L"(untouched)");
        LARGE_INTEGER written{};
        GetFileSizeEx(file, &written);
        // The size is read through the still open handle and must equal all 100000 bytes, so a
        // dropped or doubled chunk is caught.
        EXPECT_EQ(static_cast<std::uint64_t>(written.QuadPart), size);
        CloseHandle(file);
    }
    {
        // A handle without write access makes every write fail.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        std::wstring errorText;
        // A body of 1000 bytes is far below the limit of 100000, which leaves the refused write as
        // the only reason to fail.
        EXPECT_FALSE(
            HttpGet(server().Url(L"/bytes/1000"), nullptr, file, size, kManifestTimeLimitMs, errorText));
        EXPECT_EQ(errorText, L"ファイルを書き込めませんでした。");
        CloseHandle(file);
    }
    DeleteFileW(path.c_str());
}

// One transfer to memory or to a file under a time limit; false, with the text and the time it took.
struct TimedResult {
    bool received = false;
    std::wstring errorText;
    ULONGLONG elapsedMs = 0;
};
// The transfer gets either the memory body or the file, never both, so one helper exercises both
// targets under the same time limit.
TimedResult GetWithin(const std::wstring& url, bool toFile, unsigned long limitMs) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"sorvin-http-slow-test.bin";
    const KernelHandle file(toFile ? CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr)
                                   : nullptr);
    std::string body;
    TimedResult result;
    // The clock starts after the file is made, so the time measured is that of HttpGet alone.
    const ULONGLONG start = GetTickCount64();
    result.received = HttpGet(url, toFile ? nullptr : &body, file.get(), 1000000, limitMs, result.errorText);
    result.elapsedMs = GetTickCount64() - start;
    DeleteFileW(path.c_str());
    return result;
}

constexpr unsigned long kShortLimitMs = 3000;
// The limit plus room for a busy machine.
constexpr ULONGLONG kLatestEndMs = kShortLimitMs + 12000;

TEST_F(UpdateHttp, TricklingBodyEndsAsInterruptedWhenItsTimeIsUp) {
    // A byte every half second keeps every single read inside its own timeout: 100 s without a limit.
    ASSERT_FALSE(server().Put(L"/http/trickle", std::string(200, 't'), 200, false, 0.5).empty());
    for (const bool toFile : {false, true}) {
        const TimedResult result = GetWithin(server().Url(L"/http/trickle"), toFile, kShortLimitMs);
        EXPECT_FALSE(result.received) << toFile;
        EXPECT_EQ(result.errorText, L"ダウンロードが中断されました。") << toFile;
        EXPECT_LT(result.elapsedMs, kLatestEndMs) << toFile;
        // The lower bound shows that the limit ended the transfer and not some earlier error. The
        // 100 ms allow for the coarse steps of GetTickCount64, so 2900 ms still passes.
        EXPECT_GE(result.elapsedMs + 100, kShortLimitMs) << toFile;
    }
}

TEST_F(UpdateHttp, ServerThatNeverAnswersEndsAsInterruptedWhenItsTimeIsUp) {
    // Wine's synchronous WinHttpReceiveResponse waited here until the server closed the connection.
    const TimedResult result = GetWithin(server().Url(L"/raw/silent"), false, kShortLimitMs);
    EXPECT_FALSE(result.received);
    EXPECT_EQ(result.errorText, L"ダウンロードが中断されました。");
    EXPECT_LT(result.elapsedMs, kLatestEndMs);
}

TEST_F(UpdateHttp, EndlessHeadersEndWithinTheTimeLimit) {
    // Headers at full speed: WinHTTP's header limit ends them on Windows, the deadline everywhere.
    for (const bool toFile : {false, true}) {
        const TimedResult result = GetWithin(server().Url(L"/raw/endless-headers"), toFile, kShortLimitMs);
        EXPECT_FALSE(result.received) << toFile;
        // Either ending is right, depending on which limit is hit first: status 0 when the headers
        // are refused as too large, the interrupted text when the time runs out.
        EXPECT_TRUE(result.errorText == L"サーバーの応答が不正です（HTTP 0）。" ||
                    result.errorText == L"ダウンロードが中断されました。")
            << testing::PrintToString(result.errorText) << toFile;
        EXPECT_LT(result.elapsedMs, kLatestEndMs) << toFile;
    }
}

TEST_F(UpdateHttp, EndlessHeadersLeaveTheMemoryFlat) {
    if (test_server::RunningUnderWine()) {
        // Seen with Wine 8.0: 1 GiB of headers grew a process to 6 GB, and closing the request, its
        // connection and its session did not stop the reading.
        GTEST_SKIP() << "Wine's WinHTTP limits no response headers and keeps reading them after its handles "
                        "are closed";
    }
    PROCESS_MEMORY_COUNTERS_EX before{};
    // The structure's size tells the API that the extended form is passed. The cast is needed
    // because its parameter is declared as the shorter structure, and only the extended one has
    // PrivateUsage.
    before.cb = sizeof(before);
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&before),
                                     sizeof(before)));
    // The limit of 6000 ms is twice that of the other tests, and the text expected below is only
    // the status one, so here the header limit must end the transfer before the clock does.
    const TimedResult result = GetWithin(server().Url(L"/raw/endless-headers"), false, 6000);
    EXPECT_FALSE(result.received);
    EXPECT_EQ(result.errorText, L"サーバーの応答が不正です（HTTP 0）。");
    PROCESS_MEMORY_COUNTERS_EX after{};
    after.cb = sizeof(after);
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&after),
                                     sizeof(after)));
    // 64 KiB of headers are kept at most; the server sends up to 16 MB.
    EXPECT_LT(after.PrivateUsage, before.PrivateUsage + 8 * 1024 * 1024);
}

TEST(UpdateTimeLimit, TestInstanceMayOnlyShortenTheLimit) {
    const struct {
        bool testInstance;
        const wchar_t* text;
        unsigned long expected;
    } cases[] = {
        {true, L"3000", 3000},   {true, L"1", 1},      {true, L"60000", 60000},
        {true, L"60001", 60000}, {true, L"0", 60000},  {true, L"", 60000},
        {true, L"3s", 60000},    {true, L"-5", 60000}, {true, L"99999999999", 60000},
        {false, L"3000", 60000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseTimeLimit(c.testInstance, c.text, 60000), c.expected) << test_server::Narrow(c.text);
    }
}
} // namespace
