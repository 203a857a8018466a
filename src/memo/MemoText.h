#pragma once
// The memo's text in its two forms: the control's own, where a paragraph ends with CR alone, and the
// record's, where it ends with CR LF. Plain values in, plain values out.
#include <string>
#include <string_view>

// `text` with every CR followed by an LF, as the rich edit gives it with GT_USECRLF, into `out`
// (replaced; its buffer is reused where large enough).
void CrLfFromCr(std::wstring_view text, std::wstring& out);
