#pragma once
// What the benchmarks run under Wine share: the clock they time with, the summary of a series of
// samples, and the memo text that the memo and filter benchmarks measure, so that their figures speak
// of the same text.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline double NowMs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// A series of samples summed up: mean, median, 95th percentile, largest and how many.
struct Stats {
    double min = 0;
    double mean = 0;
    double median = 0;
    double p95 = 0;
    double max = 0;
    size_t count = 0;
};

inline Stats StatsOf(std::vector<double> samples) {
    Stats s;
    if (samples.empty()) {
        return s;
    }
    std::sort(samples.begin(), samples.end());
    for (double v : samples) {
        s.mean += v;
    }
    s.mean /= static_cast<double>(samples.size());
    s.min = samples.front();
    s.median = samples[samples.size() / 2];
    s.p95 = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    s.max = samples.back();
    s.count = samples.size();
    return s;
}

// One figure of the shipped code beside its baseline from the same alternating rounds: min and
// median of each, the ratio of the medians (and of the minima) and whether it meets its goal: at most
// `goal` times the baseline, or, where `orWithinMs` is given, at most that many milliseconds.
inline bool PrintAgainstGoal(const char* what, const Stats& shipped, const Stats& base, double goal,
                             double orWithinMs = 0) {
    const double ratio = base.median > 0 ? shipped.median / base.median : 0;
    const double minRatio = base.min > 0 ? shipped.min / base.min : 0;
    const bool met = ratio <= goal || (orWithinMs > 0 && shipped.median <= orWithinMs);
    char within[48] = "";
    if (orWithinMs > 0) {
        snprintf(within, sizeof(within), " or <= %.0f ms", orWithinMs);
    }
    printf("  %-34s %9.2f / %9.2f ms   base %9.2f / %9.2f ms   %5.2fx (min %5.2fx)   goal <= %.2fx%s: %s\n",
           what, shipped.min, shipped.median, base.min, base.median, ratio, minRatio, goal, within,
           met ? "met" : "MISSED");
    return met;
}

// A figure with an absolute budget rather than a ratio: min and median of the shipped code, the
// baseline's beside it for scale, and whether the median stays within `budgetMs`.
inline bool PrintAgainstBudget(const char* what, const Stats& shipped, const Stats& base, double budgetMs) {
    const double ratio = base.median > 0 ? shipped.median / base.median : 0;
    const bool met = shipped.median <= budgetMs;
    printf("  %-34s %9.3f / %9.3f ms   base %9.3f / %9.3f ms   %5.2fx   goal <= %.2f ms: %s\n", what,
           shipped.min, shipped.median, base.min, base.median, ratio, budgetMs, met ? "met" : "MISSED");
    return met;
}

// Lines of about 50 characters of words in mixed case, some Japanese, a few empty lines, joined by CR LF;
// the same text for the same count on every run.
inline std::wstring MakeWordMemo(int lines) {
    static const wchar_t* const words[] = {
        L"Apple", L"banana", L"PINEAPPLE", L"cherry",  L"Date",   L"elder",  L"Fig",        L"grape",
        L"kiwi",  L"LEMON",  L"mango",     L"Nectar",  L"orange", L"papaya", L"Quince",     L"raspberry",
        L"straw", L"tomato", L"ugli",      L"vanilla", L"water",  L"xigua",  L"yam",        L"zucchini",
        L"メモ",  L"買い物", L"東京",      L"会議",    L"todo:",  L"#42",    L"2024-05-01", L"-",
    };
    constexpr unsigned wordCount = sizeof(words) / sizeof(words[0]);
    unsigned state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    std::wstring text;
    text.reserve(static_cast<size_t>(lines) * 52);
    for (int i = 0; i < lines; ++i) {
        if (next() % 50 != 0) {
            const size_t start = text.size();
            while (text.size() - start < 44) {
                text += words[next() % wordCount];
                text += L' ';
            }
            text += std::to_wstring(i);
        }
        if (i + 1 < lines) {
            text += L"\r\n";
        }
    }
    return text;
}

} // namespace bench
