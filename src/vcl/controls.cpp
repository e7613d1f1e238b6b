/*
 * Implements the state, input and layout of controls, with an optional platform window for the
 * windowed ones. Setters store a value, report it through PropertyChanged and then run their
 * hooks; an unchanged value ends the call at once. Window messages enter at MainWndProc, pass
 * WndProc and its handler table, and reach the lower-case input methods, which check AcceptsInput
 * before they raise events. The parent's control list serves as child list, z-order and
 * tie-breaker for layout at once. Showing flows down from parent to child, while requests for
 * layout go up to the parent.
 */
#include "vcl/controls.h"

#include <algorithm>

#include "plat/errors.h"
#include "plat/thread_checker.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// Translates the key flags of a mouse message bit by bit: MK_SHIFT with MK_LBUTTON, 0x0005, gives
// ssShift and ssLeft.
TShiftState shiftFromKeys(WPARAM wp) {
  TShiftState s = 0;
  if (wp & MK_SHIFT) s |= ssShift;
  if (wp & MK_CONTROL) s |= ssCtrl;
  if (wp & MK_LBUTTON) s |= ssLeft;
  if (wp & MK_RBUTTON) s |= ssRight;
  if (wp & MK_MBUTTON) s |= ssMiddle;
  return s;
}

// The coordinates are signed 16-bit halves, so the cast through int16_t matters when the mouse is
// left of or above the control: a low word of 0xFFFB is -5, not 65531.
int loX(LPARAM lp) { return int(int16_t(uint16_t(uintptr_t(lp) & 0xFFFF))); }
int hiY(LPARAM lp) { return int(int16_t(uint16_t((uintptr_t(lp) >> 16) & 0xFFFF))); }

TShiftState buttonShift(TMouseButton b) {
  switch (b) {
    case mbLeft: return ssLeft;
    case mbRight: return ssRight;
    case mbMiddle: return ssMiddle;
  }
  return 0;
}

}  // namespace

// ---- TFont ----

void TFont::changed() {
  if (OnChange) OnChange(this);
}

void TFont::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  changed();
}

void TFont::SetName(const std::string& v) {
  if (v == name_) return;
  name_ = v;
  changed();
}

void TFont::SetSize(int v) {
  if (v == size_) return;
  size_ = v;
  changed();
}

void TFont::SetStyle(TFontStyles v) {
  if (v == style_) return;
  style_ = v;
  changed();
}

// Copies the four values but not OnChange, which stays bound to this font's own control. The
// fields are set directly, so a change of several values raises one event instead of one for each.
void TFont::Assign(const TFont& source) {
  if (&source == this) return;
  if (source.color_ == color_ && source.name_ == name_ && source.size_ == size_ &&
      source.style_ == style_)
    return;
  color_ = source.color_;
  name_ = source.name_;
  size_ = source.size_;
  style_ = source.style_;
  changed();
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // Routes each font change into the control's own reporting. Replacing this handler would cut off
  // the "Font" notice.
  font_.OnChange = [this](TObject*) { PropertyChanged("Font"); };
}

TControl::~TControl() {
  // The mark must be set before RemoveControl, which reads it to avoid calling hooks on an object
  // whose derived parts are already gone.
  if (!HasState(csDestroying)) TComponent::Destroying();
  if (parent_) parent_->RemoveControl(this);
}

TPropertyChangedEvent& TControl::PropertyObserver() {
  // One observer serves all controls of the program. It is returned by reference, so assigning to
  // the result installs it.
  static TPropertyChangedEvent observer;
  return observer;
}

void TControl::PropertyChanged(const char* Property) {
  if (OnPropertyChanged) OnPropertyChanged(*this, Property);
  if (auto& all = PropertyObserver()) all(*this, Property);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == parent_) return;
  if (AParent) {
    // Walks up from the new parent; meeting this control there would close a loop in the tree. The
    // throw comes before any link is touched, so the old parent stays in place.
    const TControl* p = AParent;
    for (; p; p = p->parent_)
      if (p == this) throw EInvalidOperation("A control cannot have itself as its parent");
  }
  // The old parent reports "Parent" and hides the control by itself, so observers see a moment
  // without a parent before the new link is made.
  if (parent_) parent_->RemoveControl(this);
  if (AParent) {
    AParent->controls_.push_back(this);
    parent_ = AParent;
    // Only a windowed control without a tab order gets one, equal to the number of its windowed
    // siblings: the third one in gets 2. A value of zero or more survives a change of parent.
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->tabOrder_ < 0) {
      int n = 0;
      for (TControl* c : AParent->controls_)
        if (c != this && dynamic_cast<TWinControl*>(c)) ++n;
      w->tabOrder_ = n;
    }
  }
  PropertyChanged("Parent");
  ParentChanged();
  UpdateShowing();
  RequestParentAlign();
}

// Moves the control without asking the parent for a new layout, which is why AlignControls uses
// it. Negative sizes become 0, and a pure move skips the size steps below. On a resize the
// children are laid out before Resize runs, so its handler sees them in their new places.
void TControl::SetBoundsQuiet(int ALeft, int ATop, int AWidth, int AHeight) {
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  bool sized = AWidth != width_ || AHeight != height_;
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  PropertyChanged("Bounds");
  if (sized) {
    if (auto* w = dynamic_cast<TWinControl*>(this)) w->Realign();
    Resize();
  }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  SetBoundsQuiet(ALeft, ATop, AWidth, AHeight);
  // For an aligned control the layout has the last word: an alTop control keeps the height given
  // here, while its position and width come from the parent's free area.
  if (align_ != alNone) RequestParentAlign();
}

void TControl::RequestParentAlign() {
  if (parent_ && align_ != alNone) parent_->Realign();
}

// Adds up the offsets from this control to the root, whose own position counts as screen position.
// A point (0, 0) in a control at (10, 5) on a form at (100, 50) becomes (110, 55).
TPoint TControl::ClientToScreen(TPoint p) const {
  for (const TControl* c = this; c; c = c->parent_) {
    p.X += c->left_;
    p.Y += c->top_;
  }
  return p;
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint origin = ClientToScreen({0, 0});
  return {p.X - origin.X, p.Y - origin.Y};
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  PropertyChanged("Visible");
  VisibleChanged();
  // Hidden controls take no space in AlignControls, so the siblings move. This comes before
  // UpdateShowing so that a control about to appear already has its place.
  RequestParentAlign();
  UpdateShowing();
}

// Reads the parent's stored flag instead of walking up, so a parent must update its own flag
// before its children recompute theirs.
bool TControl::ComputeShowing() const { return visible_ && parent_ && parent_->showing_; }

void TControl::UpdateShowing() {
  bool s = ComputeShowing();
  if (s == showing_) return;
  showing_ = s;
  PropertyChanged("Showing");
  ShowingChanged();
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  PropertyChanged("Enabled");
  EnabledChanged();
}

void TControl::SetText(const std::string& v) {
  if (v == text_) return;
  text_ = v;
  PropertyChanged("Text");
  TextChanged();
}

void TControl::SetHint(const std::string& v) {
  if (v == hint_) return;
  hint_ = v;
  PropertyChanged("Hint");
}

void TControl::SetShowHint(bool v) {
  if (v == showHint_) return;
  showHint_ = v;
  PropertyChanged("ShowHint");
}

void TControl::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  PropertyChanged("Color");
}

void TControl::SetAlign(TAlign v) {
  if (v == align_) return;
  TAlign old = align_;
  align_ = v;
  PropertyChanged("Align");
  // Calls Realign directly because RequestParentAlign ignores alNone: a control going from alTop
  // to alNone must still give its strip back to the siblings.
  if (parent_ && (old != alNone || v != alNone)) parent_->Realign();
}

void TControl::SetAnchors(TAnchors v) {
  if (v == anchors_) return;
  anchors_ = v;
  PropertyChanged("Anchors");
}

void TControl::SetCursor(TCursor v) {
  if (v == cursor_) return;
  cursor_ = v;
  PropertyChanged("Cursor");
}

void TControl::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  PropertyChanged("AutoSize");
}

void TControl::setPopupMenu(TPopupMenu* menu, TComponent* asComponent) {
  if (menu == popupMenu_) return;
  // The old menu's link goes before the new one is made. With the link, Notification clears both
  // pointers when the menu is freed, so the control keeps no dangling menu.
  if (popupMenuComponent_) RemoveFreeNotification(popupMenuComponent_);
  popupMenu_ = menu;
  popupMenuComponent_ = asComponent;
  if (asComponent) asComponent->FreeNotification(this);
  PropertyChanged("PopupMenu");
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == popupMenuComponent_) {
    popupMenu_ = nullptr;
    popupMenuComponent_ = nullptr;
    PropertyChanged("PopupMenu");
  }
}

// The last entry of the parent's list is the front and the first is the back. A control already in
// front returns without a "ZOrder" notice.
void TControl::BringToFront() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end() || it + 1 == v.end()) return;
  v.erase(it);
  v.push_back(this);
  PropertyChanged("ZOrder");
}

void TControl::SendToBack() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  auto it = std::find(v.begin(), v.end(), this);
  if (it == v.end() || it == v.begin()) return;
  v.erase(it);
  v.insert(v.begin(), this);
  PropertyChanged("ZOrder");
}

void TControl::Invalidate() { PropertyChanged("Invalidate"); }

// ---- Input ----

bool TControl::AcceptsInput() const {
  for (const TControl* c = this; c; c = c->parent_) {
    if (!c->enabled_) return false;
    if (c->parent_ && !c->visible_) return false;
  }
  return true;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

bool TControl::WantsSpecialKey(WORD) const { return false; }

bool TControl::mouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!AcceptsInput()) return false;
  if (Button == mbLeft) {
    // The second press of a double click clears the pending click, so its release raises no
    // further Click. DblClick runs before MouseDown.
    if (Shift & ssDouble) {
      clicked_ = false;
      DblClick();
    } else {
      clicked_ = true;
    }
  }
  // The pressed button is part of Shift on the way down and is taken out again in mouseUp.
  MouseDown(Button, Shift | buttonShift(Button), X, Y);
  return true;
}

bool TControl::mouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!AcceptsInput()) {
    // Forgets the press if the control was disabled or hidden meanwhile; otherwise a later release
    // could still click.
    clicked_ = false;
    return false;
  }
  if (Button == mbLeft && clicked_) {
    // Cleared before Click, so a handler that feeds in another release does not click twice.
    clicked_ = false;
    // A release outside cancels the click: at width 80, X = 79 is inside and X = 80 is not. A
    // control without a size counts as hit everywhere, so click() works before any layout.
    bool inside = width_ <= 0 || height_ <= 0 || (X >= 0 && Y >= 0 && X < width_ && Y < height_);
    if (inside) Click();
  }
  MouseUp(Button, Shift & ~buttonShift(Button), X, Y);
  return true;
}

bool TControl::mouseMove(TShiftState Shift, int X, int Y) {
  if (!AcceptsInput()) return false;
  MouseMove(Shift, X, Y);
  return true;
}

bool TControl::mouseEnter() {
  if (!AcceptsInput()) return false;
  MouseEnter();
  return true;
}

bool TControl::mouseLeave() {
  if (!AcceptsInput()) return false;
  MouseLeave();
  return true;
}

// Plays a full press and release at the centre, so handlers see MouseDown, Click and MouseUp in
// that order, as with real input.
bool TControl::click() {
  if (!AcceptsInput()) return false;
  int x = width_ / 2, y = height_ / 2;
  mouseDown(mbLeft, 0, x, y);
  mouseUp(mbLeft, 0, x, y);
  return true;
}

bool TControl::dblClick() {
  if (!AcceptsInput()) return false;
  // The order of events is MouseDown, Click, MouseUp, DblClick, MouseDown, MouseUp; the second
  // release brings no Click.
  int x = width_ / 2, y = height_ / 2;
  mouseDown(mbLeft, 0, x, y);
  mouseUp(mbLeft, 0, x, y);
  mouseDown(mbLeft, ssDouble, x, y);
  mouseUp(mbLeft, 0, x, y);
  return true;
}

// Offers a key in three steps: Return and Escape to the form's DialogKey unless the control wants
// them itself, then the form's preview, then the control. The result tells that input was
// accepted, even when a form consumed the key.
bool TControl::keyDown(WORD Key, TShiftState Shift) {
  if (!AcceptsInput()) return false;
  TCustomForm* form = GetParentForm(this);
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && !WantsSpecialKey(Key) && form &&
      form->DialogKey(Key, Shift))
    return true;
  // The test against this keeps a form that has the key itself from seeing it twice. Key is handed
  // on by reference, so the form can swallow it by setting 0 or pass a changed key to the control.
  if (form && form != this && form->KeyPreview()) {
    static_cast<TControl*>(form)->KeyDown(Key, Shift);
    if (Key == 0) return true;
  }
  KeyDown(Key, Shift);
  return true;
}

bool TControl::keyUp(WORD Key, TShiftState Shift) {
  if (!AcceptsInput()) return false;
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview()) {
    static_cast<TControl*>(form)->KeyUp(Key, Shift);
    if (Key == 0) return true;
  }
  KeyUp(Key, Shift);
  return true;
}

bool TControl::keyPress(char Key) {
  if (!AcceptsInput()) return false;
  TCustomForm* form = GetParentForm(this);
  // Same preview rule as in keyDown, with character 0 meaning that the form has consumed it.
  if (form && form != this && form->KeyPreview()) {
    static_cast<TControl*>(form)->KeyPress(Key);
    if (Key == 0) return true;
  }
  KeyPress(Key);
  return true;
}

// ---- Messages ----

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m;
  m.Msg = Msg;
  m.WParam = WParam;
  m.LParam = LParam;
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) {
  // A registered handler replaces the default treatment entirely. One set for WM_LBUTTONDOWN
  // therefore stops the mouse events of that press unless it calls DefaultHandler itself.
  auto it = handlers_.find(Message.Msg);
  if (it != handlers_.end()) {
    TWndMethod h = it->second;  // the handler may replace itself
    h(Message);
  } else {
    DefaultHandler(Message);
  }
}

void TControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
      // ssLeft is masked out because mouseDown adds the pressed button on its own.
      mouseDown(mbLeft, shiftFromKeys(Message.WParam) & ~ssLeft, loX(Message.LParam),
                hiY(Message.LParam));
      break;
    case WM_LBUTTONUP:
      mouseUp(mbLeft, shiftFromKeys(Message.WParam), loX(Message.LParam), hiY(Message.LParam));
      break;
    case WM_MOUSEMOVE:
      mouseMove(shiftFromKeys(Message.WParam), loX(Message.LParam), hiY(Message.LParam));
      break;
    case WM_KEYDOWN: keyDown(WORD(Message.WParam)); break;
    case WM_KEYUP: keyUp(WORD(Message.WParam)); break;
    case WM_CHAR: keyPress(char(Message.WParam)); break;
    default: break;
  }
}

void TControl::SetMessageHandler(UINT Msg, TWndMethod Handler) {
  // An empty handler removes the entry, which brings DefaultHandler back for that message.
  if (Handler)
    handlers_[Msg] = std::move(Handler);
  else
    handlers_.erase(Msg);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  if (!HasState(csDestroying)) TComponent::Destroying();
  // Children go while this object is still a TWinControl, since their destructors call
  // RemoveControl on it.
  destroyChildControls();
  if (handle_) {
    HWND h = handle_;
    // The window procedure holds this object's address, so the handle is cleared and the procedure
    // detached before the window is destroyed.
    handle_ = 0;
    SetWindowProc(h, nullptr);
    DestroyWindow(h);
  }
}

void TWinControl::destroyChildControls() {
  while (!controls_.empty()) {
    TControl* c = controls_.back();
    c->Free();  // its destructor takes it off the list
    // Takes the entry off by hand if it is still there, so each round shortens the list and the
    // loop ends.
    if (!controls_.empty() && controls_.back() == c) controls_.pop_back();
  }
}

void TWinControl::DestroyContents() {
  // Child controls go before owned components. One that is both leaves the owner's list in its
  // destructor and is not freed a second time.
  destroyChildControls();
  TControl::DestroyContents();
}

TControl* TWinControl::Controls(int Index) const {
  if (Index < 0 || Index >= int(controls_.size())) RaiseListIndexError(Index);
  return controls_[size_t(Index)];
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (!AControl || AControl->parent_ != this) return;
  // AControl may be half destroyed: compare addresses only.
  if (TCustomForm* form = GetParentForm(this)) form->defocusTree(AControl);
  auto it = std::find(controls_.begin(), controls_.end(), AControl);
  if (it != controls_.end()) controls_.erase(it);
  AControl->parent_ = nullptr;
  // A control being destroyed gets no property notice and no hooks; only its siblings are laid out
  // again. If this parent is going down as well, Realign returns at once.
  if (AControl->HasState(csDestroying)) {
    if (AControl->align_ != alNone) Realign();
    return;
  }
  AControl->PropertyChanged("Parent");
  AControl->ParentChanged();
  AControl->UpdateShowing();
  if (AControl->align_ != alNone) Realign();
}

bool TWinControl::ContainsControl(const TControl* Control) const {
  for (const TControl* c = Control; c; c = c->parent_)
    if (c == this) return true;
  return false;
}

TControl* TWinControl::FindChildControl(std::string_view ControlName) const {
  if (ControlName.empty()) return nullptr;
  for (TControl* c : controls_)
    if (SameText(c->Name(), ControlName)) return c;
  return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
  // Receivers may add or remove controls, so the walk uses a copy and skips those that have left.
  // The first receiver that sets a nonzero Result ends the round.
  std::vector<TControl*> snapshot = controls_;
  for (TControl* c : snapshot) {
    if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) continue;
    c->WndProc(Message);
    if (Message.Result != 0) return;
  }
}

HWND TWinControl::Handle() {
  if (!handle_) CreateWnd();
  return handle_;
}

void TWinControl::CreateWnd() {
  WindowParams params;
  params.className = WindowClassName();
  params.title = GetText();
  // Asking the parent for its handle creates missing windows from the root downwards. Title,
  // parent and visibility come from the control's state, which is what lets RecreateWnd rebuild a
  // window.
  params.parent = parent_ ? parent_->Handle() : 0;
  params.visible = Showing();
  params.proc = [this](HWND, UINT msg, WPARAM wp, LPARAM lp) { return MainWndProc(msg, wp, lp); };
  HWND h = CreateWindowPlat(params);
  // The handle is stored only on success; after a failure it stays 0 and the next call to Handle
  // tries again.
  if (!h) RaiseLastOSError();
  handle_ = h;
}

void TWinControl::DestroyWnd() {
  if (handle_) DestroyWindow(handle_);
  handle_ = 0;
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  DestroyWnd();
}

void TWinControl::RecreateWnd() {
  if (!handle_) return;
  DestroyHandle();
  HandleNeeded();
}

LRESULT TWinControl::MainWndProc(UINT msg, WPARAM wp, LPARAM lp) {
  plat::checkGuiThread("TWinControl::MainWndProc");
  TMessage m;
  m.Msg = msg;
  m.WParam = wp;
  m.LParam = lp;
  const bool last = msg == WM_NCDESTROY;
  // No exception may escape into the window system that called this procedure. It goes to
  // Application, and the message returns whatever Result was set so far.
  try {
    WndProc(m);
  } catch (...) {
    Application->HandleException(this, std::current_exception());
  }
  // WM_NCDESTROY is the last message of a window, so the handle is dropped even when the window
  // was destroyed from outside this class.
  if (last) handle_ = 0;
  return m.Result;
}

void TWinControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case CM_RECREATEWND: RecreateWnd(); return;
    // Windowed children broadcast in turn, so the key travels down the tree until someone sets a
    // nonzero Result.
    case CM_DIALOGKEY: Broadcast(Message); return;
    case WM_SETTEXT:
      SetText(Message.LParam ? std::string(reinterpret_cast<const char*>(Message.LParam)) : "");
      Message.Result = 1;
      return;
    case WM_SIZE:
      Realign();
      Resize();
      return;
    // Input ends in the control's own methods and is not passed on to DefWindowProc.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: TControl::DefaultHandler(Message); return;
    default: break;
  }
  if (handle_) Message.Result = DefWindowProc(handle_, Message.Msg, Message.WParam, Message.LParam);
}

void TWinControl::SetText(const std::string& v) {
  if (v == TControl::GetText()) return;
  // The text is stored before the window is told. A WM_SETTEXT that brings the same text back then
  // ends at the comparison above.
  TControl::SetText(v);
  if (handle_) SetWindowTextPlat(handle_, v);
}

void TWinControl::SetExStyle(int v) {
  if (v == exStyle_) return;
  exStyle_ = v;
  PropertyChanged("ExStyle");
}

void TWinControl::UpdateShowing() {
  bool s = ComputeShowing();
  if (s == showing_) return;
  // Set before the children are visited, because their ComputeShowing reads this flag.
  showing_ = s;
  if (handle_) ShowWindow(handle_, s ? 5 : 0);
  PropertyChanged("Showing");
  auto children = [this] {
    std::vector<TControl*> snapshot = controls_;
    for (TControl* c : snapshot)
      if (c->parent_ == this) c->UpdateShowing();
  };
  // Showing: the children first, then this control's event; hiding: the other way round.
  if (s) {
    children();
    // A child's handler may have hidden this control again; the nested call has then reported that
    // already, and a late notice of showing would be wrong.
    if (showing_) ShowingChanged();
  } else {
    ShowingChanged();
    children();
  }
}

// ---- Focus ----

bool TWinControl::CanFocus() const {
  // A control without a form cannot take focus. Otherwise every level up to and including the
  // nearest form must be visible and enabled; anything above that form is not looked at.
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  for (const TControl* c = this; c; c = c->parent_) {
    if (!c->visible_ || !c->enabled_) return false;
    if (c == form) return true;
  }
  return true;
}

bool TWinControl::Focused() const {
  // A form without a parent answers by its active state; everything else, an embedded form
  // included, is compared with the form's ActiveControl.
  if (auto* f = dynamic_cast<const TCustomForm*>(this); f && !parent_) return f->Active();
  TCustomForm* form = GetParentForm(this);
  return form && form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form) throw EInvalidOperation("Control '" + Name() + "' has no parent window");
  form->FocusControl(this);
}

void TWinControl::SetTabOrder(int v) {
  if (v == tabOrder_) return;
  tabOrder_ = v;
  PropertyChanged("TabOrder");
}

void TWinControl::SetTabStop(bool v) {
  if (v == tabStop_) return;
  tabStop_ = v;
  PropertyChanged("TabStop");
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// ---- Layout ----

void TWinControl::EnableAlign() {
  // Only the step from 1 to 0 triggers a layout, so nested blocks cost one Realign at the end. A
  // call at 0 does nothing.
  if (alignDisabled_ > 0 && --alignDisabled_ == 0) Realign();
}

void TWinControl::Realign() {
  // While a layout runs, resized children may ask for another one through RequestParentAlign;
  // aligning_ turns those requests away and prevents endless recursion.
  if (alignDisabled_ > 0 || aligning_ || HasState(csDestroying)) return;
  aligning_ = true;
  try {
    TRect r = ClientRect();
    AlignControls(r);
  } catch (...) {
    // Without this reset one throwing Resize handler would block all later layouts of this
    // control.
    aligning_ = false;
    throw;
  }
  aligning_ = false;
}

// Hands out the area edge by edge, shrinking Rect as it goes: tops, bottoms, lefts, rights, then
// the rest to alClient. In 200 x 100, an alTop of height 20, an alBottom of 10 and an alLeft of
// width 50 leave the client (50, 20) with size 150 x 70. Several alClient controls all get the
// same rectangle.
void TWinControl::AlignControls(TRect& Rect) {
  auto pick = [&](TAlign a) {
    std::vector<TControl*> v;
    for (TControl* c : controls_)
      if (c->visible_ && c->align_ == a) v.push_back(c);
    auto byKey = [&](auto key) {
      // Controls nearest the edge come first, judged by their current position; the negated keys
      // put the lowest and rightmost in front. The stable sort leaves ties in list order.
      std::stable_sort(v.begin(), v.end(),
                       [&](TControl* x, TControl* y) { return key(x) < key(y); });
    };
    switch (a) {
      case alTop: byKey([](TControl* c) { return c->top_; }); break;
      case alBottom: byKey([](TControl* c) { return -(c->top_ + c->height_); }); break;
      case alLeft: byKey([](TControl* c) { return c->left_; }); break;
      case alRight: byKey([](TControl* c) { return -(c->left_ + c->width_); }); break;
      default: break;
    }
    return v;
  };
  for (TControl* c : pick(alTop)) {
    c->SetBoundsQuiet(Rect.Left, Rect.Top, Rect.Width(), c->height_);
    // The height is read again after the call, since a Resize handler may have changed it.
    Rect.Top += c->height_;
  }
  for (TControl* c : pick(alBottom)) {
    c->SetBoundsQuiet(Rect.Left, Rect.Bottom - c->height_, Rect.Width(), c->height_);
    Rect.Bottom -= c->height_;
  }
  for (TControl* c : pick(alLeft)) {
    c->SetBoundsQuiet(Rect.Left, Rect.Top, c->width_, Rect.Height());
    Rect.Left += c->width_;
  }
  for (TControl* c : pick(alRight)) {
    c->SetBoundsQuiet(Rect.Right - c->width_, Rect.Top, c->width_, Rect.Height());
    Rect.Right -= c->width_;
  }
  for (TControl* c : pick(alClient))
    c->SetBoundsQuiet(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

// ---- Helpers ----

TCustomForm* GetParentForm(const TControl* Control, bool TopForm) {
  TCustomForm* found = nullptr;
  for (const TControl* c = Control; c; c = c->Parent()) {
    if (auto* f = dynamic_cast<TCustomForm*>(const_cast<TControl*>(c))) {
      found = f;
      if (!TopForm) return found;
    }
  }
  return found;
}
