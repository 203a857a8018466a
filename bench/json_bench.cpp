// Reading a large settings document: the program's reader against RapidJSON's DOM
// parse (built with its SSE4.2 scan) and simdjson's DOM parse, in the same process;
// the ratios are printed at the end. No goal against simdjson yet: reported only.
// Building the text is measured on the target, from the program's own UTF-16
// records (bench/settings_text_bench.cpp); here the document is only made once.
#include "json/Json.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// One card as MakeSettings fills it and BuildSettingsText writes it. Strings hold UTF-8 bytes
// already, so they go into the document without a conversion from UTF-16.
struct BenchCard {
    std::string windowId;
    std::string windowTitle;
    std::string titleBarColor;
    std::string contentBackgroundColor;
    std::string colorPresetId;
    bool semiTransparent = false;
    bool chromePinned = false;
    bool excludeFromScreenCapture = false;
    // While this is false, `left` and `top` are written as null whatever they hold, so the
    // document has both nulls and numbers in those places.
    bool hasPosition = false;
    double left = 0;
    double top = 0;
    double width = 520;
    double height = 600;
    bool textCard = false;
    std::string textContent;
    std::vector<std::string> pinnedPaths;
};

struct BenchSettings {
    bool autoUpdate = true;
    std::vector<BenchCard> cards;
};

constexpr int kCards = 500;
// Split evenly over the shortcut cards, half of kCards: 20000 / 250 gives 80 paths a card.
constexpr int kPaths = 20000;

// Adds whole random lines until the text reaches `targetBytes`, so the result may run past it by
// part of a line and its CR LF; a target of 0 gives an empty text. The same generator state gives
// the same memo.
std::string MemoText(std::mt19937& random, std::size_t targetBytes) {
    // The mix makes the parsers work on more than plain ASCII: quotes, backslashes, tabs and the
    // added CR LF must be escaped in JSON, and the other lines bring UTF-8 sequences of two, three
    // and four bytes.
    static const char* const kLines[] = {
        "Meeting notes: ship the \"fast path\" before Friday",
        "\xE8\xB2\xB7\xE3\x81\x84\xE7\x89\xA9\xE3\x83\xAA\xE3\x82\xB9\xE3\x83\x88\xEF\xBC\x9A"
        "\xE7\x89\x9B\xE4\xB9\xB3\xE3\x80\x81\xE5\x8D\xB5\xE3\x80\x81\xE3\x83\x91\xE3\x83\xB3",
        "\t- indented item with a tab and C:\\path\\to\\file.txt",
        "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD\xE5\x8D\x83\xE4\xBB\xA3\xE7\x94\xB0\xE5\x8C\xBA 1-2-3 "
        "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89",
        "https://example.invalid/some/long/url?query=1&other=2#fragment",
        "",
        "The quick brown fox jumps over the lazy dog. 0123456789",
        "\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF\xE3\x81\x84\xE3\x81\x84\xE5\xA4\xA9\xE6\xB0\x97\xE3\x81\xA7"
        "\xE3\x81\x99\xE3\x81\xAD\xE3\x80\x82 Caf\xC3\xA9 na\xC3\xAFve",
    };
    // Both ends of the range are included, hence the size less one.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kLines) - 1);
    std::string text;
    // The spare 128 bytes hold the last line's overshoot, as every line above is shorter than
    // that, so the text grows without reallocating.
    text.reserve(targetBytes + 128);
    while (text.size() < targetBytes) {
        text += kLines[pick(random)];
        text += "\r\n";
    }
    return text;
}

// 500 cards, every other one a memo (a few of 1 MB, the rest some KB), the
// others shortcut cards sharing 20,000 paths: about 10 MB of text.
BenchSettings MakeSettings() {
    // A fixed seed, and one generator for coordinates and memos alike, so every run with the same
    // standard library measures the same document. A draw added or moved below changes all the
    // cards after it, and so the figures.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> smallMemo(0, 24000);
    std::uniform_int_distribution<int> coordinate(-200, 3000);
    BenchSettings settings;
    const int shortcutCards = kCards / 2;
    for (int i = 0; i < kCards; ++i) {
        BenchCard card;
        char id[40];
        // Gives 36 characters and the terminator, within the 40 of `id`. Card 1 becomes
        // 3f2a9c1f-0001-4001-a007-00001c2d3e50; the first group alone already differs from card to
        // card.
        std::snprintf(id, sizeof id, "%08x-%04x-4%03x-a%03x-%012x", 0x3f2a9c1eu + static_cast<unsigned>(i),
                      i & 0xFFFF, i & 0xFFF, (i * 7) & 0xFFF, 0x1c2d3e4fu + static_cast<unsigned>(i));
        card.windowId = id;
        card.windowTitle = "\xE3\x83\xA1\xE3\x83\xA2 #" + std::to_string(i);
        card.titleBarColor = "#CC2D5B8C";
        card.contentBackgroundColor = "#CC1E3A5F";
        card.colorPresetId = i % 3 == 0 ? "blue" : "green";
        card.semiTransparent = i % 4 == 0;
        card.chromePinned = i % 5 == 0;
        // Every seventh card, from card 0 on, has no position. Its coordinates are drawn all the
        // same, so this choice doesn't shift the random sequence.
        card.hasPosition = i % 7 != 0;
        // Odd cards get a half and `top` often a quarter (101 * 1.25 is 126.25), so the number
        // parsing meets fractions and negative values as well as whole numbers.
        card.left = coordinate(random) + 0.5 * (i % 2);
        card.top = coordinate(random) * 1.25;
        card.width = 520 + i % 40;
        card.height = 600.0 / 3.0 + i;
        card.textCard = i % 2 == 0;
        if (card.textCard) {
            // Cards 0, 100, 200, 300 and 400 get the 1 MB memos, about half of the document; the
            // other 245 memos average some 12 KB. The small size is drawn only when it is used.
            card.textContent = MemoText(random, i % 100 == 0 ? 1024 * 1024 : smallMemo(random));
        } else {
            for (int p = 0; p < kPaths / shortcutCards; ++p) {
                card.pinnedPaths.push_back("C:\\Users\\taro\\Documents\\\xE3\x83\x97\xE3\x83\xAD\xE3\x82\xB8"
                                           "\xE3\x82\xA7\xE3\x82\xAF\xE3\x83\x88\\" +
                                           std::to_string(i) + "\\report-" + std::to_string(p) + ".docx");
            }
        }
        settings.cards.push_back(std::move(card));
    }
    return settings;
}

void AppendBool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

// The settings writer's layout (two-space steps, one line feed per line, no line
// feed after the closing brace), to make the document that is parsed.
std::string BuildSettingsText(const BenchSettings& settings, std::size_t reserve = 16384) {
    std::string out;
    out.reserve(reserve);
    out += "{\n  \"autoUpdate\": ";
    AppendBool(out, settings.autoUpdate);
    out += ",\n  \"pinnedPaths\": [],\n  \"windows\": [";
    // Without cards the array closes on its own line as `[]`, and the loop's line feeds and
    // indentation are left out.
    if (settings.cards.empty()) {
        out += "]\n}";
        return out;
    }
    out += '\n';
    for (std::size_t i = 0; i < settings.cards.size(); ++i) {
        const BenchCard& card = settings.cards[i];
        out += "    {\n      \"windowId\": ";
        AppendJsonString(out, card.windowId);
        out += ",\n      \"windowTitle\": ";
        AppendJsonString(out, card.windowTitle);
        out += ",\n      \"titleBarColor\": ";
        AppendJsonString(out, card.titleBarColor);
        out += ",\n      \"contentBackgroundColor\": ";
        AppendJsonString(out, card.contentBackgroundColor);
        out += ",\n      \"borderColor\": \"#55FFFFFF\",\n      \"colorPresetId\": ";
        AppendJsonString(out, card.colorPresetId);
        out += ",\n      \"semiTransparent\": ";
        AppendBool(out, card.semiTransparent);
        out += ",\n      \"chromePinned\": ";
        AppendBool(out, card.chromePinned);
        out += ",\n      \"contentPanelExpanded\": true,\n      \"excludeFromScreenCapture\": ";
        AppendBool(out, card.excludeFromScreenCapture);
        out += ",\n      \"left\": ";
        if (card.hasPosition) {
            AppendJsonNumber(out, card.left);
        } else {
            out += "null";
        }
        out += ",\n      \"top\": ";
        if (card.hasPosition) {
            AppendJsonNumber(out, card.top);
        } else {
            out += "null";
        }
        out += ",\n      \"width\": ";
        AppendJsonNumber(out, card.width);
        out += ",\n      \"height\": ";
        AppendJsonNumber(out, card.height);
        out += ",\n      \"cardKind\": ";
        AppendJsonString(out, card.textCard ? "text" : "shortcut");
        // Both kinds of card write both fields: a shortcut card has an empty string here, and a
        // text card an empty `pinnedPaths` array below.
        out += ",\n      \"textContent\": ";
        AppendJsonString(out, card.textContent);
        out += ",\n      \"pinnedPaths\": [";
        if (!card.pinnedPaths.empty()) {
            out += '\n';
            for (std::size_t p = 0; p < card.pinnedPaths.size(); ++p) {
                out += "        ";
                AppendJsonString(out, card.pinnedPaths[p]);
                // JSON allows no comma after the last element, so only the paths before it get
                // one; the cards below follow the same rule.
                out += p + 1 < card.pinnedPaths.size() ? ",\n" : "\n";
            }
            out += "      ";
        }
        out += "]\n    }";
        out += i + 1 < settings.cards.size() ? ",\n" : "\n";
    }
    out += "  ]\n}";
    return out;
}

// Made on the first call and kept for the whole process, so the document and the summary line
// speak of the same cards.
const BenchSettings& Settings() {
    static const BenchSettings settings = MakeSettings();
    return settings;
}

// Every parser reads this one string, which keeps the comparison fair. main asks for its size
// before the benchmarks run, so building it falls into no timing.
const std::string& Document() {
    static const std::string document = BuildSettingsText(Settings());
    return document;
}

void ParseSorvin(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        // Declared inside the loop, so each iteration starts from an empty value, and building and
        // freeing the tree both count in the time, as they do for RapidJSON below.
        JsonValue value;
        if (!ParseJsonDocument(text, value)) {
            // SkipWithError marks the run as failed but doesn't leave the loop, so the break has
            // to. RatioReporter then leaves the run out of the ratios.
            state.SkipWithError("document did not parse");
            break;
        }
        // Makes the result count as used, so the compiler can't drop the parse.
        benchmark::DoNotOptimize(value.members.data());
    }
    // Bytes over all iterations, from which the library prints the throughput beside the time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ParseRapidJson(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        rapidjson::Document document;
        // The parse from a pointer and a length leaves the shared text untouched; an in-situ parse
        // would overwrite it for the iterations and benchmarks that follow.
        document.Parse(text.data(), text.size());
        if (document.HasParseError()) {
            state.SkipWithError("RapidJSON refused the document");
            break;
        }
        benchmark::DoNotOptimize(&document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// simdjson's parser keeps its buffers from one document to the next, as it is
// meant to be used; the input is padded once, outside the loop.
void ParseSimdjson(benchmark::State& state) {
    const std::string& text = Document();
    const simdjson::padded_string padded(text);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        // Only a view into the parser's buffers, valid until its next parse, so little is built or
        // freed per iteration here, unlike in the two benchmarks above.
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
            state.SkipWithError("simdjson refused the document");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Keeps each benchmark's time per iteration for the summary.
// Keeps the time per iteration of every repetition of each benchmark for the
// summary: min and median of the repetitions, and the ratios of both.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as mean and standard
            // deviation; taking them as samples would distort the summary, so only real,
            // successful runs count. The time is per iteration in the benchmark's unit, which must
            // stay milliseconds for the labels in PrintRatio.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            }
        }
        // The base class still prints the usual console table.
        ConsoleReporter::ReportRuns(runs);
    }

    // A goal of 0 reports the ratio only.
    void PrintRatio(const char* label, const std::string& measured, const std::string& baseline,
                    double goal) const {
        const auto m = times_.find(measured);
        const auto b = times_.find(baseline);
        // A benchmark that failed or was filtered out on the command line has no times, and its
        // ratio is left out without a message.
        if (m == times_.end() || b == times_.end()) {
            return;
        }
        const Summary ms = Summarise(m->second);
        const Summary bs = Summarise(b->second);
        // Guards the two divisions below against a zero baseline.
        if (bs.min <= 0 || bs.median <= 0) {
            return;
        }
        // Below 1 means the measured parser is faster: 12 ms against 10 ms gives 1.2x, which
        // misses a goal of 1.0. The goal is judged by the medians; the ratio of the minima is only
        // printed.
        const double ratio = ms.median / bs.median;
        std::printf(
            "%-20s %7.2f / %7.2f ms vs %7.2f / %7.2f ms (min / median of %zu): %.3fx median, %.3fx min",
            label, ms.min, ms.median, bs.min, bs.median, m->second.size(), ratio, ms.min / bs.min);
        if (goal <= 0) {
            std::printf("  (reported, no goal)\n");
        } else {
            std::printf("  (goal <= %.1fx: %s)\n", goal, ratio <= goal ? "met" : "missed");
        }
    }

  private:
    struct Summary {
        double min = 0;
        double median = 0;
    };
    // Takes its own copy, so sorting leaves the kept times in their order. For five repetitions
    // the median is the third smallest; for an even count it is the upper of the middle two.
    static Summary Summarise(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? Summary{} : Summary{values.front(), values[values.size() / 2]};
    }
    std::map<std::string, std::vector<double>> times_;
};

} // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags out of argv, so whatever is left for the next check is unknown
    // and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::printf("settings document: %zu cards, %.2f MB\n", Settings().cards.size(),
                static_cast<double>(Document().size()) / (1024.0 * 1024.0));
    // Several repetitions by default, for the min and median of the summary.
    using Function = void (*)(benchmark::State&);
    // The names are also the keys PrintRatio looks up below; after a rename on one side only, the
    // ratio would silently vanish.
    const std::pair<const char*, Function> benchmarks[] = {{"Parse/Sorvin", ParseSorvin},
                                                           {"Parse/RapidJSON", ParseRapidJson},
                                                           {"Parse/simdjson", ParseSimdjson}};
    for (const auto& [name, function] : benchmarks) {
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->Repetitions(5);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, which fills the reporter's times. A missed goal is only printed: the
    // exit code stays 0.
    reporter.PrintRatio("parse vs RapidJSON", "Parse/Sorvin", "Parse/RapidJSON", 1.0);
    reporter.PrintRatio("parse vs simdjson", "Parse/Sorvin", "Parse/simdjson", 0);
    benchmark::Shutdown();
    return 0;
}
