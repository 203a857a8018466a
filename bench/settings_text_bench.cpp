// The settings text of a large document built by the program's own writer (BuildSettingsText from the
// UTF-16 records, the code that every save runs) against RapidJSON's PrettyWriter writing the same
// layout from the same records, built with its SSE4.2 string scan. RapidJSON runs two ways: transcoding
// the UTF-16 strings itself, and writing UTF-8 that WideCharToMultiByte made from them (where its SSE4.2
// scan applies); the faster one is the yardstick. Both must write exactly as many bytes. The variants
// take turns within every round; prints min and median of each and the ratios from the same run.
// The memos hold no control character from 0x1A to 0x1F: RapidJSON 1.1's SSE4.2 scan lets those through
// unescaped (its threshold is 0x19), which writes invalid JSON and fewer bytes.
#include "BenchSupport.h"
#include "settings/CardRecord.h"
#include "settings/SettingsDocument.h"
#include "settings/TextConvert.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr int kCards = 500;
constexpr int kPaths = 20000;

using bench::NowMs;

std::wstring MemoText(std::mt19937& random, size_t targetUnits) {
    static const wchar_t* const kLines[] = {
        L"Meeting notes: ship the \"fast path\" before Friday",
        L"買い物リスト：牛乳、卵、パン",
        L"\t- indented item with a tab and C:\\path\\to\\file.txt",
        L"東京都千代田区 1-2-3 \U0001F600\U0001F389",
        L"https://example.invalid/some/long/url?query=1&other=2#fragment",
        L"",
        L"The quick brown fox jumps over the lazy dog. 0123456789",
        L"今日はいい天気ですね。 Café naïve\f",
    };
    std::uniform_int_distribution<size_t> pick(0, std::size(kLines) - 1);
    std::wstring text;
    text.reserve(targetUnits + 128);
    while (text.size() < targetUnits) {
        text += kLines[pick(random)];
        text += L"\r\n";
    }
    return text;
}

// 500 cards, every other one a memo (a few of 1 M characters, the rest some K), the others shortcut
// cards sharing 20,000 paths: about 10 MB of text. Geometry in quarters, which both writers print
// with the same digits.
AppSettings MakeSettings() {
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> smallMemo(0, 16000);
    std::uniform_int_distribution<int> coordinate(-200, 3000);
    AppSettings settings;
    settings.autoUpdate = true;
    for (int i = 0; i < kCards; ++i) {
        auto card = std::make_unique<CardRecord>();
        wchar_t id[40];
        swprintf(id, 40, L"%08x%04x4%03xa%03x%012x", 0x3f2a9c1eu + static_cast<unsigned>(i), i & 0xFFFF,
                 i & 0xFFF, (i * 7) & 0xFFF, 0x1c2d3e4fu + static_cast<unsigned>(i));
        card->windowId = id;
        card->windowTitle = L"メモ #" + std::to_wstring(i);
        card->colorPresetId = i % 3 == 0 ? L"navy" : L"forest";
        card->semiTransparent = i % 4 == 0;
        card->chromePinned = i % 5 == 0;
        card->excludeFromScreenCapture = i % 6 == 0;
        card->hasPosition = i % 7 != 0;
        card->left = coordinate(random) + 0.5 * (i % 2);
        card->top = coordinate(random) * 1.25;
        card->width = 520 + i % 40;
        card->height = 200 + i;
        card->kind = i % 2 == 0 ? CardKind::Text : CardKind::Shortcut;
        if (card->kind == CardKind::Text) {
            card->textContent = MemoText(random, i % 100 == 0 ? 1024 * 1024 : smallMemo(random));
        } else {
            for (int p = 0; p < kPaths / (kCards / 2); ++p) {
                card->pinnedPaths.push_back(L"C:\\Users\\taro\\Documents\\プロジェクト\\" +
                                            std::to_wstring(i) + L"\\report-" + std::to_wstring(p) +
                                            L".docx");
            }
        }
        settings.records.push_back(std::move(card));
    }
    return settings;
}

// Whole numbers as integers (the program's "%.15g" writes no decimal point), the rest as RapidJSON's
// shortest form, which for these quarters has the same digits.
template <typename Writer> void Number(Writer& writer, double value) {
    if (value == static_cast<double>(static_cast<long long>(value))) {
        writer.Int64(static_cast<long long>(value));
    } else {
        writer.Double(value);
    }
}

// The program's layout through a RapidJSON writer; `text` hands a UTF-16 string to the writer in the
// writer's source encoding.
template <typename Writer, typename Key, typename Text>
void WriteDocument(Writer& writer, const AppSettings& settings, const Key& key, const Text& text) {
    writer.SetIndent(' ', 2);
    writer.StartObject();
    key("autoUpdate");
    writer.Bool(settings.autoUpdate);
    key("pinnedPaths");
    writer.StartArray();
    writer.EndArray();
    key("windows");
    writer.StartArray();
    for (const auto& pointer : settings.records) {
        const CardRecord& record = *pointer;
        const ColorPreset& preset = GetPreset(record.colorPresetId);
        writer.StartObject();
        key("windowId");
        text(record.windowId);
        key("windowTitle");
        text(record.windowTitle);
        key("titleBarColor");
        text(std::wstring(preset.colorText, preset.colorText + strlen(preset.colorText)));
        key("contentBackgroundColor");
        text(std::wstring(preset.colorText, preset.colorText + strlen(preset.colorText)));
        key("borderColor");
        text(std::wstring(L"#55FFFFFF"));
        key("colorPresetId");
        text(std::wstring(preset.id));
        key("semiTransparent");
        writer.Bool(record.semiTransparent);
        key("chromePinned");
        writer.Bool(record.chromePinned);
        key("contentPanelExpanded");
        writer.Bool(true);
        key("excludeFromScreenCapture");
        writer.Bool(record.excludeFromScreenCapture);
        key("left");
        record.hasPosition ? Number(writer, record.left) : (void)writer.Null();
        key("top");
        record.hasPosition ? Number(writer, record.top) : (void)writer.Null();
        key("width");
        Number(writer, record.width);
        key("height");
        Number(writer, record.height);
        key("cardKind");
        text(std::wstring(record.kind == CardKind::Text ? L"text" : L"shortcut"));
        key("textContent");
        text(record.textContent);
        key("pinnedPaths");
        writer.StartArray();
        for (const std::wstring& path : record.pinnedPaths) {
            text(path);
        }
        writer.EndArray();
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
}

using Utf16Source = rapidjson::UTF16<wchar_t>;

// RapidJSON transcoding the records' UTF-16 itself.
size_t RapidJsonFromUtf16(const AppSettings& settings, rapidjson::StringBuffer& buffer) {
    buffer.Clear();
    rapidjson::PrettyWriter<rapidjson::StringBuffer, Utf16Source, rapidjson::UTF8<>> writer(buffer);
    wchar_t keyText[64];
    const auto key = [&](const char* name) {
        const size_t length = strlen(name);
        for (size_t i = 0; i <= length; ++i) {
            keyText[i] = static_cast<wchar_t>(name[i]);
        }
        writer.Key(keyText, static_cast<rapidjson::SizeType>(length));
    };
    const auto text = [&](const std::wstring& value) {
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    };
    WriteDocument(writer, settings, key, text);
    return buffer.GetSize();
}

// RapidJSON writing UTF-8 (its SSE4.2 scan) converted from the records by the system, one string at a
// time into one reused buffer.
size_t RapidJsonFromUtf8(const AppSettings& settings, rapidjson::StringBuffer& buffer) {
    buffer.Clear();
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    std::string utf8;
    const auto key = [&](const char* name) {
        writer.Key(name, static_cast<rapidjson::SizeType>(strlen(name)));
    };
    const auto text = [&](const std::wstring& value) {
        WideToUtf8Into(value, utf8);
        writer.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
    };
    WriteDocument(writer, settings, key, text);
    return buffer.GetSize();
}

struct Summary {
    double min = 0;
    double median = 0;
};

Summary Summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? Summary{} : Summary{values.front(), values[values.size() / 2]};
}
} // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 15;
    setvbuf(stdout, nullptr, _IONBF, 0);
#if !defined(RAPIDJSON_SSE42)
    printf("note: RapidJSON is built without SSE4.2 here\n");
#endif

    const AppSettings settings = MakeSettings();
    const std::string reference = BuildSettingsText(settings);
    rapidjson::StringBuffer fromUtf16;
    rapidjson::StringBuffer fromUtf8;
    const size_t utf16Bytes = RapidJsonFromUtf16(settings, fromUtf16);
    const size_t utf8Bytes = RapidJsonFromUtf8(settings, fromUtf8);
    printf("settings document: %d cards, %.2f MB (program's writer %zu bytes, RapidJSON %zu and %zu)\n",
           kCards, reference.size() / (1024.0 * 1024.0), reference.size(), utf16Bytes, utf8Bytes);
    if (utf16Bytes != reference.size() || utf8Bytes != reference.size()) {
        printf("the writers do not write the same number of bytes: the comparison would not be fair\n");
        return 1;
    }
    printf("byte for byte the same text: %s\n",
           std::memcmp(fromUtf8.GetString(), reference.data(), reference.size()) == 0 ? "yes" : "no");

    struct Variant {
        const char* name;
        std::function<size_t()> run;
        std::vector<double> ms;
    };
    std::string copy;
    std::vector<Variant> variants = {
        {"program's writer (BuildSettingsText)", [&] { return BuildSettingsText(settings).size(); }, {}},
        {"RapidJSON PrettyWriter, UTF-16 in", [&] { return RapidJsonFromUtf16(settings, fromUtf16); }, {}},
        {"RapidJSON PrettyWriter SSE4.2, UTF-8 in",
         [&] { return RapidJsonFromUtf8(settings, fromUtf8); },
         {}},
        {"copy of the finished text (floor)",
         [&] {
             copy.assign(reference.data(), reference.size());
             return copy.size();
         },
         {}},
    };
    for (int round = 0; round <= rounds; ++round) {
        for (size_t i = 0; i < variants.size(); ++i) {
            Variant& variant = variants[(i + static_cast<size_t>(round)) % variants.size()];
            const double start = NowMs();
            const size_t bytes = variant.run();
            const double ms = NowMs() - start;
            if (bytes != reference.size()) {
                printf("%s wrote %zu bytes\n", variant.name, bytes);
                return 1;
            }
            if (round > 0) { // the first round warms the caches and the allocator
                variant.ms.push_back(ms);
            }
        }
    }

    printf("\nbuilding the settings text, %d rounds (min / median ms)\n", rounds);
    std::vector<Summary> summaries;
    for (const Variant& variant : variants) {
        summaries.push_back(Summarise(variant.ms));
        printf("  %-42s %8.2f %8.2f\n", variant.name, summaries.back().min, summaries.back().median);
    }
    const Summary& own = summaries[0];
    // The text is built on the save worker, never on the window's thread (settings_save_bench holds the
    // goal of the window's share): this figure says how the writer stands against the strongest peer,
    // with no goal of its own.
    const size_t best = summaries[1].median <= summaries[2].median ? 1 : 2;
    printf("\nprogram's writer vs the faster RapidJSON (%s): %.2fx median, %.2fx min (no goal: the save\n"
           "worker builds the text; the window's share is settings_save_bench's)\n",
           variants[best].name, own.median / summaries[best].median, own.min / summaries[best].min);
    printf("program's writer vs the copy of its text: %.2fx median\n", own.median / summaries[3].median);
    return 0;
}
