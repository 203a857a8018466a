// The same baseline with Sorvin's application manifest (common controls 6, DPI awareness), so the
// platform's own cost of a themed, DPI-aware process is measured apart from Sorvin's.
#include "minimal_window.cpp"
