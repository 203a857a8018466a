#pragma once
// The tests' own HTTP server on loopback (server.py), started as a separate process and driven over
// HTTP: stored bodies, generated bodies, odd responses, a request log and the Python signature check.
#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_server {

struct Response {
    DWORD status = 0;
    std::string body;
};

bool RunningUnderWine();

// A plain GET/PUT/POST of the tests themselves, apart from the code under test.
std::optional<Response> Request(const std::wstring& verb, int port, const std::wstring& target,
                                const std::string& body = std::string(), const std::wstring& headers = L"");

// The string, number or boolean value of the first "name" in a flat JSON answer, as text.
std::string JsonField(const std::string& json, const std::string& name);

class TestServer {
  public:
    TestServer() = default;
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Starts server.py and waits until it listens; false when it did not come up in time.
    bool Start();
    // Ends the server and waits until its port refuses connections.
    void Stop();
    int port() const { return port_; }
    // http://127.0.0.1:<port><target>
    std::wstring Url(const std::wstring& target) const;

    // Stores a body for GET; returns its SHA-256 (hex) or empty on failure. `hold` keeps every GET waiting
    // without headers until Release; a `trickle` of s seconds sends the body one byte per s seconds.
    std::string Put(const std::wstring& path, const std::string& body, int status = 200, bool hold = false,
                    double trickle = 0);
    bool Release(const std::wstring& path);
    // Has the server process write `bytes` over the file in place; false when it could not open it (the
    // server runs as a Unix process under Wine, which no Windows sharing rule stops).
    bool Overwrite(const std::wstring& file, const std::string& bytes);
    // File steps done by the server process, as a process that no Windows sharing rule stops: each step is
    // {"rename", from, to} (over an existing file too), {"mkdir", folder} or {"copy", from, to}. True when
    // every step was done.
    bool UnixFileSteps(const std::vector<std::vector<std::wstring>>& steps);
    // The file's permission bits as the server sees them ("600"), empty when it cannot tell.
    std::string UnixMode(const std::wstring& file);
    // [method, target] of every request since the last clear.
    std::vector<std::pair<std::string, std::string>> Log(bool clear = false);
    // GET requests of exactly that target since the last clear.
    size_t CountRequests(const std::string& target);
    int FreePort();
    std::string PatternDigest(unsigned long long bytes);

    // Independent signing and verification with Python's cryptography and the test key.
    std::string PythonSign(const std::string& tag, const std::string& version, const std::string& sha256);
    bool PythonVerify(const std::string& tag, const std::string& manifest,
                      const std::string& publicKeyHex = "");

  private:
    int port_ = 0;
};

// One server for the whole test program, started on first use and ended after the last test;
// nullptr when it cannot start.
TestServer* SharedServer();

// The test key pair of tests/update: the private value d and the public X||Y, as hex.
struct TestKey {
    std::string d;
    std::string xy;
};
std::optional<TestKey> ReadTestKey();
std::wstring TestKeyPath();

// ASCII text between the two string types (URLs and paths the tests choose).
std::string Narrow(const std::wstring& ascii);
std::wstring Widen(const std::string& ascii);

// A JSON string literal of the text (quotes included).
std::string Quoted(const std::string& text);

} // namespace test_server
