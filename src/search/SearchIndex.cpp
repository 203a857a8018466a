/*
 * Keeps three parallel arrays, cards_, lines_ and seen_, in which one index stands for one card,
 * and answers queries from them. BeginRefresh clears the marks, Put stores a card and marks it,
 * and EndRefresh drops the unmarked ones and sorts the rest into order_, which Query walks. The
 * row texts are views of strings held here, so the rows must be thrown away before the next
 * refresh starts.
 */
#include "search/SearchIndex.h"

#include "dialogs/WindowListEntries.h"

#include <algorithm>

void SearchIndex::BeginRefresh() {
    seen_.assign(cards_.size(), false);
}

void SearchIndex::Put(const SearchCard& card, std::wstring_view text) {
    const auto found = std::find_if(cards_.begin(), cards_.end(),
                                    [&](const SearchCard& known) { return known.id == card.id; });
    const size_t i = static_cast<size_t>(found - cards_.begin());
    if (found == cards_.end()) {
        // A new card goes on to the split below even with an empty text; the early return is for
        // known cards.
        cards_.push_back(card);
        lines_.emplace_back();
        seen_.push_back(true);
    } else {
        // Title, colour and hidden flag are taken even when the text is unchanged.
        cards_[i] = card;
        seen_[i] = true;
        // The text itself is the test of a change: a comparison costs less than a fold, and no count
        // of edits kept elsewhere can miss one.
        if (lines_[i].text == text) {
            return;
        }
    }
    lines_[i].text.assign(text);
    SplitAndFoldLines(lines_[i]);
}

void SearchIndex::PutTextCard(const SearchCard& card, std::wstring_view text) {
    Put(card, text);
}

void SearchIndex::PutShortcutCard(const SearchCard& card, const std::vector<std::wstring>& names) {
    scratch_.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            scratch_ += L'\n';
        }
        // A name never holds a line break; one that did would shift the tiles after it.
        std::wstring name = names[i];
        std::replace_if(
            name.begin(), name.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }, L' ');
        scratch_ += name;
    }
    Put(card, scratch_);
}

void SearchIndex::EndRefresh() {
    size_t kept = 0;
    for (size_t i = 0; i < cards_.size(); ++i) {
        if (i < seen_.size() && seen_[i]) {
            // Closes the gaps in place: of cards 0, 1 and 2 with 1 unseen, 2 moves to 1 and the
            // arrays shrink to 2.
            if (kept != i) {
                cards_[kept] = std::move(cards_[i]);
                lines_[kept] = std::move(lines_[i]);
            }
            ++kept;
        }
    }
    cards_.resize(kept);
    lines_.resize(kept);
    seen_.clear();
    // Indices and titles may both have changed, so the order is made anew.
    std::vector<std::wstring> titles;
    titles.reserve(cards_.size());
    for (const SearchCard& card : cards_) {
        titles.push_back(card.title);
    }
    order_ = WindowListOrder(titles);
}

size_t SearchIndex::TextSize() const {
    size_t size = 0;
    for (const SplitText& split : lines_) {
        size += split.text.size();
    }
    return size;
}

void SearchIndex::Query(std::wstring_view foldedQuery, std::vector<SearchRow>& rows) const {
    rows.clear();
    if (foldedQuery.empty()) {
        return;
    }
    for (const size_t card : order_) {
        if (card >= lines_.size()) {
            continue;
        }
        const SplitText& split = lines_[card];
        FilterLineNumbers(split, foldedQuery, numbers_);
        if (numbers_.empty()) {
            continue;
        }
        rows.push_back(SearchRow{card, -1, cards_[card].title});
        for (const size_t line : numbers_) {
            rows.push_back(SearchRow{card, static_cast<std::ptrdiff_t>(line), split.Line(line)});
        }
    }
}

std::wstring SearchHeadingText(const SearchCard& card) {
    return WindowListEntryText(card.title, card.hidden);
}
