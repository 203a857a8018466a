// The search window across 100 cards with 10 million characters of memo text in all, timed as it
// ships (the window, its index, the line list's paint) against the floor of one scan over the cards'
// text folded beforehand, and the opening against a bare window shown and painted the same way.
//   cmake/wine-run.sh build/mingw/search_bench.exe [runs] [cards] [lines per card]
#include "BenchSupport.h"

#include "app/AppShell.h"
#include "memo/LineFilter.h"
#include "memo/LineListView.h"
#include "search/SearchHost.h"
#include "search/SearchIndex.h"
#include "search/SearchWindow.h"

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace bench;

namespace {
struct Card {
    std::wstring id;
    std::wstring title;
    std::wstring text;
};

class BenchHost final : public SearchHost {
  public:
    std::vector<Card> cards;

    void ListCards(SearchIndex& index) override {
        index.BeginRefresh();
        for (const Card& card : cards) {
            SearchCard entry;
            entry.id = card.id;
            entry.title = card.title;
            entry.color = RGB(51, 50, 88);
            index.PutTextCard(entry, card.text);
        }
        index.EndRefresh();
    }
    COLORREF WindowColor() override { return RGB(51, 50, 88); }
    void OpenShortcut(const std::wstring&, size_t) override {}
    void ShowLineInCard(const std::wstring&, size_t) override {}
};

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

HWND ChildOf(HWND window, const wchar_t* className) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (_wcsicmp(name, className) == 0) {
            return child;
        }
    }
    return nullptr;
}

// The floor: every occurrence of the needle in each card's folded text, one pass each.
size_t ScanFloor(const std::vector<std::wstring>& folded, std::wstring_view needle) {
    size_t found = 0;
    for (const std::wstring& text : folded) {
        const std::wstring_view view(text);
        for (size_t at = view.find(needle); at != std::wstring_view::npos; at = view.find(needle, at + 1)) {
            ++found;
        }
    }
    return found;
}

LRESULT CALLBACK BareProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        const HDC dc = BeginPaint(window, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A figure against its baseline, with its goal beside it where it has one.
void PrintRatio(const char* what, const Stats& shipped, const Stats& base, double goal = 0) {
    if (goal > 0) {
        PrintAgainstGoal(what, shipped, base, goal);
        return;
    }
    printf("  %-34s %9.2f / %9.2f ms   base %9.2f / %9.2f ms   %5.2fx (min %5.2fx)   no goal of its own\n",
           what, shipped.min, shipped.median, base.min, base.median,
           base.median > 0 ? shipped.median / base.median : 0, base.min > 0 ? shipped.min / base.min : 0);
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 9;
    const int cardCount = argc > 2 ? std::max(1, _wtoi(argv[2])) : 100;
    const int lines = argc > 3 ? std::max(1, _wtoi(argv[3])) : 2000;
    setvbuf(stdout, nullptr, _IONBF, 0);
    SetAppInstance(GetModuleHandleW(nullptr));
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterLineListClass();
    SearchWindow::RegisterWindowClass();
    WNDCLASSEXW bare{};
    bare.cbSize = sizeof(bare);
    bare.lpfnWndProc = BareProc;
    bare.hInstance = GetModuleHandleW(nullptr);
    bare.lpszClassName = L"BareSearchBaseline";
    RegisterClassExW(&bare);

    BenchHost host;
    size_t total = 0;
    for (int i = 0; i < cardCount; ++i) {
        // Each card its own text: the shared word memo with the card's number in every line.
        std::wstring text = MakeWordMemo(lines);
        const std::wstring tag = L" c" + std::to_wstring(i);
        for (size_t at = text.find(L"\r\n"); at != std::wstring::npos;
             at = text.find(L"\r\n", at + tag.size() + 2)) {
            text.insert(at, tag);
        }
        total += text.size();
        host.cards.push_back(
            Card{L"card" + std::to_wstring(i), L"Card " + std::to_wstring(i), std::move(text)});
    }
    std::vector<std::wstring> folded;
    for (const Card& card : host.cards) {
        folded.push_back(ToLowerInvariant(card.text));
    }
    printf("%d cards, %zu characters of memo text in all (%.1f MB as UTF-16)\n", cardCount, total,
           static_cast<double>(total) * 2 / 1e6);

    // Opening: the first one creates the window, later ones show it again; the baseline is a bare
    // window created (or shown again) and painted in the same steps.
    std::vector<double> firstOpen;
    std::vector<double> bareFirst;
    std::vector<double> reopen;
    std::vector<double> prepared;
    std::vector<double> bareFirstShow;
    std::vector<double> bareReopen;
    std::vector<double> firstKeyCold;
    std::vector<double> firstKeyWarm;
    std::vector<double> firstKeyOpened;
    std::vector<double> floorFirst;
    const std::wstring typed = L"lemon mango";
    std::vector<std::vector<double>> keys(typed.size());
    std::vector<std::vector<double>> floors(typed.size());
    for (int run = 0; run < runs; ++run) {
        {
            const double start = NowMs();
            HWND window = CreateWindowExW(WS_EX_APPWINDOW, bare.lpszClassName, L"bare",
                                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 200, 100,
                                          600, 440, nullptr, nullptr, bare.hInstance, nullptr);
            ShowWindow(window, SW_SHOW);
            SetForegroundWindow(window);
            UpdateWindow(window);
            GdiFlush();
            bareFirst.push_back(NowMs() - start);
            ShowWindow(window, SW_HIDE);
            Pump();
            const double again = NowMs();
            ShowWindow(window, SW_SHOW);
            SetForegroundWindow(window);
            UpdateWindow(window);
            GdiFlush();
            bareReopen.push_back(NowMs() - again);
            DestroyWindow(window);
            Pump();
            // Made hidden first, then shown for the first time: the steps of a window made at start.
            window = CreateWindowExW(WS_EX_APPWINDOW, bare.lpszClassName, L"bare",
                                     WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 200, 100, 600,
                                     440, nullptr, nullptr, bare.hInstance, nullptr);
            Pump();
            const double first = NowMs();
            ShowWindow(window, SW_SHOW);
            SetForegroundWindow(window);
            UpdateWindow(window);
            GdiFlush();
            bareFirstShow.push_back(NowMs() - first);
            DestroyWindow(window);
            Pump();
        }
        SearchWindow search(host);
        double start = 0;
        if (run % 2 == 1) {
            // As the program does after start: the window made hidden and the cards listed, so the
            // hot key only shows it.
            search.Prepare();
            Pump();
            start = NowMs();
            search.Show();
            UpdateWindow(search.Window());
            GdiFlush();
            prepared.push_back(NowMs() - start);
            search.Close();
            Pump();
            search.Destroy();
            Pump();
            continue;
        }
        start = NowMs();
        search.Show();
        UpdateWindow(search.Window());
        GdiFlush();
        firstOpen.push_back(NowMs() - start);
        HWND box = ChildOf(search.Window(), L"Edit");
        HWND list = ChildOf(search.Window(), L"SorvinLineList");

        // The first key right away, before the posted listing of the cards has run: it lists, splits
        // and folds every card itself.
        wchar_t one[2] = {typed[0], 0};
        start = NowMs();
        SetWindowTextW(box, one);
        UpdateWindow(list);
        GdiFlush();
        firstKeyCold.push_back(NowMs() - start);
        Pump();
        search.Close();
        Pump();

        start = NowMs();
        search.Show();
        UpdateWindow(search.Window());
        GdiFlush();
        reopen.push_back(NowMs() - start);
        Pump(); // the listing after the paint: every card compared with the index's copy

        // The keys as typed, one more character each, with the list painted after each.
        for (size_t k = 0; k < typed.size(); ++k) {
            const std::wstring prefix = typed.substr(0, k + 1);
            start = NowMs();
            SetWindowTextW(box, prefix.c_str());
            UpdateWindow(list);
            GdiFlush();
            keys[k].push_back(NowMs() - start);
            start = NowMs();
            const size_t found = ScanFloor(folded, ToLowerInvariant(prefix));
            floors[k].push_back(NowMs() - start);
            if (run == 0 && k + 1 == typed.size()) {
                wchar_t count[64] = {};
                GetWindowTextW(list, count, 64);
                printf("\"%ls\": %zu occurrences; the window says %ls\n", prefix.c_str(), found, count);
            }
        }
        firstKeyWarm.push_back(keys[0].back());
        floorFirst.push_back(floors[0].back());
        search.Close();
        Pump();

        // As a hot key and a key typed at once meet it: the listing after the paint has not run yet,
        // so the key compares every card with the index's copy first.
        search.Show();
        UpdateWindow(search.Window());
        start = NowMs();
        SetWindowTextW(box, one);
        UpdateWindow(list);
        GdiFlush();
        firstKeyOpened.push_back(NowMs() - start);
        Pump();
        search.Close();
        search.Destroy();
        Pump();
    }

    PrintRatio("hot key to painted window made at start", StatsOf(prepared), StatsOf(bareFirstShow));
    PrintRatio("hot key to painted window, made by the key", StatsOf(firstOpen), StatsOf(bareFirst));
    PrintRatio("hot key to painted window, reopening", StatsOf(reopen), StatsOf(bareReopen));
    const Stats cold = StatsOf(firstKeyCold);
    printf("first key before the cards were ever listed (splits and folds them; the program does it after "
           "start): median %.1f ms, max %.1f ms\n",
           cold.median, cold.max);
    const Stats opened = StatsOf(firstKeyOpened);
    printf("first key at once after the hot key (every card compared first): median %.1f ms, max %.1f ms "
           "(goal 50 ms)\n",
           opened.median, opened.max);
    const Stats warm = StatsOf(firstKeyWarm);
    printf("first key after the listing: median %.1f ms, max %.1f ms (goal 50 ms)\n", warm.median, warm.max);
    PrintRatio("first key against the floor", warm, StatsOf(floorFirst));
    for (size_t k = 1; k < typed.size(); ++k) {
        const std::string label =
            "key " + std::to_string(k + 1) + " \"" +
            std::string(typed.begin(), typed.begin() + static_cast<std::ptrdiff_t>(k + 1)) + "\"";
        PrintRatio(label.c_str(), StatsOf(keys[k]), StatsOf(floors[k]), 1.5);
    }
    return 0;
}
