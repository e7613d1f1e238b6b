/*
 * Holds the properties and click rules of glyph buttons and of windowless buttons that can stay
 * down in a group. For TBitBtn, a kind is looked up once and written into the ordinary button
 * properties. For TSpeedButton, MouseDown arms pressed_, Click uses it to switch Down, and
 * updateExclusive carries the result to the rest of the group. Changes are announced through
 * PropertyChanged, the glyph's by way of its OnChange.
 */
#include "vcl/buttons.h"

#include <algorithm>

namespace {

struct KindInfo {
  const char* caption;
  TModalResult result;
};

KindInfo kindInfo(TBitBtnKind k) {
  switch (k) {
    case bkOK: return {"OK", mrOk};
    case bkCancel: return {"Cancel", mrCancel};
    // With mrNone, a click leaves the form's ModalResult alone; bkClose works the same way.
    case bkHelp: return {"&Help", mrNone};
    case bkYes: return {"&Yes", mrYes};
    case bkNo: return {"&No", mrNo};
    case bkClose: return {"&Close", mrNone};
    case bkAbort: return {"Abort", mrAbort};
    case bkRetry: return {"&Retry", mrRetry};
    case bkIgnore: return {"&Ignore", mrIgnore};
    case bkAll: return {"&All", mrAll};
    default: return {nullptr, mrNone};
  }
}

}  // namespace

// ---- TBitBtn ----

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {
  // Glyph() hands out the member itself, so this hook also reports edits made through that
  // pointer.
  glyph_.OnChange = [this](TObject*) { PropertyChanged("Glyph"); };
}

void TBitBtn::SetKind(TBitBtnKind v) {
  if (v == kind_) return;
  kind_ = v;
  PropertyChanged("Kind");
  // Going back to bkCustom keeps the caption, result and flags of the former kind. It also keeps
  // the null caption of kindInfo's default case away from SetCaption.
  if (v == bkCustom) return;
  KindInfo info = kindInfo(v);
  // These calls overwrite earlier values, so a caption of one's own must be set after Kind.
  SetCaption(info.caption);
  SetModalResult(info.result);
  SetDefault(v == bkOK || v == bkYes);
  SetCancel(v == bkCancel || v == bkNo);
}

void TBitBtn::SetGlyph(const TBitmap* v) {
  if (v)
    glyph_.Assign(*v);
  else
    glyph_.SetSize(0, 0);
}

void TBitBtn::SetNumGlyphs(TNumGlyphs v) {
  // Clamping comes before the comparison: 9 becomes 4, and if 4 is already set nothing is
  // announced.
  v = std::clamp(v, 1, 4);
  if (v == numGlyphs_) return;
  numGlyphs_ = v;
  PropertyChanged("NumGlyphs");
}

void TBitBtn::SetLayout(TButtonLayout v) {
  if (v == layout_) return;
  layout_ = v;
  PropertyChanged("Layout");
}

void TBitBtn::SetSpacing(int v) {
  if (v == spacing_) return;
  spacing_ = v;
  PropertyChanged("Spacing");
}

void TBitBtn::SetMargin(int v) {
  // -1 is accepted as a real setting; anything lower is ignored.
  if (v == margin_ || v < -1) return;
  margin_ = v;
  PropertyChanged("Margin");
}

void TBitBtn::Click() {
  if (kind_ == bkClose) {
    if (TCustomForm* form = GetParentForm(this)) {
      form->Close();
      // Returns before TButton::Click, so with a parent form a bkClose button neither sets
      // ModalResult nor fires OnClick.
      return;
    }
  }
  TButton::Click();
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 23, 22);
  SetColor(clBtnFace);
  glyph_.OnChange = [this](TObject*) { PropertyChanged("Glyph"); };
}

// Calls f for the other speed buttons with the same parent and the same GroupIndex. Without a
// parent, or in group 0, it calls nothing.
template <class F>
void TSpeedButton::forEachInGroup(F f) {
  TWinControl* p = Parent();
  if (!p || groupIndex_ == 0) return;
  for (int i = 0; i < p->ControlCount(); ++i) {
    auto* b = dynamic_cast<TSpeedButton*>(p->Controls(i));
    if (b && b != this && b->groupIndex_ == groupIndex_) f(*b);
  }
}

// Pushes this button's state onto its group. It writes the fields directly because SetDown would
// refuse to raise a button without AllowAllUp, and SetAllowAllUp would call back into this method.
void TSpeedButton::updateExclusive() {
  forEachInGroup([this](TSpeedButton& b) {
    if (down_ && b.down_) {
      b.down_ = false;
      b.PropertyChanged("Down");
    }
    if (b.allowAllUp_ != allowAllUp_) {
      b.allowAllUp_ = allowAllUp_;
      b.PropertyChanged("AllowAllUp");
    }
  });
}

void TSpeedButton::SetGroupIndex(int v) {
  if (v == groupIndex_) return;
  groupIndex_ = v;
  PropertyChanged("GroupIndex");
  if (v == 0 && down_) {
    down_ = false;
    PropertyChanged("Down");
  }
  // The newcomer wins: a Down button moved into group 2 raises the one that was down there, and
  // its AllowAllUp replaces the group's.
  updateExclusive();
}

void TSpeedButton::SetDown(bool v) {
  if (groupIndex_ == 0) v = false;
  if (v == down_) return;
  // Here down_ means that v is false. Without AllowAllUp the request is refused, and the button
  // comes up only when another of its group goes down or it leaves for group 0.
  if (down_ && !allowAllUp_) return;
  down_ = v;
  PropertyChanged("Down");
  if (v) updateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool v) {
  if (v == allowAllUp_) return;
  allowAllUp_ = v;
  PropertyChanged("AllowAllUp");
  updateExclusive();
}

void TSpeedButton::SetFlat(bool v) {
  if (v == flat_) return;
  flat_ = v;
  PropertyChanged("Flat");
}

void TSpeedButton::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  PropertyChanged("Transparent");
}

void TSpeedButton::SetGlyph(const TBitmap* v) {
  if (v)
    glyph_.Assign(*v);
  else
    glyph_.SetSize(0, 0);
}

void TSpeedButton::SetNumGlyphs(TNumGlyphs v) {
  v = std::clamp(v, 1, 4);
  if (v == numGlyphs_) return;
  numGlyphs_ = v;
  PropertyChanged("NumGlyphs");
}

void TSpeedButton::SetLayout(TButtonLayout v) {
  if (v == layout_) return;
  layout_ = v;
  PropertyChanged("Layout");
}

void TSpeedButton::SetSpacing(int v) {
  if (v == spacing_) return;
  spacing_ = v;
  PropertyChanged("Spacing");
}

void TSpeedButton::SetMargin(int v) {
  if (v == margin_ || v < -1) return;
  margin_ = v;
  PropertyChanged("Margin");
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The second press of a double click does not arm the button, so it does not switch Down again.
  if (Button == mbLeft && !(Shift & ssDouble)) pressed_ = true;
  TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Disarms a press released elsewhere. Click must therefore arrive before MouseUp for Down to
  // switch.
  pressed_ = false;
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::Click() {
  // A press released over the button toggles Down before the click is reported.
  if (pressed_) {
    // Cleared before SetDown, so a nested Click cannot switch Down twice. A Click() by code finds
    // it false and leaves Down alone.
    pressed_ = false;
    if (groupIndex_ != 0) SetDown(!down_);
  }
  TGraphicControl::Click();
}
