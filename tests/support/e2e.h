#pragma once
// Helpers for end-to-end tests: start the real sorvin.exe as a test instance in a fresh
// data folder, wait for its windows with deadlines, probe and drive it from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// Polls until the condition holds or the deadline passes; true when it held.
bool WaitUntil(const std::function<bool()>& condition, Duration timeout = 10s, Duration interval = 10ms);

// Pumps this thread's messages while waiting (for tests that own windows).
void PumpMessagesFor(Duration time);

// Makes a window the foreground window, asking again while pumping this thread's messages:
// a single SetForegroundWindow is refused now and then while another process is still
// finishing its own activation. True once the window is in front.
bool BringToFront(HWND window, Duration timeout = 10s);

std::wstring ExeDirectory();
std::wstring SorvinExePath();

// A fresh, empty folder under the temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }

  private:
    std::wstring path_;
};

void RemoveTree(const std::wstring& path);
std::optional<std::string> ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
// The names in a folder, sorted; "." and ".." left out.
std::vector<std::wstring> FileNames(const std::wstring& folder);
// Last-write time and size, to notice each rewrite of a file.
struct FileStamp {
    ULONGLONG writeTime = 0;
    ULONGLONG size = 0;
    bool exists = false;
    bool operator==(const FileStamp& other) const {
        return writeTime == other.writeTime && size == other.size && exists == other.exists;
    }
};
FileStamp StampOf(const std::wstring& path);

struct Environment {
    std::vector<std::pair<std::wstring, std::wstring>> set; // name, value ("" value removes)
};

// A card for a settings file written before the program starts; the reader fills in the rest.
struct SeedCard {
    std::string title = "New card"; // UTF-8
    std::string preset = "sorvin";
    int left = 100;
    int top = 100;
    int width = 400;
    int height = 300;
    bool semiTransparent = false;
    bool text = false; // a text memo card instead of a shortcut card
    bool pinned = false;
};
// Writes a settings.json holding these cards, in this order.
bool WriteSeedSettings(const std::wstring& path, const std::vector<SeedCard>& cards);

// One started process of any program.
class Process {
  public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Start(const std::wstring& exe, const std::wstring& arguments, const Environment& environment,
               const std::wstring& workingDirectory = L"");
    // The standard error of the next start goes to this file (made anew), so a test can tell what ended
    // a process that died: Wine's own libraries print their assertions there before they abort.
    void SendErrorOutputTo(std::wstring path) { errorOutput_ = std::move(path); }
    bool WaitForExit(Duration timeout);
    bool Running() const;
    DWORD ExitCode() const;
    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_; }
    void Kill();

  private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
    std::wstring errorOutput_;
};

// Test instances share one set of kernel object names, so an earlier test's instance that has not
// fully ended turns the next start into a second instance. True while any test instance holds its
// single-instance mutex.
bool TestInstanceHoldsTheMutex();
// Waits until no test instance holds the mutex; true when none did before the deadline.
bool WaitForNoTestInstance(Duration timeout = 20s);

// A test instance of sorvin.exe on its own data folder. Ends the instance on destruction
// (through a second start with "--exit-app", then by force).
class Sorvin {
  public:
    explicit Sorvin(std::wstring dataDir, Environment extra = {});
    ~Sorvin();
    Sorvin(const Sorvin&) = delete;
    Sorvin& operator=(const Sorvin&) = delete;

    // Waits (up to the timeout) until no earlier test instance holds the mutex, starts the first
    // instance and waits (up to the timeout again) until it shows at least `cards` card windows.
    // A failure says why: an earlier instance that did not end, the exit code, what ran meanwhile.
    testing::AssertionResult Start(const std::wstring& arguments = L"", size_t cards = 1,
                                   Duration timeout = 20s);
    // Runs a second start with the argument and waits for it to end; its exit code or -1.
    int RunSecond(const std::wstring& arguments, Duration timeout = 20s);
    // Ends the instance through "--exit-app" and waits for the process to end.
    bool Exit(Duration timeout = 20s);
    bool WaitForExit(Duration timeout = 20s) { return process_.WaitForExit(timeout); }
    Process& process() { return process_; }
    DWORD Id() const { return process_.Id(); }
    const std::wstring& dataDir() const { return dataDir_; }
    std::wstring SettingsPath() const { return dataDir_ + L"\\settings.json"; }
    Environment& environment() { return environment_; }

    std::vector<HWND> Windows(const wchar_t* className, bool visibleOnly = true) const;
    std::vector<HWND> Cards(bool visibleOnly = true) const {
        return Windows(L"SorvinCardWindow", visibleOnly);
    }
    HWND AppWindow() const;

  private:
    std::wstring dataDir_;
    Environment environment_;
    Process process_;
};

// A drive letter mapped to a folder while the object lives, so tests can reach a drive root. Under
// Wine the letter is a link in the prefix's dosdevices folder, seen by every process of the prefix.
class MappedDrive {
  public:
    explicit MappedDrive(const std::wstring& folder);
    ~MappedDrive();
    MappedDrive(const MappedDrive&) = delete;
    MappedDrive& operator=(const MappedDrive&) = delete;
    // "R:" and the like, or empty when no letter could be mapped.
    const std::wstring& name() const { return name_; }

  private:
    std::wstring name_;
    std::wstring wineLink_;
};

// Every top-level window of the process with that class, in z-order.
std::vector<HWND> TopLevelWindows(DWORD processId, const wchar_t* className, bool visibleOnly);
std::wstring WindowText(HWND window);
// True when upper stands anywhere above lower in the z-order.
bool IsAboveInZOrder(HWND upper, HWND lower);
std::wstring ClassNameOf(HWND window);
RECT WindowRectOf(HWND window);
// SendMessageTimeoutW with a deadline; empty when the target did not answer.
std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                            UINT timeoutMs = 5000);

// The colour of one screen pixel.
COLORREF ScreenPixel(int x, int y);
// The pixels of a screen rectangle, row by row from its top left; empty when the capture failed.
struct ScreenImage {
    RECT area{};
    std::vector<COLORREF> pixels;
    // The colour at a screen point inside the area.
    COLORREF At(int x, int y) const {
        return pixels[static_cast<size_t>(y - area.top) * static_cast<size_t>(area.right - area.left) +
                      static_cast<size_t>(x - area.left)];
    }
};
ScreenImage CaptureScreen(const RECT& area);

// The text rows of a popup menu as drawn on the screen, top to bottom, in screen coordinates. A row
// with dark ink is enabled; one drawn only in lighter grey is greyed. Separators are too thin to count.
// Menus are read from their pixels because Wine keeps a menu's items private to its process.
struct MenuRow {
    POINT centre{};
    bool enabled = false;
};
std::vector<MenuRow> MenuRows(HWND menu);
// Saves the whole screen (or a rectangle) as a 24-bit BMP; true on success.
bool SaveScreenshot(const std::wstring& path, const RECT* area = nullptr);
// Where a test keeps a screenshot of that name: the folder of the test's output when the runner names one
// (SORVIN_SCREENSHOT_DIR), else beside the test program.
std::wstring ScreenshotPath(const std::wstring& name);

// Real input through SendInput.
void MouseMoveTo(int x, int y);
// Moves the pointer to (x, y) and waits for what the move should bring about. Wine can lose a pointer
// move on a loaded machine (the window under the pointer hears nothing until the next one), so the
// move is made again, one pixel aside and back, every half second of the wait: as a user's hand would.
bool MoveMouseUntil(int x, int y, const std::function<bool()>& condition, Duration timeout = 10s);
void MouseClick(int x, int y, bool right = false);
void MouseDoubleClick(int x, int y);
void MouseDown(int x, int y, bool right = false);
void MouseUp(int x, int y, bool right = false);
void KeyPress(WORD virtualKey, bool ctrl = false, bool shift = false, bool alt = false);
void TypeText(const std::wstring& text);

// The visible popup menus (#32768) of the process; the menu of a TrackPopupMenu call shows as one.
std::vector<HWND> MenusOf(DWORD processId);
// Waits for a popup menu of the process to show; null when none did.
HWND WaitForMenu(DWORD processId, Duration timeout = 10s);
// The window's answer to WM_NCHITTEST at a screen point, or -1 when it did not answer.
LRESULT NcHitTestAt(HWND window, int x, int y);

// Window text of the first visible dialog (#32770) of the process, with its static texts.
std::vector<HWND> DialogsOf(DWORD processId);
std::wstring DialogStaticText(HWND dialog);

// The first visible top-level window of the process with that class and exactly that text,
// waiting up to the timeout; null when none appeared.
HWND WaitForWindow(DWORD processId, const wchar_t* className, const std::wstring& text,
                   Duration timeout = 10s);
// A visible message box of the process (a dialog whose static text is exactly `text`), or null.
HWND WaitForMessageBox(DWORD processId, const std::wstring& text, Duration timeout = 10s);
// The same for a box whose text begins with `prefix` (for texts that end with a variable part).
HWND WaitForMessageBoxStartingWith(DWORD processId, const std::wstring& prefix, Duration timeout = 10s);

// The entries of a list box in another process, and its selected index (-1 for none).
std::vector<std::wstring> ListBoxTexts(HWND list);
int ListBoxSelection(HWND list);

// Whether the shell holds a notification-area icon of that window and id.
bool TrayIconExists(HWND owner, UINT id);

// One item of an open popup menu.
struct MenuEntry {
    UINT id;
    std::wstring text;
    UINT state;
};
// The items of an open popup menu window ("#32768"), or none where another process cannot read
// them (Wine keeps menus private to their process).
std::optional<std::vector<MenuEntry>> PopupMenuEntries(HWND menuWindow);

} // namespace e2e
