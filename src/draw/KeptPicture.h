#pragma once
// A window's last painted picture, kept between paints in a bitmap of its client size: a paint then
// draws only what was marked for painting, and a scroll moves what is drawn already instead of
// drawing it again.
#include "draw/Handles.h"

#include <windows.h>

class KeptPicture {
  public:
    KeptPicture() = default;
    ~KeptPicture() { Drop(); }
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    // The memory context holding the picture, made or remade at width x height for the format
    // of `compatible`; `fresh` is set when nothing in it is drawn yet. Null when GDI refuses.
    HDC Prepare(HDC compatible, int width, int height, bool& fresh);
    // The picture is there and of this size.
    bool Holds(int width, int height) const { return bitmap_ && width == width_ && height == height_; }
    HDC dc() const { return dc_.get(); }
    // Moves the picture within `area` by dy pixels (down when positive); what moves out of the
    // area is lost, what is uncovered keeps its old pixels. False when GDI refuses.
    bool Move(const RECT& area, int dy);
    void Drop();

  private:
    MemoryDc dc_;
    BitmapHandle bitmap_;
    HGDIOBJ previous_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};
