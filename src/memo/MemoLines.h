#pragma once
// The memo as the filter last read it, split into lines, and the lines of it that match the filter.
// The matches are views into that read, so the two live here together and change only together:
// the read is replaced only by Reread, which empties the matches before it touches the text, and
// both go when the panel goes. A move takes the matches along as places in the text, so they point
// into the text of the object they moved to, wherever the move put its characters.
#include "memo/LineFilter.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class MemoLines {
  public:
    MemoLines() = default;
    MemoLines(const MemoLines&) = delete;
    MemoLines& operator=(const MemoLines&) = delete;
    MemoLines(MemoLines&& other) noexcept { TakeFrom(other); }
    MemoLines& operator=(MemoLines&& other) noexcept {
        if (this != &other) {
            TakeFrom(other);
        }
        return *this;
    }

    // `read(text)` puts the memo's text, with its own line ends, into `text`, whose buffer it may
    // reuse; the text is then split and folded. No line matches until the next Filter.
    template <typename Read> void Reread(Read&& read) {
        matches_.clear();
        std::forward<Read>(read)(split_.text);
        SplitAndFoldLines(split_);
        current_ = true;
    }
    // The memo changed since the last read (or was never read): the text is not the memo's, and the
    // filter reads it again before it matches.
    void MarkStale() { current_ = false; }
    bool Current() const { return current_; }
    void Filter(std::wstring_view foldedFilter) { FilterLines(split_, foldedFilter, matches_); }
    void ClearMatches() { matches_.clear(); }

    // The text of the last read.
    const std::wstring& Text() const { return split_.text; }
    const SplitText& Split() const { return split_; }
    const std::vector<std::wstring_view>& Matches() const { return matches_; }

  private:
    void TakeFrom(MemoLines& other) noexcept {
        const wchar_t* const from = other.split_.text.data();
        split_ = std::move(other.split_);
        matches_ = std::move(other.matches_);
        current_ = other.current_;
        other.current_ = false;
        for (std::wstring_view& match : matches_) {
            match = std::wstring_view(split_.text.data() + (match.data() - from), match.size());
        }
        other.split_ = SplitText{};
        other.matches_.clear();
    }

    SplitText split_;
    std::vector<std::wstring_view> matches_;
    bool current_ = false;
};
