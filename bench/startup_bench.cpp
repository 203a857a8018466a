// Cold start of sorvin.exe with one card against a minimal Win32 program with one window, timed from
// CreateProcess to the moment the window's finished picture is on the screen. Every round starts each
// program once, in an order that turns with the round, so drift on a busy machine reaches all alike.
// Prints min, median and max of each, and the ratios to two baselines from the same rounds: the minimal
// window, and the floor of a text card, the minimal window with a rich edit child (a text card cannot
// start faster than the loader maps the rich edit's libraries and the control paints).
//
// The end signal is read from the screen, from outside: the bench copies the rectangle where the window
// appears (with BitBlt from the screen DC) about every millisecond and keeps each distinct picture with
// the time it was first seen. Once the window has been visible for a while, the last picture is its
// finished look; pixels that still change (a blinking caret) are left out. The time of the first paint
// is when the rectangle first showed that finished look and kept it. The product is not touched.
//
// Then a breakdown: start-up's own steps, in their order, timed inside fresh processes of this program
// that call the program's real functions, with the DLLs each step makes the loader map. It begins with
// the time from CreateProcess to the first step (the loader and the set-up of the imported DLLs), and
// the minimal window's own steps, timed the same way in the same rounds, are its baseline.
#include "BenchSupport.h"
#include "e2e.h"

#include "app/AppShell.h"
#include "app/CardRegistry.h"
#include "app/AppWindow.h"
#include "app/Tray.h"
#include "card/CardWindow.h"
#include "card/Logo.h"
#include "draw/Drawing.h"
#include "memo/LineListView.h"
#include "settings/CardRecord.h"
#include "settings/Settings.h"

#include <commctrl.h>
#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace e2e;

namespace {
// Where every measured window appears: the card's stored geometry and the baselines' CreateWindowExW.
// Clear of the top left corner, where Wine on a display without a taskbar shows the notification area as
// a small window of its own: a tray icon added after the first paint would change the picture there.
constexpr RECT kArea{400, 300, 720, 500};
// How long a window stays after it became visible; the last part of it decides which pixels are still
// changing (a caret blinks every 530 ms).
constexpr double kSettleMs = 1400;
constexpr double kStillMs = 800;
// The finished picture must cover at least this share of the area with pixels of its own.
constexpr double kMinCoverage = 0.25;
constexpr double kGoal = 1.3;

using bench::NowMs;

double PeakKb(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) {
        return 0;
    }
    return counters.PeakWorkingSetSize / 1024.0;
}

// Copies one screen rectangle into a DIB section that lives as long as the object.
class AreaGrabber {
  public:
    explicit AreaGrabber(const RECT& area)
        : area_(area), width_(area.right - area.left), height_(area.bottom - area.top) {
        screen_ = GetDC(nullptr);
        memory_ = CreateCompatibleDC(screen_);
        const BITMAPINFO info = Dib32Info(width_, height_);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(screen_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<const DWORD*>(bits);
        if (bitmap_ != nullptr) {
            old_ = SelectObject(memory_, bitmap_);
        }
    }
    ~AreaGrabber() {
        if (bitmap_ != nullptr) {
            SelectObject(memory_, old_);
            DeleteObject(bitmap_);
        }
        DeleteDC(memory_);
        ReleaseDC(nullptr, screen_);
    }
    AreaGrabber(const AreaGrabber&) = delete;
    AreaGrabber& operator=(const AreaGrabber&) = delete;

    size_t PixelCount() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }

    bool Grab(std::vector<DWORD>& out) {
        if (bits_ == nullptr ||
            !BitBlt(memory_, 0, 0, width_, height_, screen_, area_.left, area_.top, SRCCOPY)) {
            return false;
        }
        GdiFlush();
        out.assign(bits_, bits_ + PixelCount());
        return true;
    }

  private:
    RECT area_;
    int width_;
    int height_;
    HDC screen_ = nullptr;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    const DWORD* bits_ = nullptr;
};

// One distinct picture of the area and when it was on the screen.
struct Frame {
    std::vector<DWORD> pixels;
    double first = 0;
    double last = 0;
};

struct Sample {
    bool ok = false;
    double paintMs = 0;   // the finished picture is on the screen
    double visibleMs = 0; // IsWindowVisible, for comparison with the older figure
    double peakKb = 0;
    size_t frames = 0;
};

// The time the frames first showed the last frame's picture and kept it, on the pixels that did not
// change during the last kStillMs; negative when the picture does not stand out from `desktop`.
double FinishedAt(const std::vector<Frame>& frames, const std::vector<DWORD>& desktop) {
    const Frame& final = frames.back();
    const double stillFrom = final.last - kStillMs;
    const size_t count = final.pixels.size();
    std::vector<char> mask(count, 1);
    for (const Frame& frame : frames) {
        if (frame.last < stillFrom) {
            continue;
        }
        for (size_t i = 0; i < count; ++i) {
            if (frame.pixels[i] != final.pixels[i]) {
                mask[i] = 0;
            }
        }
    }
    size_t own = 0;
    for (size_t i = 0; i < count; ++i) {
        own += mask[i] && final.pixels[i] != desktop[i];
    }
    if (own < kMinCoverage * static_cast<double>(count)) {
        return -1;
    }
    const auto matches = [&](const Frame& frame) {
        for (size_t i = 0; i < count; ++i) {
            if (mask[i] && frame.pixels[i] != final.pixels[i]) {
                return false;
            }
        }
        return true;
    };
    size_t k = frames.size() - 1;
    while (k > 0 && matches(frames[k - 1])) {
        --k;
    }
    return frames[k].first;
}

std::string OneCardSettings(const char* kind) {
    char text[1024];
    snprintf(text, sizeof(text),
             "{\n  \"autoUpdate\": false,\n  \"pinnedPaths\": [],\n  \"windows\": [\n"
             "    {\"windowId\": \"%032d\", \"windowTitle\": \"Card\", \"colorPresetId\": \"navy\", "
             "\"left\": %ld, \"top\": %ld, \"width\": %ld, \"height\": %ld, \"cardKind\": \"%s\", "
             "\"textContent\": \"memo\", \"pinnedPaths\": []}\n  ]\n}",
             0, kArea.left, kArea.top, kArea.right - kArea.left, kArea.bottom - kArea.top, kind);
    return text;
}

enum class Kind { Program, SorvinText, SorvinShortcut };

struct Subject {
    const char* name;
    Kind kind;
    const wchar_t* program; // for Kind::Program; for Sorvin another build's sorvin.exe, or nullptr
    std::vector<Sample> samples;
};

// The command line of the baseline programs: one window, at the area's corner.
std::wstring ProgramArguments() {
    return L"1 " + std::to_wstring(kArea.left) + L" " + std::to_wstring(kArea.top);
}

class Bench {
  public:
    Bench() : grabber_(kArea), screenGrabber_(ScreenRect()) {}

    bool Ready() {
        // The screen under the area with no window on it, the picture every start begins from.
        return grabber_.Grab(desktop_) && screenGrabber_.Grab(screen_);
    }

    Sample Run(const Subject& subject) {
        Sample sample;
        // The previous program must be gone from the whole screen first: its window, and its tray icon,
        // whose removal keeps Wine's shell busy for a while (a start meanwhile waits about 1.5 s before
        // its first line runs).
        std::vector<DWORD> now;
        WaitUntil([&] { return screenGrabber_.Grab(now) && now == screen_; }, 5s, 5ms);

        TempDir temp;
        std::unique_ptr<Sorvin> sorvin;
        Process program;
        Process* process = &program;
        const wchar_t* className = L"SorvinMinimalWindow";
        if (subject.kind != Kind::Program) {
            WriteFileBytes(temp.File(L"settings.json"),
                           OneCardSettings(subject.kind == Kind::SorvinText ? "text" : "shortcut"));
            sorvin = std::make_unique<Sorvin>(temp.path());
            process = &sorvin->process();
            className = L"SorvinCardWindow";
        }

        std::vector<Frame> frames;
        const double start = NowMs();
        const bool started =
            subject.kind == Kind::Program
                ? program.Start(ExeDirectory() + L"\\" + subject.program, ProgramArguments(), {})
                : sorvin->process().Start(subject.program != nullptr ? subject.program : SorvinExePath(), L"",
                                          sorvin->environment());
        if (started) {
            double visibleAt = -1;
            double nextVisibilityCheck = 0;
            for (;;) {
                if (!grabber_.Grab(now)) {
                    break;
                }
                const double t = NowMs() - start;
                if (!frames.empty() && frames.back().pixels == now) {
                    frames.back().last = t;
                } else {
                    frames.push_back(Frame{now, t, t});
                }
                if (visibleAt < 0 && t >= nextVisibilityCheck) {
                    if (!TopLevelWindows(process->Id(), className, true).empty()) {
                        visibleAt = t;
                    }
                    nextVisibilityCheck = t + 2;
                }
                if ((visibleAt >= 0 && t > visibleAt + kSettleMs) || t > 30000) {
                    break;
                }
                Sleep(1);
            }
            sample.frames = frames.size();
            if (visibleAt >= 0 && !frames.empty()) {
                sample.visibleMs = visibleAt;
                sample.paintMs = FinishedAt(frames, desktop_);
                sample.ok = sample.paintMs >= 0;
                sample.peakKb = PeakKb(process->Handle());
            }
        }
        if (sorvin) {
            sorvin->Exit();
        } else {
            program.Kill();
            program.WaitForExit(10s);
        }
        return sample;
    }

  private:
    static RECT ScreenRect() {
        return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }

    AreaGrabber grabber_;
    AreaGrabber screenGrabber_;
    std::vector<DWORD> desktop_;
    std::vector<DWORD> screen_;
};

struct Summary {
    double min = 0;
    double median = 0;
};

Summary Summarise(std::vector<double> values) {
    Summary s;
    if (values.empty()) {
        return s;
    }
    std::sort(values.begin(), values.end());
    s.min = values.front();
    s.median = values[values.size() / 2];
    return s;
}

template <typename Field> std::vector<double> Values(const Subject& subject, Field field) {
    std::vector<double> values;
    for (const Sample& s : subject.samples) {
        if (s.ok) {
            values.push_back(s.*field);
        }
    }
    return values;
}

// The per-round ratios of a subject to the baseline (rounds where both measured).
std::vector<double> RoundRatios(const Subject& subject, const Subject& base, double Sample::*field) {
    std::vector<double> ratios;
    for (size_t i = 0; i < subject.samples.size() && i < base.samples.size(); ++i) {
        const Sample& s = subject.samples[i];
        const Sample& b = base.samples[i];
        if (s.ok && b.ok && b.*field > 0) {
            ratios.push_back(s.*field / b.*field);
        }
    }
    return ratios;
}
// ---- the breakdown of start-up's steps, inside a fresh process ----

std::set<std::wstring> LoadedModules() {
    std::set<std::wstring> names;
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof(modules), &bytes)) {
        return names;
    }
    for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 1024; ++i) {
        wchar_t name[MAX_PATH];
        if (GetModuleBaseNameW(GetCurrentProcess(), modules[i], name, MAX_PATH) > 0) {
            std::wstring lower(name);
            for (wchar_t& c : lower) {
                c = static_cast<wchar_t>(towlower(c));
            }
            names.insert(lower);
        }
    }
    return names;
}

// Child mode: runs start-up's steps in their order on a settings file with one card and writes one line
// a step ("name<TAB>ms<TAB>new modules") to the result file. The first line is the time from the
// parent's CreateProcess (`launchedMs`, on the same performance counter) to this function: Wine's
// process start, the loader and the set-up of every imported DLL, which a program pays before its own
// first line runs (this program imports what sorvin.exe imports, and also psapi and, not delay-loaded,
// the updater's libraries, so its figure is somewhat above sorvin.exe's).
int RunSteps(const std::wstring& dataDir, const std::wstring& resultPath, double launchedMs) {
    const double entered = NowMs();
    SetEnvironmentVariableW(L"SORVIN_DATA_DIR", dataDir.c_str());
    std::string out;
    std::set<std::wstring> modules = LoadedModules();
    {
        char line[128];
        snprintf(line, sizeof(line), "process start to entry\t%.3f\t(%zu DLLs mapped)\n",
                 entered - launchedMs, modules.size());
        out += line;
    }
    const auto step = [&](const char* name, const std::function<void()>& work) {
        const double start = NowMs();
        work();
        const double ms = NowMs() - start;
        const std::set<std::wstring> now = LoadedModules();
        std::string added;
        for (const std::wstring& module : now) {
            if (!modules.count(module)) {
                if (!added.empty()) {
                    added.push_back(' ');
                }
                for (const wchar_t c : module) {
                    added.push_back(c < 0x80 ? static_cast<char>(c) : '?');
                }
            }
        }
        modules = now;
        char line[128];
        snprintf(line, sizeof(line), "%s\t%.3f\t", name, ms);
        out += line + added + "\n";
    };
    if (dataDir.empty()) {
        // The baseline: what minimal_window.exe does, in the same steps.
        HWND window = nullptr;
        step("class, window (first of thread)", [&] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.lpszClassName = L"SorvinMinimalWindow";
            RegisterClassExW(&wc);
            window = CreateWindowExW(0, wc.lpszClassName, L"minimal", WS_OVERLAPPEDWINDOW, kArea.left,
                                     kArea.top, kArea.right - kArea.left, kArea.bottom - kArea.top, nullptr,
                                     nullptr, wc.hInstance, nullptr);
        });
        step("show, bring to front", [&] { ShowWindow(window, SW_SHOW); });
        step("first paint", [&] {
            RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            GdiFlush();
        });
        return WriteFileBytes(resultPath, out) && window != nullptr ? 0 : 1;
    }
    CardWindow* card = nullptr;
    step("data folder, settings", [] {
        SetAppInstance(GetModuleHandleW(nullptr));
        ResolveDataDirectory();
        LoadSettings();
    });
    step("CoInitializeEx",
         [] { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE); });
    step("InitCommonControlsEx", [] {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
    });
    step("application icons", [] { LoadAppIcons(); });
    step("GDI+ and the logo's pixels", [] { StartLogo(); });
    step("window classes", [] {
        RegisterAppWindowClass();
        RegisterCardWindowClass();
        RegisterLineListClass();
    });
    step("application window", [] {
        SetAppWindow(CreateAppWindow(nullptr));
        RegisterTaskbarCreatedMessage();
    });
    step("card window", [&] { card = CreateCardWindow(Settings().records.front().get()); });
    step("show in front", [&] {
        if (card != nullptr) {
            card->ShowInFront();
        }
    });
    step("first paint", [&] {
        if (card != nullptr) {
            RedrawWindow(card->window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            GdiFlush();
        }
    });
    // After the first paint, as start-up does it (not in the time to the first picture).
    step("(after the paint) tray icon", [] { AddTrayIcon(); });
    const KernelHandle trayRemoval = RemoveTrayIconInBackground();
    if (trayRemoval) {
        WaitForSingleObject(trayRemoval.get(), INFINITE);
    }
    return WriteFileBytes(resultPath, out) && card != nullptr ? 0 : 1;
}

struct StepTimes {
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> ms;
    std::map<std::string, std::string> modules;
};

// `kind` nullptr: the minimal window's steps.
void CollectSteps(const char* kind, StepTimes& times) {
    TempDir temp;
    if (kind != nullptr) {
        WriteFileBytes(temp.File(L"settings.json"), OneCardSettings(kind));
    }
    const std::wstring result = temp.File(L"steps.txt");
    Process child;
    const double launched = NowMs();
    const std::wstring arguments = L"--steps \"" + (kind != nullptr ? temp.path() : std::wstring()) +
                                   L"\" \"" + result + L"\" " + std::to_wstring(launched);
    if (!child.Start(ExeDirectory() + L"\\startup_bench.exe", arguments, {}) || !child.WaitForExit(60s)) {
        child.Kill();
        return;
    }
    const auto text = ReadFileBytes(result);
    if (!text) {
        return;
    }
    size_t at = 0;
    while (at < text->size()) {
        size_t end = text->find('\n', at);
        end = end == std::string::npos ? text->size() : end;
        const std::string line = text->substr(at, end - at);
        at = end + 1;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos) {
            continue;
        }
        const std::string name = line.substr(0, tab1);
        if (!times.ms.count(name)) {
            times.order.push_back(name);
        }
        times.ms[name].push_back(atof(line.substr(tab1 + 1, tab2 - tab1 - 1).c_str()));
        if (times.modules[name].empty()) {
            times.modules[name] = line.substr(tab2 + 1);
        }
    }
}

void ReportSteps(const char* kind, const StepTimes& times) {
    printf("\nstart-up steps inside a fresh process, %s (min / median ms, DLLs the step maps)\n", kind);
    double minTotal = 0;
    double medianTotal = 0;
    for (const std::string& name : times.order) {
        const Summary s = Summarise(times.ms.at(name));
        minTotal += s.min;
        medianTotal += s.median;
        printf("  %-32s %7.1f %7.1f  %s\n", name.c_str(), s.min, s.median, times.modules.at(name).c_str());
    }
    printf("  %-32s %7.1f %7.1f\n", "sum", minTotal, medianTotal);
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 5 && wcscmp(argv[1], L"--steps") == 0) {
        return RunSteps(argv[2], argv[3], _wtof(argv[4]));
    }
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 15;
    // Another build's sorvin.exe (say, main's) timed in the same rounds, for a before and after that
    // the machine's drift does not reach.
    const wchar_t* other = argc > 2 ? argv[2] : nullptr;
    setvbuf(stdout, nullptr, _IONBF, 0);

    std::vector<Subject> subjects = {
        {"minimal window", Kind::Program, L"minimal_window.exe", {}},
        {"  + Sorvin's manifest", Kind::Program, L"minimal_themed_window.exe", {}},
        {"  + manifest and start-up imports", Kind::Program, L"minimal_imports_window.exe", {}},
        {"minimal window with a rich edit (floor)", Kind::Program, L"minimal_richedit_window.exe", {}},
        {"sorvin, 1 text card", Kind::SorvinText, nullptr, {}},
        {"sorvin, 1 shortcut card", Kind::SorvinShortcut, nullptr, {}},
    };
    if (other != nullptr) {
        subjects.push_back({"other build, 1 text card", Kind::SorvinText, other, {}});
        subjects.push_back({"other build, 1 shortcut card", Kind::SorvinShortcut, other, {}});
    }
    Bench bench;
    if (!bench.Ready()) {
        printf("the screen cannot be read\n");
        return 1;
    }
    // One round first that is not counted: it brings every program's files into the cache.
    for (Subject& subject : subjects) {
        bench.Run(subject);
    }
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < subjects.size(); ++i) {
            Subject& subject = subjects[(i + static_cast<size_t>(round)) % subjects.size()];
            subject.samples.push_back(bench.Run(subject));
        }
        printf(".");
    }
    printf("\n");

    const Subject& base = subjects[0];
    const Subject& floor = subjects[3];
    printf("cold start to the first paint (the window's finished picture on the screen), %d alternating "
           "rounds\n",
           rounds);
    printf("%-40s %8s %8s %8s %7s %9s\n", "", "min ms", "med ms", "max ms", "failed", "peak KB");
    for (const Subject& subject : subjects) {
        const std::vector<double> paint = Values(subject, &Sample::paintMs);
        const Summary s = Summarise(paint);
        const Summary peak = Summarise(Values(subject, &Sample::peakKb));
        const size_t failed = static_cast<size_t>(std::count_if(
            subject.samples.begin(), subject.samples.end(), [](const Sample& x) { return !x.ok; }));
        printf("%-40s %8.1f %8.1f %8.1f %7zu %9.0f\n", subject.name, s.min, s.median,
               paint.empty() ? 0.0 : *std::max_element(paint.begin(), paint.end()), failed, peak.median);
    }
    // Each ratio: the median of the per-round ratios, with their spread, and the ratio of the minima.
    bool goalMet = true;
    const auto printRatio = [&](const Subject& subject, const Subject& against, bool judged) {
        std::vector<double> ratios = RoundRatios(subject, against, &Sample::paintMs);
        const Summary r = Summarise(ratios);
        const double minMin = Summarise(Values(against, &Sample::paintMs)).min;
        printf("  against %-32s %6.2fx (rounds %.2f-%.2fx, min/min %.2fx)", against.name, r.median, r.min,
               ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end()),
               minMin > 0 ? Summarise(Values(subject, &Sample::paintMs)).min / minMin : 0.0);
        if (judged) {
            const bool met = r.median > 0 && r.median <= kGoal;
            goalMet = goalMet && met;
            printf("   goal <= %.1fx: %s", kGoal, met ? "met" : "MISSED");
        }
        printf("\n");
    };
    printf("\nratios to the baselines of the same rounds\n");
    for (const Subject& subject : subjects) {
        if (subject.kind == Kind::Program) {
            continue;
        }
        // Only this build is judged; another build's rows are for comparison.
        const bool thisBuild = subject.program == nullptr;
        printf("%s\n", subject.name);
        printRatio(subject, base, thisBuild);
        // A shortcut card has no rich edit: the floor of a text card is no floor of its.
        printRatio(subject, floor, thisBuild && subject.kind == Kind::SorvinText);
        if (!thisBuild) {
            for (const Subject& mine : subjects) {
                if (mine.kind == subject.kind && mine.program == nullptr) {
                    printf("  this build's (%s)\n", mine.name);
                    printRatio(mine, subject, false);
                }
            }
        }
    }
    printf("\nthe same starts timed to IsWindowVisible (the older signal), ratio to the minimal window\n");
    for (const Subject& subject : subjects) {
        const Summary visible = Summarise(Values(subject, &Sample::visibleMs));
        const Summary ratio = Summarise(RoundRatios(subject, base, &Sample::visibleMs));
        printf("%-40s %8.1f %8.1f %7.2fx\n", subject.name, visible.min, visible.median, ratio.median);
    }
    printf("\ngoal (each card kind <= %.1fx the minimal window, a text card also <= %.1fx its floor): %s\n",
           kGoal, kGoal, goalMet ? "met" : "MISSED");

    StepTimes minimal;
    StepTimes text;
    StepTimes shortcut;
    for (int round = 0; round < rounds; ++round) {
        // The order turns with the round, as above.
        for (int i = 0; i < 3; ++i) {
            switch ((i + round) % 3) {
            case 0:
                CollectSteps(nullptr, minimal);
                break;
            case 1:
                CollectSteps("text", text);
                break;
            default:
                CollectSteps("shortcut", shortcut);
                break;
            }
        }
    }
    ReportSteps("minimal window, same steps", minimal);
    ReportSteps("text card", text);
    ReportSteps("shortcut card", shortcut);
    return 0;
}
