/*
 * Stores the mask and reports a change once the new value is in place.
 */
#include "vcl/mask.h"

void TCustomMaskEdit::SetEditMask(const std::string& v) {
  if (v == editMask_) return;
  editMask_ = v;
  PropertyChanged("EditMask");
}
