/*
 * Steps a bounded position and writes it as text into an associated control. Setters and clicks
 * both end in SetPosition, which clamps, stores and refreshes the text. The associate is not
 * owned; a free notification clears the pointer when that control goes away.
 */
#include "vcl/up_down.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "rtl/sysutils.h"

// ---- TUpDown ----

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 17, 25); }

TUpDown::~TUpDown() {
  if (associate_) RemoveFreeNotification(associate_);
}

void TUpDown::SetMin(int v) {
  if (v == min_) return;
  min_ = v;
  PropertyChanged("Range");
  // Clamps again to the new range: at position 80, SetMax(50) moves it to 50 and updates the text.
  SetPosition(position_);
}

void TUpDown::SetMax(int v) {
  if (v == max_) return;
  max_ = v;
  PropertyChanged("Range");
  SetPosition(position_);
}

void TUpDown::SetPosition(int v) {
  // Min may be above Max, and std::clamp requires ordered bounds.
  v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  if (v == position_) return;
  position_ = v;
  PropertyChanged("Position");
  updateAssociate();
}

void TUpDown::SetThousands(bool v) {
  if (v == thousands_) return;
  thousands_ = v;
  updateAssociate();
}

void TUpDown::SetOrientation(TUDOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  PropertyChanged("Orientation");
}

void TUpDown::SetAlignButton(TUDAlignButton v) {
  if (v == alignButton_) return;
  alignButton_ = v;
  PropertyChanged("AlignButton");
}

void TUpDown::SetAssociate(TWinControl* v) {
  if (v == associate_) return;
  if (associate_) RemoveFreeNotification(associate_);
  associate_ = v;
  PropertyChanged("Associate");
  if (!v) return;
  v->FreeNotification(this);
  // Sit beside the buddy, which gives up the room.
  if (Parent() != v->Parent()) SetParent(v->Parent());
  const int w = Width();
  if (alignButton_ == udRight) {
    // A buddy at left 10, 100 wide, with w 17 shrinks to 83, and the buttons land at 93.
    v->SetWidth(std::max(0, v->Width() - w));
    SetBounds(v->Left() + v->Width(), v->Top(), w, v->Height());
  } else {
    SetBounds(v->Left(), v->Top(), w, v->Height());
    v->SetBounds(v->Left() + w, v->Top(), std::max(0, v->Width() - w), v->Height());
  }
  updateAssociate();
}

void TUpDown::updateAssociate() {
  if (!associate_) return;
  // Widened before negating, since the lowest int has no positive int counterpart.
  std::string digits = IntToStr(position_ < 0 ? -int64_t(position_) : int64_t(position_));
  // Works from the right: 1234567 becomes 1234,567, then 1,234,567. The sign is added afterwards,
  // so no comma can follow it.
  if (thousands_)
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), 1, ',');
  associate_->SetText(position_ < 0 ? "-" + digits : digits);
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == associate_) associate_ = nullptr;
}

bool TUpDown::clickButton(TUDBtnType Button) {
  if (!AcceptsInput()) return false;
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  // A refused click still counts as handled.
  if (!allow) return true;
  const int lo = std::min(min_, max_), hi = std::max(min_, max_);
  // 64-bit, so a step near the int limits can't overflow. From 90 by 30 in 0 to 100 gives 120,
  // which becomes 0 with wrap and 100 without.
  int64_t p = int64_t(position_) + (Button == btNext ? increment_ : -int64_t(increment_));
  if (p > hi)
    p = wrap_ ? lo : hi;
  else if (p < lo)
    p = wrap_ ? hi : lo;
  SetPosition(int(p));
  if (OnClick) OnClick(this, Button);
  return true;
}
