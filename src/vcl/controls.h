#pragma once
// TControl and TWinControl: the parent tree of the class library as a headless model. Every
// visible property is plain state whose change is reported through PropertyChanged (the
// control's OnPropertyChanged and the process-wide TControl::PropertyObserver()), so a renderer
// can follow the model without the model knowing it. A windowed control owns a plat window,
// made on the first request of Handle(); its window procedure runs WndProc on the GUI thread.
// GUI thread only.
//
// Property names reported: "Bounds", "Visible", "Showing", "Enabled", "Text", "Hint",
// "ShowHint", "Color", "Font", "Align", "Anchors", "Cursor", "AutoSize", "PopupMenu", "Parent",
// "ZOrder", "TabOrder", "TabStop", "ExStyle", "Invalidate"; subclasses add their own (forms:
// "WindowState", "BorderStyle", "BorderIcons", "FormStyle", "Position", "ActiveControl",
// "AutoScroll"). Standard controls report their own state the same way ("Items", "Checked"...).
//
// A windowed control keeps its window when its parent changes (the window layer has no
// re-parenting): the window stays a child of the old parent's window until it is recreated.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plat/messages.h"
#include "plat/types.h"
#include "vcl/component.h"
#include "vcl/dialogs.h"  // TModalResult, mrNone...

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;

// Colours: 0x00BBGGRR; 0x80000000 | index is a system colour.
using TColor = int32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clSystemColor = TColor(0x80000000u);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;

// Extended window styles (a windowed control's ExStyle).
inline constexpr int WS_EX_TOPMOST = 0x00000008;
inline constexpr int WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr int WS_EX_APPWINDOW = 0x00040000;
inline constexpr int WS_EX_NOACTIVATE = 0x08000000;

// The class library's own messages.
inline constexpr UINT CM_BASE = 0xB000;
inline constexpr UINT CM_DIALOGKEY = CM_BASE + 5;     // WParam: key; Result != 0 when taken
inline constexpr UINT CM_RELEASE = CM_BASE + 33;      // frees the form that receives it
inline constexpr UINT CM_RECREATEWND = CM_BASE + 51;  // 45107

// Virtual keys used by the model.
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_TAB = 0x09;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_SHIFT = 0x10;
inline constexpr WORD VK_CONTROL = 0x11;
inline constexpr WORD VK_MENU = 0x12;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_SPACE = 0x20;
inline constexpr WORD VK_PRIOR = 0x21;
inline constexpr WORD VK_NEXT = 0x22;
inline constexpr WORD VK_END = 0x23;
inline constexpr WORD VK_HOME = 0x24;
inline constexpr WORD VK_LEFT = 0x25;
inline constexpr WORD VK_UP = 0x26;
inline constexpr WORD VK_RIGHT = 0x27;
inline constexpr WORD VK_DOWN = 0x28;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_F1 = 0x70;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

using TAnchors = unsigned;
inline constexpr TAnchors akLeft = 1;
inline constexpr TAnchors akTop = 2;
inline constexpr TAnchors akRight = 4;
inline constexpr TAnchors akBottom = 8;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 0x01;
inline constexpr TShiftState ssAlt = 0x02;
inline constexpr TShiftState ssCtrl = 0x04;
inline constexpr TShiftState ssLeft = 0x08;
inline constexpr TShiftState ssRight = 0x10;
inline constexpr TShiftState ssMiddle = 0x20;
inline constexpr TShiftState ssDouble = 0x40;

using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

using TFontStyles = unsigned;
inline constexpr TFontStyles fsBold = 1;
inline constexpr TFontStyles fsItalic = 2;
inline constexpr TFontStyles fsUnderline = 4;
inline constexpr TFontStyles fsStrikeOut = 8;

// A control's font as plain state; OnChange fires on every change.
class TFont : public TObject {
 public:
  RTL_CLASS_NAME(TFont, TObject)
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  const std::string& Name() const { return name_; }
  void SetName(const std::string& v);
  int Size() const { return size_; }
  void SetSize(int v);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v);
  void Assign(const TFont& source);  // one OnChange when anything differs

  TNotifyEvent OnChange;

 private:
  void changed();
  TColor color_ = clWindowText;
  std::string name_ = "Tahoma";
  int size_ = 8;
  TFontStyles style_ = 0;
};

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TPropertyChangedEvent = std::function<void(TControl& Sender, const char* Property)>;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  RTL_CLASS_NAME(TControl, TComponent)

  // Parent tree (separate from the owner tree). Setting a parent appends to its children;
  // nullptr takes the control out. A control cannot be its own parent or ancestor
  // (EInvalidOperation "A control cannot have itself as its parent").
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* AParent);
  bool HasParent() const { return parent_ != nullptr; }

  // Bounds (relative to the parent). Any change reports "Bounds", realigns, and a change of
  // size fires Resize/OnResize.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  // No borders in the model: the client area is the whole control.
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }
  void SetClientWidth(int v) { SetWidth(v); }
  void SetClientHeight(int v) { SetHeight(v); }
  TRect ClientRect() const { return {0, 0, width_, height_}; }
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and so is every parent up to a top-level form that is visible.
  bool Showing() const { return showing_; }

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);

  // Caption and Text share one storage ("Text" is reported for both).
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& v) { SetText(v); }
  std::string Text() const { return GetText(); }
  virtual std::string GetText() const { return text_; }
  virtual void SetText(const std::string& v);

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& v);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  TColor Color() const { return color_; }
  virtual void SetColor(TColor v);
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& f) { font_.Assign(f); }
  TAlign Align() const { return align_; }
  virtual void SetAlign(TAlign v);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors v);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v);
  bool AutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool v);
  // The control's pop-up menu: a stored pointer, cleared when the menu is freed.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  template <class M>
  void SetPopupMenu(M* menu) {  // M: TPopupMenu (complete where it is called)
    setPopupMenu(menu, menu);
  }
  void SetPopupMenu(std::nullptr_t) { setPopupMenu(nullptr, nullptr); }

  // Z-order among the parent's children (the child list order).
  void BringToFront();
  void SendToBack();
  // Asks for a repaint (reports "Invalidate"); nothing else in the model.
  void Invalidate();
  void Repaint() { Invalidate(); }
  void Refresh() { Invalidate(); }
  void Update() {}

  // Events.
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnResize;

  // Change reports for a renderer: this control's hook, and one for every control.
  TPropertyChangedEvent OnPropertyChanged;
  static TPropertyChangedEvent& PropertyObserver();
  void PropertyChanged(const char* Property);

  // User actions, as a person would do them. A control that does not accept input (disabled,
  // or hidden below its top-level parent, see AcceptsInput) ignores them and returns false.
  // click: left button down then up at the centre (OnMouseDown, OnClick, OnMouseUp).
  bool click();
  // dblClick: a click, then a second press with ssDouble (OnDblClick, OnMouseDown) and release.
  bool dblClick();
  bool mouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  // A left release after a left press on this control inside its client area clicks it.
  bool mouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  bool mouseMove(TShiftState Shift, int X, int Y);
  bool mouseEnter();
  bool mouseLeave();
  // Keys: Return and Escape go first to the form as dialog keys (CM_DIALOGKEY broadcast, so a
  // default or cancel button can take them) unless the control WantsSpecialKey; then the form's
  // OnKeyDown when KeyPreview is set; then this control's KeyDown, unless Key was zeroed.
  bool keyDown(WORD Key, TShiftState Shift = 0);
  bool keyUp(WORD Key, TShiftState Shift = 0);
  bool keyPress(char Key);
  // Enabled here and on every parent, visible here and on every parent below the top one.
  bool AcceptsInput() const;

  // Messages. Perform calls WndProc directly (exceptions propagate). WndProc runs the handler
  // registered for the number, else DefaultHandler; a handler may call DefaultHandler itself
  // (the class library's `inherited`).
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  virtual void WndProc(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);
  // Registers (or, with an empty handler, removes) the handler of one message number.
  void SetMessageHandler(UINT Msg, TWndMethod Handler);
  template <class C>
  void SetMessageHandler(UINT Msg, void (C::*Method)(TMessage&)) {
    C* self = static_cast<C*>(this);
    SetMessageHandler(Msg, TWndMethod([self, Method](TMessage& m) { (self->*Method)(m); }));
  }
  bool HasMessageHandler(UINT Msg) const { return handlers_.count(Msg) != 0; }

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void Resize();
  // True when the control handles Return/Escape/Tab itself (a multi-line edit).
  virtual bool WantsSpecialKey(WORD Key) const;

  // Change hooks, called after the state changed.
  virtual void VisibleChanged() {}
  virtual void EnabledChanged() {}
  virtual void TextChanged() {}
  virtual void ShowingChanged() {}
  virtual void ParentChanged() {}
  // Recomputes Showing for this control (and a windowed control's subtree).
  virtual void UpdateShowing();
  // The showing state a control would have from its own flags and its parent.
  virtual bool ComputeShowing() const;
  // Bounds change without the side effects (used by the layout pass).
  void SetBoundsQuiet(int ALeft, int ATop, int AWidth, int AHeight);
  void RequestParentAlign();
  void setPopupMenu(TPopupMenu* menu, TComponent* asComponent);

  friend class TWinControl;
  friend class TCustomForm;
  friend class TCustomFrame;

 private:
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool showing_ = false;
  bool enabled_ = true;
  bool showHint_ = false;
  bool autoSize_ = false;
  bool clicked_ = false;
  std::string text_;
  std::string hint_;
  TColor color_ = clWindow;
  TFont font_;
  TAlign align_ = alNone;
  TAnchors anchors_ = akLeft | akTop;
  TCursor cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;
  TComponent* popupMenuComponent_ = nullptr;
  std::unordered_map<UINT, TWndMethod> handlers_;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  // Frees the child controls (whoever owns them), then the window.
  ~TWinControl() override;
  RTL_CLASS_NAME(TWinControl, TControl)

  // Child controls in order.
  int ControlCount() const { return int(controls_.size()); }
  TControl* Controls(int Index) const;  // raises EListError out of range
  void InsertControl(TControl* AControl) { AControl->SetParent(this); }
  void RemoveControl(TControl* AControl);
  // True for this control and every control below it.
  bool ContainsControl(const TControl* Control) const;
  // A direct child by name (without regard to case).
  TControl* FindChildControl(std::string_view ControlName) const;
  // Sends the message to each child in order until one sets a non-zero Result.
  void Broadcast(TMessage& Message);

  // The window, made on first request (the parent's window first). Its class name is
  // WindowClassName(), its title the Text, its visibility Showing.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }
  void HandleNeeded() { (void)Handle(); }
  // Destroys the window (children's windows go with it); the next Handle() makes a new one.
  void DestroyHandle();
  // Destroys the window and makes a new one at once when it had one.
  void RecreateWnd();
  virtual std::string WindowClassName() const { return ClassName(); }
  int ExStyle() const { return exStyle_; }
  void SetExStyle(int v);

  // Focus within the parent form.
  bool CanFocus() const;  // this and its parents visible and enabled, on a visible form
  bool Focused() const;   // the form's active control
  // Makes this the form's active control; EInvalidOperation "Cannot focus a disabled or
  // invisible window" when it cannot take the focus.
  virtual void SetFocus();
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int v);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v);
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // Layout of aligned children (alTop, alBottom, alLeft, alRight, alClient, in child order).
  void DisableAlign() { ++alignDisabled_; }
  void EnableAlign();
  void Realign();

  void DefaultHandler(TMessage& Message) override;
  void SetText(const std::string& v) override;

 protected:
  // Makes the plat window; DestroyWnd destroys it. Overrides call the base.
  virtual void CreateWnd();
  virtual void DestroyWnd();
  virtual void AlignControls(TRect& Rect);
  virtual void DoEnter();
  virtual void DoExit();
  void DestroyContents() override;
  void UpdateShowing() override;

  friend class TControl;
  friend class TCustomForm;

 private:
  LRESULT MainWndProc(UINT msg, WPARAM wp, LPARAM lp);
  void destroyChildControls();

  std::vector<TControl*> controls_;
  HWND handle_ = 0;
  int exStyle_ = 0;
  int tabOrder_ = -1;
  bool tabStop_ = false;
  int alignDisabled_ = 0;
  bool aligning_ = false;
};

// Base of windowless controls (labels, images, shapes).
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}
  RTL_CLASS_NAME(TGraphicControl, TControl)
};

// Base of windowed controls that draw themselves (panels).
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
  RTL_CLASS_NAME(TCustomControl, TWinControl)
};

// The form a control sits on, along parents: the outermost form (TopForm) or the nearest one.
TCustomForm* GetParentForm(const TControl* Control, bool TopForm = true);
