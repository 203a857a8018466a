/*
 * Lets end-to-end tests drive the real program from outside: it starts and ends the process, waits
 * for its windows, sends mouse and keyboard input and reads back window texts, menus and screen
 * pixels. Nearly all waiting goes through WaitUntil, which polls a condition until a deadline, so
 * a test depends on an effect and not on a fixed pause. Process owns a kernel handle, and Sorvin
 * builds on it with the data folder, the environment and the single-instance rule that makes a
 * start wait for an earlier instance to go. Window searches rest on TopLevelWindows, while
 * messages to other processes carry a timeout so that a hung window cannot hang the test.
 */
#include "e2e.h"

#include "draw/Drawing.h"
#include "draw/Handles.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>

namespace e2e {

// Polls on the calling thread and pumps no messages meanwhile. The condition runs at least once,
// even with a zero timeout, and must bear being called repeatedly.
bool WaitUntil(const std::function<bool()>& condition, Duration timeout, Duration interval) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // The last sleep may have run past the deadline, or the thread may have been held up,
            // so the condition gets one more chance before the wait counts as failed.
            return condition();
        }
        std::this_thread::sleep_for(interval);
    }
}

// Keeps windows of the calling thread alive while time passes; a plain sleep would leave their
// messages unanswered. A slow message handler can stretch the call beyond the given time.
void PumpMessagesFor(Duration time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Sleeps until new input arrives or 10 ms have gone, so the loop neither spins nor misses
        // the deadline by much.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Asks again on every round, because Windows may refuse a foreground change. A round takes about
// 30 ms: 20 ms of pumping, which lets this thread's own windows handle their activation, and the
// 10 ms interval.
bool BringToFront(HWND window, Duration timeout) {
    return WaitUntil(
        [&] {
            if (GetForegroundWindow() != window) {
                SetForegroundWindow(window);
            }
            PumpMessagesFor(20ms);
            return GetForegroundWindow() == window;
        },
        timeout, 10ms);
}

// The result has no trailing backslash, so callers add one before a file name.
std::wstring ExeDirectory() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path);
    return text.substr(0, text.find_last_of(L"\\/"));
}

std::wstring SorvinExePath() {
    return ExeDirectory() + L"\\sorvin.exe";
}

// Makes a new folder with a name built from the process id, the tick count and a counter. The
// counter grows on each attempt, so a name that is already taken leads to a different one on the
// next round.
TempDir::TempDir() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    static unsigned counter = 0;
    for (;;) {
        wchar_t name[MAX_PATH] = {};
        // No separator follows the first part, since GetTempPathW returns a path that already ends
        // in a backslash.
        swprintf(name, MAX_PATH, L"%lssorvin-test-%lu-%lu-%u", base, GetCurrentProcessId(), GetTickCount(),
                 ++counter);
        if (CreateDirectoryW(name, nullptr)) {
            path_ = name;
            return;
        }
    }
}

TempDir::~TempDir() {
    RemoveTree(path_);
}

// Works depth first, because RemoveDirectoryW takes only an empty folder. Failures are not
// reported: a file that another process keeps open stays behind, and so do the folders above it.
void RemoveTree(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring full = path + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                // DeleteFileW refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(full.c_str());
            }
        } while (FindNextFileW(find, &data));
        // The search handle keeps the folder in use, so it has to be closed before the folder
        // itself is removed.
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

// Shares reading, writing and deletion, so that looking at a file does not stop the program from
// saving or replacing it at that moment. An empty file gives an empty string, whereas nullopt
// means it could not be opened or read to its end.
std::optional<std::string> ReadFileBytes(const std::wstring& path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    bool ok = true;
    // Two things end the loop: a failed read, which clears ok, and a successful read of 0 bytes,
    // which is the end of the file. Only ok tells them apart afterwards.
    while ((ok = ReadFile(file, buffer, sizeof(buffer), &read, nullptr) != FALSE) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    if (!ok) {
        return std::nullopt;
    }
    return bytes;
}

// Replaces the whole content and shares nothing while writing, so it fails if another handle to
// the file is open without allowing that. True means that every byte was written.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// Lists files and subfolders alike. A missing folder gives the same empty list as an empty one.
std::vector<std::wstring> FileNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0) {
                names.push_back(data.cFileName);
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    // The file system promises no order, so sorting makes lists comparable. The comparison goes by
    // character code, which puts "B" before "a".
    std::sort(names.begin(), names.end());
    return names;
}

// Holds for folders and drive roots too; MappedDrive relies on that when it asks for a root such
// as "R:\".
bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Two stamps taken at different times show whether a file was written in between. If the
// attributes can't be read, the stamp stays as FileStamp initialises it.
FileStamp StampOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    FileStamp stamp;
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        stamp.exists = true;
        // Joins two 32-bit halves into one number; a high half of 1 and a low half of 0 give
        // 4294967296. The cast comes before the shift, as shifting a 32-bit value by 32 is
        // undefined.
        stamp.writeTime = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                          data.ftLastWriteTime.dwLowDateTime;
        stamp.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    return stamp;
}

namespace {
// Escapes quotes and backslashes only, so a"b becomes "a\"b". The text must already be UTF-8 and
// hold no control characters such as line breaks.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\\') {
            out.push_back('\\');
        }
        out.push_back(ch);
    }
    return out + "\"";
}
} // namespace

// Writes the settings file by hand and not through the program's own code, so a test can set the
// starting state before the program runs.
bool WriteSeedSettings(const std::wstring& path, const std::vector<SeedCard>& cards) {
    std::string json = "{\n  \"autoUpdate\": true,\n  \"windows\": [";
    for (size_t i = 0; i < cards.size(); ++i) {
        const SeedCard& c = cards[i];
        // The comma goes in front of each card except the first, which leaves none after the last;
        // JSON would not allow it there.
        json += i == 0 ? "\n" : ",\n";
        json += "    {\"windowTitle\": " + JsonString(c.title) +
                ", \"colorPresetId\": " + JsonString(c.preset) +
                ", \"semiTransparent\": " + (c.semiTransparent ? "true" : "false") +
                ", \"chromePinned\": " + (c.pinned ? "true" : "false") +
                ", \"left\": " + std::to_string(c.left) + ", \"top\": " + std::to_string(c.top) +
                ", \"width\": " + std::to_string(c.width) + ", \"height\": " + std::to_string(c.height) +
                ", \"cardKind\": " + (c.text ? "\"text\"" : "\"shortcut\"") + "}";
    }
    json += "\n  ]\n}\n";
    return WriteFileBytes(path, json);
}

namespace {
// Merges this process's environment with the test's changes into the form CreateProcessW expects:
// each NAME=value ends with a null, and one more null ends the block. An entry of the set with an
// empty value removes that variable from the child's environment.
std::wstring BuildEnvironmentBlock(const Environment& environment) {
    std::vector<std::wstring> entries;
    LPWCH current = GetEnvironmentStringsW();
    // The system's block has the same form, so stepping over a string and its null reaches the
    // next one, and an empty string marks the end.
    for (LPWCH p = current; *p != 0; p += wcslen(p) + 1) {
        std::wstring entry(p);
        bool overridden = false;
        for (const auto& [name, value] : environment.set) {
            // The "=" must stand right after the name, otherwise an override of PATH would also
            // drop PATHEXT. The length check comes first to keep the index within the entry. Case
            // is ignored, as Windows does with variable names.
            if (entry.size() > name.size() && entry[name.size()] == L'=' &&
                _wcsnicmp(entry.c_str(), name.c_str(), name.size()) == 0) {
                overridden = true;
            }
        }
        if (!overridden) {
            entries.push_back(entry);
        }
    }
    FreeEnvironmentStringsW(current);
    for (const auto& [name, value] : environment.set) {
        if (!value.empty()) {
            entries.push_back(name + L"=" + value);
        }
    }
    std::wstring block;
    for (const auto& entry : entries) {
        block += entry;
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}
} // namespace

// Gives up the handle only; a process that still runs goes on running.
Process::~Process() {
    if (process_ != nullptr) {
        CloseHandle(process_);
    }
}

// The source loses its handle, so exactly one object closes it.
Process::Process(Process&& other) noexcept : process_(other.process_), id_(other.id_) {
    other.process_ = nullptr;
    other.id_ = 0;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The target may already track a process, and its handle would leak if it were simply
        // overwritten.
        if (process_ != nullptr) {
            CloseHandle(process_);
        }
        process_ = other.process_;
        id_ = other.id_;
        other.process_ = nullptr;
        other.id_ = 0;
    }
    return *this;
}

// Starts the executable with the merged environment and tracks it from then on. Arguments are
// appended as they are, so the caller quotes those that contain spaces. On failure the object
// keeps whatever process it tracked before.
bool Process::Start(const std::wstring& exe, const std::wstring& arguments, const Environment& environment,
                    const std::wstring& workingDirectory) {
    // The quotes keep a path with spaces together as the child's first argument. The string is a
    // local copy because CreateProcessW needs a command line it may write to.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) {
        commandLine += L" " + arguments;
    }
    std::wstring block = BuildEnvironmentBlock(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // Handed down to the process and closed here once it is started.
    KernelHandle errorFile;
    if (!errorOutput_.empty()) {
        // TRUE makes the handle inheritable; without it the child would receive a handle value
        // that means nothing in its own process.
        SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
        errorFile.reset(CreateFileW(errorOutput_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!errorFile) {
            return false;
        }
        // The flag replaces all three standard handles at once, so input and output are passed on
        // explicitly along with the error file.
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = errorFile.get();
    }
    PROCESS_INFORMATION info{};
    const auto create = [&] {
        // Handle inheritance is switched on only when there is an error file to hand down, which
        // keeps this process's other inheritable handles out of the child in the usual case.
        return CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, errorFile ? TRUE : FALSE,
                              CREATE_UNICODE_ENVIRONMENT, block.data(),
                              workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup,
                              &info) != FALSE;
    };
    if (!create()) {
        // Wine on a loaded machine now and then fails to start a process before any of its code runs
        // (ERROR_INTERNAL_ERROR); that says nothing of the program, so it is started once more, openly.
        if (GetLastError() != ERROR_INTERNAL_ERROR) {
            return false;
        }
        std::fprintf(stderr,
                     "e2e: %ls did not start (error 1359, Wine failed to create the process); starting it "
                     "once more\n",
                     exe.c_str());
        if (!create()) {
            return false;
        }
    }
    CloseHandle(info.hThread);
    // The earlier handle is released only now that the new process exists.
    if (process_ != nullptr) {
        CloseHandle(process_);
    }
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    return true;
}

// An object that tracks no process counts as ended. The timeout's count is passed on as
// milliseconds.
bool Process::WaitForExit(Duration timeout) {
    return process_ == nullptr ||
           WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

bool Process::Running() const {
    // A wait of zero returns at once, and a timeout means the process has not been signalled as
    // ended.
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

// Gives STILL_ACTIVE both for a process that runs and when none was started, so the code means
// something only after the process has ended.
DWORD Process::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    if (process_ != nullptr) {
        GetExitCodeProcess(process_, &code);
    }
    return code;
}

void Process::Kill() {
    if (Running()) {
        TerminateProcess(process_, 1);
        // TerminateProcess returns before the process is gone. Waiting up to 10 seconds lets its
        // handles, the single-instance mutex among them, be released before the next test starts.
        WaitForSingleObject(process_, 10000);
    }
}

Sorvin::Sorvin(std::wstring dataDir, Environment extra)
    : dataDir_(std::move(dataDir)), environment_(std::move(extra)) {
    // Reads the member and not the parameter, which the initialiser list has already moved from.
    environment_.set.emplace_back(L"SORVIN_DATA_DIR", dataDir_);
}

// Asks the program to leave in its normal way first and kills it only if it has not gone, so no
// instance is left to block the next test.
Sorvin::~Sorvin() {
    if (process_.Running()) {
        if (!Exit(15s)) {
            process_.Kill();
        }
    }
}

namespace {
long long MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

// Calls `visit` with every process this machine runs; false when the list could not be read.
template <typename Visit> bool ForEachProcess(Visit visit) {
    const KernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return false;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        visit(entry);
    }
    return true;
}

// The ids of every sorvin.exe process this machine runs, for the story of a failed start.
std::string SorvinProcessesText() {
    std::string text;
    const bool listed = ForEachProcess([&text](const PROCESSENTRY32W& entry) {
        if (_wcsicmp(entry.szExeFile, L"sorvin.exe") == 0) {
            text += text.empty() ? "" : ", ";
            text += std::to_string(entry.th32ProcessID);
        }
    });
    if (!listed) {
        // Said apart from an empty list, so a failed query is not taken for proof that nothing
        // runs.
        return "the process list could not be read";
    }
    return text.empty() ? "no sorvin.exe runs" : "sorvin.exe processes running: " + text;
}

std::string Utf8(const std::wstring& text) {
    // One UTF-16 unit needs at most 3 bytes in UTF-8, and a surrogate pair takes 4 for its 2
    // units, so this room suffices and one conversion call is enough. A single "é" gets 3 bytes,
    // uses 2 and is cut to 2.
    std::string narrow(text.size() * 3, '\0');
    narrow.resize(static_cast<size_t>(
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                            static_cast<int>(narrow.size()), nullptr, nullptr)));
    return narrow;
}

// Every process of the Wine session by name and id: a start that hangs before its first window may be
// waiting on something another one holds.
std::string SessionProcessesText() {
    std::string text;
    const bool listed = ForEachProcess([&text](const PROCESSENTRY32W& entry) {
        text += text.empty() ? "" : ", ";
        text += Utf8(entry.szExeFile) + " " + std::to_string(entry.th32ProcessID);
    });
    return listed ? text : "the process list could not be read";
}

// The classes of a process's top-level windows, the hidden ones marked, to tell a start that hangs from
// one that shows something else.
std::string WindowClassesText(DWORD processId) {
    std::string text;
    for (HWND window : TopLevelWindows(processId, nullptr, false)) {
        text += (text.empty() ? "" : ", ") + Utf8(ClassNameOf(window)) +
                (IsWindowVisible(window) ? "" : " (hidden)");
    }
    return text.empty() ? "no top-level window" : "its top-level windows: " + text;
}
} // namespace

bool TestInstanceHoldsTheMutex() {
    // The named mutex exists exactly while some process keeps a handle to it.
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\SorvinSingleInstanceMutex_test");
    if (mutex == nullptr) {
        // Only "not found" proves the mutex absent. Other errors, such as denied access, count as
        // held.
        return GetLastError() != ERROR_FILE_NOT_FOUND;
    }
    // This handle would itself keep the mutex alive, so it is closed at once.
    CloseHandle(mutex);
    return true;
}

bool WaitForNoTestInstance(Duration timeout) {
    return WaitUntil([] { return !TestInstanceHoldsTheMutex(); }, timeout, 20ms);
}

// Runs in stages: wait until no other instance holds the mutex, park the pointer, start the
// process, wait for at least the given number of cards, then for the tray icon. With zero cards it
// succeeds as soon as the process is seen running. The timeout applies to the wait for the mutex
// and to the wait for the cards separately, and a failure says which stage was not passed and what
// was running.
testing::AssertionResult Sorvin::Start(const std::wstring& arguments, size_t cards, Duration timeout) {
    const auto waitBegan = std::chrono::steady_clock::now();
    if (!WaitForNoTestInstance(timeout)) {
        return testing::AssertionFailure()
               << "an earlier test instance still held the single-instance mutex after "
               << MillisecondsSince(waitBegan) << " ms, so this start would only hand over to it ("
               << SorvinProcessesText() << ")";
    }
    // The pointer an earlier test left where this instance's cards come up would hover them at once (a
    // lit button, its tooltip made) while the start waits for the tray icon: it waits in a corner.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 4, GetSystemMetrics(SM_CYSCREEN) - 4);
    const auto started = std::chrono::steady_clock::now();
    if (!process_.Start(SorvinExePath(), arguments, environment_)) {
        return testing::AssertionFailure()
               << "sorvin.exe could not be started (error " << GetLastError() << ")";
    }
    // Kept outside the condition so that the failure texts can tell how many cards the last look
    // found.
    size_t shown = 0;
    WaitUntil(
        [&] {
            shown = Cards().size();
            // A process that has ended will show no more cards, so the wait stops early and does
            // not use up the timeout.
            return !process_.Running() || shown >= cards;
        },
        timeout);
    if (process_.Running() && shown >= cards) {
        // The start ends after the cards' first paint with the tray icon and the rest that waits for
        // it: tests see the program as a user does, and no window of the shell comes up under them. A
        // start that shows no card may stand in a message box before it gets that far, and an icon the
        // shell did not take is for the tray tests to find.
        if (cards > 0) {
            const HWND app = AppWindow();
            // The outcome is ignored on purpose: a missing icon costs up to 5 seconds here but
            // does not fail the start.
            WaitUntil([&] { return !process_.Running() || (app != nullptr && TrayIconExists(app, 1)); }, 5s);
        }
        // Checked again because the process may have ended during the wait for the icon; the start
        // is then reported as ended further down.
        if (process_.Running()) {
            return testing::AssertionSuccess();
        }
    }
    if (process_.Running()) {
        return testing::AssertionFailure()
               << "sorvin.exe (process " << process_.Id() << ") runs but showed " << shown << " of " << cards
               << " card windows within " << MillisecondsSince(started) << " ms ("
               << WindowClassesText(process_.Id()) << "; the session's processes: " << SessionProcessesText()
               << ")";
    }
    // Met at the end: an instance that holds the mutex now most likely held it at the start too.
    const bool metInstance = TestInstanceHoldsTheMutex();
    return testing::AssertionFailure()
           << "sorvin.exe (process " << process_.Id() << ") ended with exit code " << process_.ExitCode()
           << " after " << MillisecondsSince(started) << " ms, having shown " << shown << " of " << cards
           << " card windows; "
           << (metInstance ? "another test instance holds the single-instance mutex, so this start was a "
                             "second instance"
                           : "no other test instance holds the single-instance mutex")
           << " (" << SorvinProcessesText() << ")";
}

// Starts another process with the same data folder and environment while the first may be running,
// and returns its exit code. It gives -1 if the process can't be started or doesn't end in time,
// in which case it is killed so that it cannot linger.
int Sorvin::RunSecond(const std::wstring& arguments, Duration timeout) {
    Process second;
    if (!second.Start(SorvinExePath(), arguments, environment_)) {
        return -1;
    }
    if (!second.WaitForExit(timeout)) {
        second.Kill();
        return -1;
    }
    return static_cast<int>(second.ExitCode());
}

bool Sorvin::Exit(Duration timeout) {
    if (!process_.Running()) {
        return true;
    }
    // The result of the second process is not looked at, since what counts is that the first one
    // ends. Each of the two waits gets the full timeout, so the call can take up to twice as long.
    RunSecond(L"--exit-app", timeout);
    return process_.WaitForExit(timeout);
}

std::vector<HWND> Sorvin::Windows(const wchar_t* className, bool visibleOnly) const {
    return TopLevelWindows(process_.Id(), className, visibleOnly);
}

HWND Sorvin::AppWindow() const {
    // Searches hidden windows too, so it finds the window whether or not it is shown. Null when
    // the process has none yet.
    const auto windows = Windows(L"SorvinAppWindow", false);
    return windows.empty() ? nullptr : windows.front();
}

namespace {
bool RunsUnderWine() {
    // Wine's ntdll exports this function and the one in Windows does not.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Empty when the function is not exported, as on Windows, or when the path can't be converted.
std::wstring UnixPathOf(const std::wstring& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) {
        return {};
    }
    char* unix = convert(path.c_str());
    if (unix == nullptr) {
        return {};
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, unix, -1, nullptr, 0);
    // With a length of -1 the size includes the terminating null, which the string keeps on its
    // own: for "/tmp" the call gives 5 and the string gets 4 characters. The second call then
    // writes its null over the string's own.
    std::wstring out(static_cast<size_t>(size > 0 ? size - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, unix, -1, out.data(), size);
    // Wine allocates the converted name on the process heap and leaves freeing it to the caller.
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

// Wine starts Unix programs through CreateProcess as well (the program as a Z: path), but hands
// back no process handle: callers wait for the program's effect instead.
bool StartUnix(const std::wstring& program, const std::wstring& arguments) {
    Process process;
    return process.Start(program, arguments, Environment{});
}
} // namespace

// Maps a folder to the first free letter from R to Y, through a link in the Wine prefix or through
// DefineDosDeviceW on Windows. Every early return leaves name_ empty, which marks that there is no
// usable drive.
MappedDrive::MappedDrive(const std::wstring& folder) {
    // A letter whose link points nowhere (left by an aborted run) counts as free and is replaced.
    const DWORD used = GetLogicalDrives();
    wchar_t letter = L'R';
    // GetLogicalDrives sets bit 0 for A, so R is bit 17. If R and S are taken, the loop stops at
    // T.
    while (letter <= L'Y' && (used & (1u << (letter - L'A'))) != 0) {
        ++letter;
    }
    if (letter > L'Y') {
        return;
    }
    const std::wstring name{letter, L':'};
    if (RunsUnderWine()) {
        wchar_t prefix[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, MAX_PATH);
        const std::wstring target = UnixPathOf(folder);
        if (length == 0 || length >= MAX_PATH || target.empty()) {
            return;
        }
        // The link's name needs a small letter: adding 32 turns "R" (82) into "r" (114).
        std::wstring link = std::wstring(prefix) + L"/dosdevices/" + static_cast<wchar_t>(letter + 32) + L":";
        // With -n, ln replaces an existing link to a folder; without it the new link would be made
        // inside the folder the old one points to.
        if (!StartUnix(L"Z:\\bin\\ln", L"-sfn \"" + target + L"\" \"" + link + L"\"")) {
            return;
        }
        // Noted before the wait, so the destructor removes the link even if the drive never shows
        // up.
        wineLink_ = link;
        if (!WaitUntil([&] { return FileExists(name + L"\\"); })) {
            return;
        }
    } else if (!DefineDosDeviceW(0, name.c_str(), folder.c_str())) {
        return;
    }
    name_ = name;
}

MappedDrive::~MappedDrive() {
    if (!wineLink_.empty()) {
        if (StartUnix(L"Z:\\bin\\rm", L"-f \"" + wineLink_ + L"\"") && !name_.empty()) {
            // The program that removes the link runs on its own, so the wait makes sure the letter
            // is gone before another mapping looks for a free one. It is skipped if the drive
            // never became usable.
            WaitUntil([&] { return !FileExists(name_ + L"\\"); });
        }
    } else if (!name_.empty()) {
        DefineDosDeviceW(DDD_REMOVE_DEFINITION, name_.c_str(), nullptr);
    }
}

// Collects the windows of one process; a null class name accepts every class. The list is a
// snapshot, and a window in it may be gone by the time the caller uses it.
std::vector<HWND> TopLevelWindows(DWORD processId, const wchar_t* className, bool visibleOnly) {
    struct Query {
        DWORD processId;
        const wchar_t* className;
        bool visibleOnly;
        std::vector<HWND> found;
    } query{processId, className, visibleOnly, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* q = reinterpret_cast<Query*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != q->processId) {
                // Windows that don't match also return TRUE, since FALSE would end the
                // enumeration.
                return TRUE;
            }
            if (q->visibleOnly && !IsWindowVisible(window)) {
                return TRUE;
            }
            if (q->className == nullptr || ClassNameOf(window) == q->className) {
                q->found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&query));
    return query.found;
}

std::wstring WindowText(HWND window) {
    wchar_t buffer[1024] = {};
    DWORD_PTR result = 0;
    // Sends WM_GETTEXT itself, because GetWindowTextW does not fetch the text of a control in
    // another process. At most 1023 characters come back, and a window that doesn't answer within
    // 5 seconds gives an empty text.
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                             5000, &result)) {
        return {};
    }
    return buffer;
}

bool IsAboveInZOrder(HWND upper, HWND lower) {
    // Walks upward from the lower window. A window is not above itself, and windows with different
    // parents never meet on this walk.
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w != nullptr; w = GetWindow(w, GW_HWNDPREV)) {
        if (w == upper) {
            return true;
        }
    }
    return false;
}

std::wstring ClassNameOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

RECT WindowRectOf(HWND window) {
    // Stays all zeros if the window no longer exists.
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// Keeps "no answer" (nullopt) apart from an answer of 0, which is a valid result for many
// messages.
std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, timeoutMs, &result)) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(result);
}

COLORREF ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return color;
}

// Copies a part of the screen into memory, so that many pixels can be examined from one moment;
// asking with ScreenPixel for each would be slow and could mix two states. Empty pixels mean an
// empty area or a failed copy.
ScreenImage CaptureScreen(const RECT& area) {
    ScreenImage image;
    image.area = area;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) {
        return image;
    }
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = Dib32Info(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY)) {
            // GDI may queue drawing calls, so the copy has to be completed before the bitmap's
            // memory is read directly.
            GdiFlush();
            const auto* p = static_cast<const DWORD*>(bits);
            image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
            for (size_t i = 0; i < image.pixels.size(); ++i) {
                // B, G, R from the low byte up; COLORREF holds R in the low byte.
                image.pixels[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
            }
        }
        // A bitmap can't be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, old);
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

std::wstring ScreenshotPath(const std::wstring& name) {
    wchar_t dir[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"SORVIN_SCREENSHOT_DIR", dir, MAX_PATH);
    // A length of 0 means the variable is unset or empty, and one of MAX_PATH or more means it did
    // not fit; both fall back to the folder of the test executable.
    return (length > 0 && length < MAX_PATH ? std::wstring(dir) : ExeDirectory()) + L"\\" + name;
}

// Writes a 24-bit BMP file; a null area takes the whole primary screen. The bitmap in memory
// already has the row order and padding of the file, so its bytes are appended unchanged.
bool SaveScreenshot(const std::wstring& path, const RECT* area) {
    RECT rect =
        area != nullptr ? *area : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as BMP files store it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    // Each row is padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16, while
    // a width of 4 needs 12 and stays at 12.
    const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) & ~3u);
    const DWORD imageSize = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    // A 24-bit image has no colour table, so the pixels start right after the two headers, at 14 +
    // 40 = 54 bytes.
    header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    header.bfSize = header.bfOffBits + imageSize;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
    info.bmiHeader.biSizeImage = imageSize;
    bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(BITMAPINFOHEADER));
    bytes.append(static_cast<const char*>(bits), imageSize);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return WriteFileBytes(path, bytes);
}

namespace {
// Every event carries its position, so a button press lands on the given point wherever the
// pointer was before.
void SendMouse(int x, int y, DWORD flags) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute positions run from 0 to 65535 across the primary screen. On one 1920 pixels wide, x
    // = 1919 gives 65535 and x = 960 gives 32785.
    input.mi.dx = MulDiv(x, 65535, width - 1);
    input.mi.dy = MulDiv(y, 65535, height - 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
}

void SendKey(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof(input));
}
} // namespace

void MouseMoveTo(int x, int y) {
    SendMouse(x, y, 0);
}
// Repeats the movement until the condition holds, for effects such as hovering that a single mouse
// message may fail to bring about.
bool MoveMouseUntil(int x, int y, const std::function<bool()>& condition, Duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (int attempt = 0;; ++attempt) {
        // Alternates between x and x + 1, so each attempt really moves the pointer; sending it to
        // where it already is need not produce a mouse message. The target must therefore be at
        // least two pixels wide.
        MouseMoveTo(x + (attempt % 2), y);
        const auto now = std::chrono::steady_clock::now();
        if (WaitUntil(condition,
                      std::min<Duration>(500ms, std::chrono::duration_cast<Duration>(deadline - now)))) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
    }
}

void MouseDown(int x, int y, bool right) {
    SendMouse(x, y, right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
}
void MouseUp(int x, int y, bool right) {
    SendMouse(x, y, right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
}

void MouseClick(int x, int y, bool right) {
    MouseMoveTo(x, y);
    MouseDown(x, y, right);
    MouseUp(x, y, right);
}

// There is no pause between the clicks, as Windows makes a double-click only of two that come
// close together in time and place.
void MouseDoubleClick(int x, int y) {
    MouseClick(x, y);
    MouseClick(x, y);
}

// Modifiers go down before the key and come up after it in reverse order, so none stays pressed
// for the next input. The input goes to whichever window has the focus, so the target must be in
// front first.
void KeyPress(WORD virtualKey, bool ctrl, bool shift, bool alt) {
    if (ctrl) {
        SendKey(VK_CONTROL, false);
    }
    if (shift) {
        SendKey(VK_SHIFT, false);
    }
    if (alt) {
        SendKey(VK_MENU, false);
    }
    SendKey(virtualKey, false);
    SendKey(virtualKey, true);
    if (alt) {
        SendKey(VK_MENU, true);
    }
    if (shift) {
        SendKey(VK_SHIFT, true);
    }
    if (ctrl) {
        SendKey(VK_CONTROL, true);
    }
}

void TypeText(const std::wstring& text) {
    for (wchar_t ch : text) {
        INPUT inputs[2] = {};
        inputs[0].type = INPUT_KEYBOARD;
        inputs[0].ki.wScan = ch;
        // Sends the character itself and not a key, so the result does not depend on the keyboard
        // layout. A character outside the basic plane goes out as its two surrogates, one after
        // the other.
        inputs[0].ki.dwFlags = KEYEVENTF_UNICODE;
        inputs[1] = inputs[0];
        inputs[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, inputs, sizeof(INPUT));
    }
}

std::vector<HWND> MenusOf(DWORD processId) {
    // "#32768" is the system's class for popup menu windows.
    return TopLevelWindows(processId, L"#32768", true);
}

HWND WaitForMenu(DWORD processId, Duration timeout) {
    HWND menu = nullptr;
    WaitUntil(
        [&] {
            const auto menus = MenusOf(processId);
            menu = menus.empty() ? nullptr : menus.front();
            return menu != nullptr;
        },
        timeout);
    return menu;
}

// The point is in screen coordinates, as WM_NCHITTEST expects. -1 is returned when the window does
// not answer.
LRESULT NcHitTestAt(HWND window, int x, int y) {
    const auto answer = Send(window, WM_NCHITTEST, 0, MAKELPARAM(x, y));
    return answer.has_value() ? *answer : -1;
}

std::vector<HWND> DialogsOf(DWORD processId) {
    // "#32770" is the system's class for dialogs, message boxes included.
    return TopLevelWindows(processId, L"#32770", true);
}

// Joins the texts of the dialog's direct static children, one per line.
std::wstring DialogStaticText(HWND dialog) {
    std::wstring text;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (_wcsicmp(ClassNameOf(child).c_str(), L"Static") == 0) {
            const std::wstring part = WindowText(child);
            // The icon of a message box is a static control as well; skipping empty texts keeps it
            // from adding a blank line.
            if (!part.empty()) {
                if (!text.empty()) {
                    text += L"\n";
                }
                text += part;
            }
        }
    }
    return text;
}

namespace {
// The first of the windows that `candidates` yields (asked again until the deadline) that `matches`.
template <typename Candidates, typename Matches>
HWND WaitForFirst(Candidates candidates, Matches matches, Duration timeout) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            // The windows are listed afresh on each round, so one that opens late, or gets its
            // text only after it is shown, is still found.
            for (HWND window : candidates()) {
                if (matches(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}
} // namespace

HWND WaitForWindow(DWORD processId, const wchar_t* className, const std::wstring& text, Duration timeout) {
    return WaitForFirst([&] { return TopLevelWindows(processId, className, true); },
                        [&](HWND window) { return WindowText(window) == text; }, timeout);
}

HWND WaitForMessageBox(DWORD processId, const std::wstring& text, Duration timeout) {
    return WaitForFirst([&] { return DialogsOf(processId); },
                        [&](HWND dialog) { return DialogStaticText(dialog) == text; }, timeout);
}

HWND WaitForMessageBoxStartingWith(DWORD processId, const std::wstring& prefix, Duration timeout) {
    return WaitForFirst([&] { return DialogsOf(processId); },
                        [&](HWND dialog) {
                            // The text is fetched once and then compared; an empty prefix accepts
                            // any dialog.
                            const std::wstring text = DialogStaticText(dialog);
                            return text.size() >= prefix.size() &&
                                   text.compare(0, prefix.size(), prefix) == 0;
                        },
                        timeout);
}

// Finds a menu's rows from its picture alone. Scan lines that hold something other than the
// background form a band, and a band of at least 4 lines becomes a row with its centre in screen
// coordinates; thinner ones, such as separator lines, are dropped.
std::vector<MenuRow> MenuRows(HWND menu) {
    RECT rect = WindowRectOf(menu);
    InflateRect(&rect, -3, -3); // inside the frame
    const ScreenImage image = CaptureScreen(rect);
    std::vector<MenuRow> rows;
    if (image.pixels.empty()) {
        return rows;
    }
    // The top left pixel inside the frame serves as the background colour, so it must not be
    // covered by any drawing.
    const COLORREF background = image.pixels.front();
    int bandStart = -1;
    bool bandDark = false;
    // Ends the current band at the line y, which no longer belongs to it, and does nothing if none
    // is open. With the area's top at 100, a band from 5 up to 17 is 12 lines high and has its
    // centre at 100 + (5 + 17) / 2 = 111.
    const auto closeBand = [&](int y) {
        if (bandStart >= 0 && y - bandStart >= 4) {
            rows.push_back(
                MenuRow{POINT{(rect.left + rect.right) / 2, rect.top + (bandStart + y) / 2}, bandDark});
        }
        bandStart = -1;
        bandDark = false;
    };
    for (int y = rect.top; y < rect.bottom; ++y) {
        bool marked = false;
        for (int x = rect.left; x < rect.right; ++x) {
            const COLORREF c = image.At(x, y);
            if (c == background) {
                continue;
            }
            marked = true;
            // One pixel with all three channels below 64 marks the whole band as dark, which tells
            // rows with dark text from those drawn only in paler colours. For this the scan goes
            // on to the end of the line after the first marked pixel.
            if (GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64) {
                bandDark = true;
            }
        }
        if (!marked) {
            closeBand(y - rect.top);
        } else if (bandStart < 0) {
            bandStart = y - rect.top;
        }
    }
    // A band that reaches the last line meets no blank line after it, so it is closed here.
    closeBand(rect.bottom - rect.top);
    return rows;
}

std::vector<std::wstring> ListBoxTexts(HWND list) {
    std::vector<std::wstring> texts;
    const auto count = Send(list, LB_GETCOUNT);
    // The loop does not run if the list gave no answer or reported an error, which is a negative
    // count.
    for (LRESULT i = 0; count && i < *count; ++i) {
        const auto length = Send(list, LB_GETTEXTLEN, static_cast<WPARAM>(i));
        if (!length || *length < 0) {
            // Returns the texts read so far if an item can't be read, for example because the list
            // shrank in the meantime.
            break;
        }
        // The control writes a terminating null too, hence the extra character; the text is then
        // cut to the number actually copied.
        std::wstring text(static_cast<size_t>(*length) + 1, L'\0');
        const auto copied =
            Send(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(copied && *copied >= 0 ? static_cast<size_t>(*copied) : 0);
        texts.push_back(text);
    }
    return texts;
}

int ListBoxSelection(HWND list) {
    const auto selection = Send(list, LB_GETCURSEL);
    // A list without a selection answers LB_ERR, which is -1 as well, so no selection and no
    // answer look the same to the caller.
    return selection ? static_cast<int>(*selection) : -1;
}

bool TrayIconExists(HWND owner, UINT id) {
    // A modification that changes nothing succeeds exactly when the shell knows the icon.
    NOTIFYICONDATAW data{};
    // uFlags stays 0, so no field of the icon is marked for change.
    data.cbSize = sizeof(data);
    data.hWnd = owner;
    data.uID = id;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Reads the entries from the menu itself and not from the screen, which gives ids, texts and
// states. Nullopt means that the window gave no menu handle or the handle was not valid, in
// contrast to a menu with no entries.
std::optional<std::vector<MenuEntry>> PopupMenuEntries(HWND menuWindow) {
    constexpr UINT kGetMenuHandle = 0x01E1; // MN_GETHMENU
    const auto handle = Send(menuWindow, kGetMenuHandle);
    if (!handle || *handle == 0) {
        return std::nullopt;
    }
    HMENU menu = reinterpret_cast<HMENU>(*handle);
    const int count = GetMenuItemCount(menu);
    if (count < 0) {
        return std::nullopt;
    }
    std::vector<MenuEntry> entries;
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        // A separator shows up as an entry with an empty text, and an entry that opens a submenu
        // has the id -1, as GetMenuItemID returns it.
        entries.push_back(
            {GetMenuItemID(menu, i), text, GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION)});
    }
    return entries;
}

} // namespace e2e
