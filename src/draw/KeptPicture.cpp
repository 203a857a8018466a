/*
 * Pairs a memory context with a bitmap and remakes both only when the requested size differs from
 * the kept one. Drop is the shared teardown for a resize, a refused creation and destruction.
 */
#include "draw/KeptPicture.h"

HDC KeptPicture::Prepare(HDC compatible, int width, int height, bool& fresh) {
    fresh = false;
    if (Holds(width, height)) {
        return dc_.get();
    }
    Drop();
    fresh = true;
    dc_.reset(CreateCompatibleDC(compatible));
    bitmap_.reset(CreateCompatibleBitmap(compatible, width, height));
    if (!dc_ || !bitmap_) {
        Drop();
        return nullptr;
    }
    previous_ = SelectObject(dc_.get(), bitmap_.get());
    width_ = width;
    height_ = height;
    return dc_.get();
}

bool KeptPicture::Move(const RECT& area, int dy) {
    if (!dc_) {
        return false;
    }
    // ScrollDC is the copy of a picture onto itself with overlap; the uncovered part stays as it was.
    return ScrollDC(dc_.get(), 0, dy, &area, &area, nullptr, nullptr) != 0;
}

void KeptPicture::Drop() {
    // A bitmap still selected into a context cannot be deleted, so the earlier one goes back
    // first.
    if (dc_ && previous_ != nullptr) {
        SelectObject(dc_.get(), previous_);
    }
    previous_ = nullptr;
    dc_.reset();
    bitmap_.reset();
    width_ = 0;
    height_ = 0;
}
