#pragma once
// What the search window finds: every card's lines (a memo's lines, a shortcut card's tile names)
// split and folded once per change of the card, and for each query the matching lines grouped by
// card. Plain values only: the window hands the cards in and paints the rows that come out.
#include "memo/LineFilter.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One card as the search lists it.
struct SearchCard {
    std::wstring id; // the card's windowId
    std::wstring title;
    bool hidden = false;
    bool shortcut = false;
    unsigned long color = 0; // the card's preset colour (COLORREF)

    friend bool operator==(const SearchCard&, const SearchCard&) = default;
};

// One row of the results: a group's heading (line -1) or one matching line of that card.
struct SearchRow {
    size_t card = 0; // index into SearchIndex::Cards()
    std::ptrdiff_t line = -1;
    std::wstring_view text; // into the index; valid until its next change

    bool IsHeading() const { return line < 0; }
};

class SearchIndex {
  public:
    // A refresh names every card that exists, each with its current lines; cards it does not name
    // are dropped at EndRefresh. A card's text is split and folded again only when it changed.
    void BeginRefresh();
    // `text` is a memo with any line ends.
    void PutTextCard(const SearchCard& card, std::wstring_view text);
    // One line per tile name.
    void PutShortcutCard(const SearchCard& card, const std::vector<std::wstring>& names);
    void EndRefresh();

    const std::vector<SearchCard>& Cards() const { return cards_; }
    // The number of characters held, for the benchmarks.
    size_t TextSize() const;

    // The rows for a query folded with ToLowerInvariant (`rows` replaced): cards with at least one
    // matching line, in the window list's order of titles, each as its heading and then its matching
    // lines in text order. Nothing for the empty query.
    void Query(std::wstring_view foldedQuery, std::vector<SearchRow>& rows) const;

  private:
    void Put(const SearchCard& card, std::wstring_view text);

    std::vector<SearchCard> cards_;
    std::vector<SplitText> lines_;
    std::vector<bool> seen_;
    std::vector<size_t> order_;
    std::wstring scratch_;
    mutable std::vector<size_t> numbers_;
};

// The heading of a group: the title, marked as the window list marks a hidden card.
std::wstring SearchHeadingText(const SearchCard& card);
