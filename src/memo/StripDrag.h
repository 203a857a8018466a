#pragma once
// The mouse on the memo's scroll strip: whether the pointer is over it (the thumb then looks hot), and
// a drag of the thumb, which shows the line as many lines on from the one shown when the thumb was
// grabbed as the thumb has moved.
#include "draw/Drawing.h"

#include <windows.h>

class StripDrag {
  public:
    bool Hot() const { return hover_ || dragging_; }
    bool Dragging() const { return dragging_; }
    // True when the pointer came onto the strip or left it.
    bool HoverChanged(bool over) {
        if (over == hover_) {
            return false;
        }
        hover_ = over;
        return true;
    }
    // True when the pointer was over the strip.
    bool ClearHover() {
        const bool had = hover_;
        hover_ = false;
        return had;
    }
    void Grab(int y, double firstLine) {
        startY_ = y;
        startLine_ = firstLine;
        dragging_ = true;
    }
    // The first line to show with the thumb held at `y`.
    int TargetLine(const ScrollGeometry& geometry, int y, int dpi) const {
        return static_cast<int>(startLine_ + ThumbDragDelta(geometry, y - startY_, dpi) + 0.5);
    }
    // Ends a drag on button up or a lost capture (EndThumbDrag); false when none ran.
    bool End(HWND surface, bool releaseCapture) { return EndThumbDrag(dragging_, surface, releaseCapture); }

  private:
    bool hover_ = false;
    bool dragging_ = false;
    int startY_ = 0;
    double startLine_ = 0;
};
