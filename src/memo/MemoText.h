#pragma once
// The memo's text in its two forms: the control's own, where a paragraph ends with CR alone, and the
// record's, where it ends with CR LF. Plain values in, plain values out.
#include "memo/LineFilter.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// `text` with every CR followed by an LF, as the rich edit gives it with GT_USECRLF, into `out`
// (replaced; its buffer is reused where large enough).
void CrLfFromCr(std::wstring_view text, std::wstring& out);

// `record`, the CR LF form of a text, becomes the CR LF form of that text with everything between its
// first `from` and its last `tail` characters (counted in the CR form) replaced by `piece` (CR form).
// False, with `record` unchanged, when those parts of `record` are not in the CR LF form (a CR without
// its LF) or the two ranges overlap.
bool SpliceCrLf(std::wstring& record, size_t from, size_t tail, std::wstring_view piece);

// The text loads into the rich edit and reads back unchanged: its line ends are CR LF alone and it
// holds no NUL nor any other character the control may treat as a break or a stop.
bool ReadsBackUnchanged(std::wstring_view text);

// What turns a memo showing one CR LF text into one showing another, in the control's indices: the
// characters [from, from + removed) make way for `piece` (CR form). The parts both texts share at
// their start and end stay, cut where no CR LF pair or surrogate pair is parted.
struct MemoSplice {
    size_t from = 0;
    size_t removed = 0;
    std::wstring piece;
    // Where a caret at `index` stands afterwards: as it was before the change, moved on by it after
    // the change, and at the end of the new piece at the latest when it was inside.
    size_t Moved(size_t index) const;
};
// Empty unless both texts read back unchanged (ReadsBackUnchanged), as only then do their CR LF
// places map onto the control's indices.
std::optional<MemoSplice> SpliceBetween(std::wstring_view before, std::wstring_view after);

// Where the block of a load in pieces that starts at `start` ends: at the end of the first line that
// ends after `size` characters, when one ends within as many again; otherwise there, moved on past a
// place that would part a CR from the CR or LF after it or the halves of a surrogate pair, which
// the control, taking the blocks one by one, would read as other characters than the whole text.
// The end of the text when less than `size` characters are left.
size_t LoadBlockEnd(std::wstring_view text, size_t start, size_t size);

// LineSpanAt of a text in the control's form, found in its CR LF form `crlf` (the record's copy) with
// the control's indices: `index` and the span count a CR LF as one character. Only the text before the
// line is scanned, and only for its CRs. Empty when `crlf` is no CR LF form up to the line: a CR there
// without its LF.
std::optional<TextSpan> LineSpanAtInCrLf(std::wstring_view crlf, std::ptrdiff_t index);

// LineSpanAtInCrLf for one CR LF text asked again and again: the places it scanned are kept, every
// `stride` places, with the count of CRs before them, and a later look-up starts from the last one
// before its index. Clear when the text is another; KeepBefore when it changed from an index on.
class CrLfIndex {
  public:
    CrLfIndex() = default;
    explicit CrLfIndex(size_t stride) : stride_(stride) {}
    void Clear() { points_.clear(); }
    // The text changed from the control's index `index` on; what lies before stays known.
    void KeepBefore(size_t index);
    std::optional<TextSpan> LineSpanAt(std::wstring_view crlf, std::ptrdiff_t index);

  private:
    struct Point {
        size_t place; // in the CR LF text, never between a CR and its LF
        size_t crs;   // before it, each with its LF
    };
    size_t stride_ = 4096;
    std::vector<Point> points_;
};
