/*
 * Clears the edit on mouse-up, after the base class's own handling.
 */
#include "shellkit/mask_edit_fixed.h"

void TJvMaskEditFixed::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TMaskEdit::MouseUp(Button, Shift, X, Y);
  SetText("");
  SetSelStart(0);
  SetSelLength(0);
}
