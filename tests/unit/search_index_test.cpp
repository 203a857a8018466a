// The search across cards: matching as a card's filter matches, grouping by card, the window list's
// order of titles, and a refresh that follows edits, renames and deletions.
#include "memo/LineFilter.h"
#include "search/SearchIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Fills a SearchIndex between BeginRefresh and EndRefresh, queries it and compares the rows,
// flattened to strings by Describe. A refresh names the cards that exist, and a card it does not
// name is gone afterwards. Matching rows come grouped under a heading per card, ordered by title.
// One test takes its expected rows from FilterLines instead of writing them out, which ties the
// search to the filter on a card.
SearchCard Card(const wchar_t* id, const wchar_t* title, bool hidden = false, bool shortcut = false) {
    SearchCard card;
    card.id = id;
    card.title = title;
    card.hidden = hidden;
    card.shortcut = shortcut;
    return card;
}

// "#title" for a heading, "title:line:text" for a line: the whole result in one comparable list.
std::vector<std::wstring> Describe(const SearchIndex& index, const std::wstring& typed) {
    std::vector<SearchRow> rows;
    // The typed text is folded before the call, as it is for FilterLines below, so "APPLE" finds
    // "Apple pie".
    index.Query(ToLowerInvariant(typed), rows);
    std::vector<std::wstring> out;
    for (const SearchRow& row : rows) {
        // row.card is an index into Cards(), whose order need not be that of the rows, so the card
        // has to be looked up through it.
        const SearchCard& card = index.Cards()[row.card];
        if (row.IsHeading()) {
            EXPECT_EQ(row.text, card.title);
            out.push_back(L"#" + card.title);
        } else {
            out.push_back(card.title + L":" + std::to_wstring(row.line) + L":" + std::wstring(row.text));
        }
    }
    return out;
}

using Rows = std::vector<std::wstring>;
} // namespace

TEST(SearchIndex, GroupsMatchingLinesUnderTheirCardsInTheOrderOfTitles) {
    SearchIndex index;
    index.BeginRefresh();
    index.PutTextCard(Card(L"1", L"zeta"), L"Apple pie\r\nbanana\r\n\r\nAPPLE juice");
    index.PutTextCard(Card(L"2", L"Alpha", true), L"no fruit here\rpineapple");
    index.PutShortcutCard(Card(L"3", L"beta", false, true), {L"Apples.xlsx", L"Notes", L"pear.txt"});
    index.PutTextCard(Card(L"4", L"gamma"), L"nothing");
    index.EndRefresh();

    // Titles sort without regard to case, so Alpha precedes beta and zeta comes last although it
    // was put first. A card with no match, gamma, gets no heading.
    EXPECT_EQ(Describe(index, L"APPLE"),
              (Rows{L"#Alpha", L"Alpha:1:pineapple", L"#beta", L"beta:0:Apples.xlsx", L"#zeta",
                    L"zeta:0:Apple pie", L"zeta:3:APPLE juice"}));
    EXPECT_EQ(Describe(index, L"txt"), (Rows{L"#beta", L"beta:2:pear.txt"}));
    EXPECT_EQ(Describe(index, L"kiwi"), Rows{});
    // An empty query finds nothing rather than listing every line.
    EXPECT_EQ(Describe(index, L""), Rows{});
}

TEST(SearchIndex, MatchesExactlyTheLinesACardsFilterMatches) {
    // Letter case folds, widths and kana do not, spaces count: whatever the filter decides.
    const std::wstring memo =
        L"ＡＢＣ full width\nabc half\nカタカナ\nかたかな\nΣίσυφος\nσίσυφος\n a b \nÄrger\närger";
    SplitText split;
    split.text = memo;
    SplitAndFoldLines(split);
    SearchIndex index;
    index.BeginRefresh();
    index.PutTextCard(Card(L"1", L"memo"), memo);
    index.EndRefresh();
    for (const wchar_t* typed :
         {L"abc", L"ＡＢＣ", L"ｂ", L"カタ", L"かた", L"ΣΊΣ", L"a b", L" ", L"ÄR", L"e"}) {
        std::vector<std::wstring_view> filtered;
        FilterLines(split, ToLowerInvariant(typed), filtered);
        Rows expected;
        if (!filtered.empty()) {
            expected.push_back(L"#memo");
        }
        for (const std::wstring_view line : filtered) {
            size_t number = 0;
            // The filtered views point into split's own text, so the start address identifies the
            // line; comparing the words could stop at an earlier line with the same text. The loop
            // relies on every view coming from this split.
            while (split.Line(number).data() != line.data()) {
                ++number;
            }
            expected.push_back(L"memo:" + std::to_wstring(number) + L":" + std::wstring(line));
        }
        EXPECT_EQ(Describe(index, typed), expected);
    }
}

TEST(SearchIndex, ARefreshFollowsEditsRenamesAndDeletions) {
    SearchIndex index;
    index.BeginRefresh();
    index.PutTextCard(Card(L"1", L"one"), L"red\nblue");
    index.PutTextCard(Card(L"2", L"two"), L"red wine");
    index.EndRefresh();
    EXPECT_EQ(Describe(index, L"red"), (Rows{L"#one", L"one:0:red", L"#two", L"two:0:red wine"}));

    // Card 2 renamed before card 1 in the order, card 1 edited, a third card added.
    index.BeginRefresh();
    index.PutTextCard(Card(L"1", L"one"), L"blue\nred\nreddish");
    // The text is the same as before, but the new title and hidden flag must still be taken over.
    index.PutTextCard(Card(L"2", L"Aardvark", true), L"red wine");
    index.PutShortcutCard(Card(L"3", L"three", false, true), {L"Red.lnk"});
    index.EndRefresh();
    EXPECT_EQ(Describe(index, L"red"), (Rows{L"#Aardvark", L"Aardvark:0:red wine", L"#one", L"one:1:red",
                                             L"one:2:reddish", L"#three", L"three:0:Red.lnk"}));
    // Index 1 is card 2: Cards() follows the order of the Put calls here, while the rows above
    // list Aardvark first.
    EXPECT_TRUE(index.Cards()[1].hidden);

    // Card 1 deleted: not named by the refresh.
    index.BeginRefresh();
    index.PutTextCard(Card(L"2", L"Aardvark"), L"red wine");
    index.PutShortcutCard(Card(L"3", L"three", false, true), {L"Red.lnk", L"more red"});
    index.EndRefresh();
    EXPECT_EQ(Describe(index, L"red"), (Rows{L"#Aardvark", L"Aardvark:0:red wine", L"#three",
                                             L"three:0:Red.lnk", L"three:1:more red"}));
    // The deleted card leaves the list of cards as well, not just the results.
    EXPECT_EQ(index.Cards().size(), 2u);
}

TEST(SearchIndex, EqualTitlesKeepTheirOrderAndTileNamesStayOneALine) {
    SearchIndex index;
    index.BeginRefresh();
    // These titles differ only in case and so count as equal; the order of the Put calls decides,
    // not the ids, or "a" would come first.
    index.PutTextCard(Card(L"b", L"Same"), L"x second");
    index.PutTextCard(Card(L"a", L"same"), L"x first?");
    // The line break inside a tile name becomes a space, so the name stays on one row. The empty
    // name keeps number 1, which leaves "x after" at 2.
    index.PutShortcutCard(Card(L"c", L"tiles", false, true), {L"x\nsplit", L"", L"x after"});
    index.EndRefresh();
    EXPECT_EQ(Describe(index, L"x"), (Rows{L"#Same", L"Same:0:x second", L"#same", L"same:0:x first?",
                                           L"#tiles", L"tiles:0:x split", L"tiles:2:x after"}));
    EXPECT_EQ(SearchHeadingText(Card(L"h", L"hid", true)), L"hid（非表示）");
    EXPECT_EQ(SearchHeadingText(Card(L"v", L"shown")), L"shown");
}
