/*
 * Keeps the state and geometry of panels, images, paint boxes, bevels, radio groups and splitters.
 * Most setters ignore an unchanged value, store a new one and report it by name through
 * PropertyChanged. TImage and TCustomRadioGroup also hook OnChange of an object they own, so edits
 * made directly on the picture or the items reach the control; their destructors take the hook off
 * again. TSplitter keeps no link to the control it sizes but looks it up among its siblings at
 * each move.
 */
#include "vcl/extctrls.h"

#include <algorithm>

#include "vcl/application.h"

// ---- TCustomPanel ----

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::SetAlignment(TAlignment v) {
  if (v == alignment_) return;
  alignment_ = v;
  PropertyChanged("Alignment");
}

void TCustomPanel::SetBevelInner(TBevelCut v) {
  if (v == bevelInner_) return;
  bevelInner_ = v;
  PropertyChanged("BevelInner");
}

void TCustomPanel::SetBevelOuter(TBevelCut v) {
  if (v == bevelOuter_) return;
  bevelOuter_ = v;
  PropertyChanged("BevelOuter");
}

void TCustomPanel::SetBevelWidth(int v) {
  // Values below 1 are ignored, not raised to 1, so the old width stays; SetBorderWidth treats
  // negative values the same way but accepts 0.
  if (v < 1 || v == bevelWidth_) return;
  bevelWidth_ = v;
  PropertyChanged("BevelWidth");
}

void TCustomPanel::SetBorderWidth(int v) {
  if (v < 0 || v == borderWidth_) return;
  borderWidth_ = v;
  PropertyChanged("BorderWidth");
}

void TCustomPanel::SetBorderStyle(TBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  PropertyChanged("BorderStyle");
}

void TCustomPanel::SetShowCaption(bool v) {
  if (v == showCaption_) return;
  showCaption_ = v;
  PropertyChanged("ShowCaption");
}

void TCustomPanel::SetParentBackground(bool v) {
  if (v == parentBackground_) return;
  parentBackground_ = v;
  PropertyChanged("ParentBackground");
}

// ---- TImage ----

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 105, 105);
  picture_.OnChange = [this](TObject*) { pictureChanged(); };
}

// The lambda holds this, so it is removed before picture_ is destroyed and could still report a
// change.
TImage::~TImage() { picture_.OnChange = nullptr; }

void TImage::pictureChanged() {
  if (HasState(csDestroying)) return;
  PropertyChanged("Picture");
  // An empty picture has no size to take, so the image keeps its bounds instead of shrinking to
  // nothing.
  if (AutoSize() && picture_.Width() > 0 && picture_.Height() > 0)
    SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
}

void TImage::SetPicture(const TPicture* v) { picture_.SetGraphic(v ? v->Graphic() : nullptr); }

TCanvas* TImage::Canvas() {
  if (!picture_.Graphic()) {
    TBitmap b;
    b.SetSize(Width(), Height());
    picture_.SetGraphic(&b);
  } else if (!dynamic_cast<TBitmap*>(picture_.Graphic())) {
    throw EInvalidOperation("Can only modify an image if it contains a bitmap");
  }
  return picture_.Bitmap()->Canvas();
}

void TImage::SetStretch(bool v) {
  if (v == stretch_) return;
  stretch_ = v;
  PropertyChanged("Stretch");
}

void TImage::SetCenter(bool v) {
  if (v == center_) return;
  center_ = v;
  PropertyChanged("Center");
}

void TImage::SetProportional(bool v) {
  if (v == proportional_) return;
  proportional_ = v;
  PropertyChanged("Proportional");
}

void TImage::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  if (picture_.Graphic()) picture_.Graphic()->SetTransparent(v);
  PropertyChanged("Transparent");
}

void TImage::SetAutoSize(bool v) {
  if (v == AutoSize()) return;
  TGraphicControl::SetAutoSize(v);
  // pictureChanged runs only when the picture changes, so a picture already loaded has to be
  // fitted here.
  if (v && picture_.Width() > 0 && picture_.Height() > 0)
    SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
}

TRect TImage::DestRect() const {
  int w = picture_.Width(), h = picture_.Height();
  const int cw = ClientWidth(), ch = ClientHeight();
  // Proportional alone only shrinks a picture that is too large; together with Stretch it also
  // enlarges a small one.
  if (stretch_ || (proportional_ && (w > cw || h > ch))) {
    if (proportional_ && w > 0 && h > 0) {
      // Fit inside the client area, keeping the aspect ratio.
      if (int64_t(cw) * h <= int64_t(ch) * w) {
        h = int(int64_t(cw) * h / w);
        w = cw;
      } else {
        w = int(int64_t(ch) * w / h);
        h = ch;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  TRect r{0, 0, w, h};
  if (center_) {
    // A picture larger than the area gets negative offsets and is cropped evenly: 120 wide in 100
    // starts at -10.
    int dx = (cw - w) / 2, dy = (ch - h) / 2;
    r = {dx, dy, dx + w, dy + h};
  }
  return r;
}

// ---- TPaintBox, TBevel ----

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 105, 105); }

void TPaintBox::paint() {
  // The record is emptied and font and brush are set from the control before OnPaint, so settings
  // left by an earlier paint do not carry over for these two.
  canvas_.ClearOps();
  canvas_.Font()->Assign(Font());
  canvas_.Brush()->SetColor(Color());
  if (OnPaint) OnPaint(this);
}

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape v) {
  if (v == shape_) return;
  shape_ = v;
  PropertyChanged("Shape");
}

void TBevel::SetStyle(TBevelStyle v) {
  if (v == style_) return;
  style_ = v;
  PropertyChanged("Style");
}

// ---- TCustomRadioGroup ----

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner) : TCustomGroupBox(AOwner) {
  items_.OnChange = [this](TStrings&) {
    // Runs on changes to the items. When the index falls past the end it moves to the last item,
    // or to -1 once the list is empty, and no Click follows.
    if (itemIndex_ >= items_.Count()) {
      itemIndex_ = items_.Count() - 1;
      PropertyChanged("ItemIndex");
    }
    PropertyChanged("Items");
  };
}

TCustomRadioGroup::~TCustomRadioGroup() { items_.OnChange = nullptr; }

void TCustomRadioGroup::SetItemIndex(int v) {
  if (v < -1) v = -1;
  // With 3 items, 5 becomes 2; with none, 0 becomes -1.
  if (v >= items_.Count()) v = items_.Count() - 1;
  if (v == itemIndex_) return;
  itemIndex_ = v;
  PropertyChanged("ItemIndex");
  // Click comes after the index is stored, so a handler reads the new choice.
  if (v >= 0) Click();
}

void TCustomRadioGroup::SetColumns(int v) {
  v = std::clamp(v, 1, 16);
  if (v == columns_) return;
  columns_ = v;
  PropertyChanged("Columns");
}

bool TCustomRadioGroup::selectItem(int Index) {
  // Unlike SetItemIndex, an index out of range is refused, not clamped. Choosing the current item
  // again returns true without a Click.
  if (!AcceptsInput() || Index < 0 || Index >= items_.Count()) return false;
  SetItemIndex(Index);
  return true;
}

// ---- TSplitter ----

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 3, 100);
  SetAlign(alLeft);
}

void TSplitter::SetBeveled(bool v) {
  if (v == beveled_) return;
  beveled_ = v;
  PropertyChanged("Beveled");
}

// Touching means the edges meet exactly: for alLeft, a control at 0 with width 100 matches a
// splitter at 100. The first match in the parent's order wins, and alignments other than the four
// sides find nothing.
TControl* TSplitter::SizedControl() const {
  TWinControl* p = Parent();
  if (!p) return nullptr;
  const TAlign a = Align();
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* c = p->Controls(i);
    if (c == this || !c->Visible() || c->Align() != a) continue;
    bool touches = false;
    switch (a) {
      case alLeft: touches = c->Left() + c->Width() == Left(); break;
      case alRight: touches = c->Left() == Left() + Width(); break;
      case alTop: touches = c->Top() + c->Height() == Top(); break;
      case alBottom: touches = c->Top() == Top() + Height(); break;
      default: break;
    }
    if (touches) return c;
  }
  return nullptr;
}

bool TSplitter::moveBy(int Delta) {
  if (!AcceptsInput()) return false;
  TControl* c = SizedControl();
  if (!c) return false;
  const TAlign a = Align();
  const bool horizontal = a == alLeft || a == alRight;
  const int current = horizontal ? c->Width() : c->Height();
  // For alRight and alBottom the control lies beyond the bar, so a positive Delta makes it
  // smaller.
  int newSize = (a == alLeft || a == alTop) ? current + Delta : current - Delta;
  // The rest of the parent (not taken by controls aligned on this axis) keeps MinSize.
  TWinControl* p = Parent();
  // The sum includes the sized control and the splitter itself, when visible, so what remains is
  // the space free at the present size.
  int used = 0;
  for (int i = 0; i < p->ControlCount(); ++i) {
    TControl* x = p->Controls(i);
    if (!x->Visible()) continue;
    TAlign xa = x->Align();
    if (horizontal ? (xa == alLeft || xa == alRight) : (xa == alTop || xa == alBottom))
      used += horizontal ? x->Width() : x->Height();
  }
  const int free = (horizontal ? p->ClientWidth() : p->ClientHeight()) - used;
  // In a 400 wide parent with a 100 wide control, a 3 wide bar and MinSize 30, 297 is free and the
  // limit is 367. Taking at least the current size keeps a crowded parent from forcing the control
  // to shrink.
  const int maxSize = std::max(current, current + free - minSize_);
  if (newSize > maxSize) newSize = maxSize;
  // Tested after the upper limit, so the minimum wins when both apply. With MinSize 30, 100 moved
  // by -80 gives 20, which snaps to 0, or becomes 30 without AutoSnap.
  if (newSize < minSize_) newSize = autoSnap_ ? 0 : minSize_;
  bool accept = true;
  // The handler sees the limited size, and what it puts in NewSize is used without limiting it
  // again.
  if (OnCanResize) OnCanResize(this, newSize, accept);
  // True means the drag was handled, even when refused or without effect; OnMoved follows only a
  // real resize.
  if (!accept || newSize == current) return true;
  if (horizontal)
    c->SetWidth(newSize);
  else
    c->SetHeight(newSize);
  if (OnMoved) OnMoved(this);
  return true;
}
