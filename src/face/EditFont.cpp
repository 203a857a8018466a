/*
 * Sets an edit control's font, then clears its side margins.
 */
#include "face/EditFont.h"

void SetEditFont(HWND edit, HFONT font) {
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}
