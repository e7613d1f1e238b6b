#pragma once
// A scrolling container: its scroll positions are state; ScrollInView moves them so a child
// control is in view. GUI thread only.
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

class TScrollBox;

// One scroll bar of a scrolling control: Position in [0, max(0, Range - visible extent)].
class TControlScrollBar : public TObject {
 public:
  TControlScrollBar(TScrollBox& owner, TScrollBarKind kind) : owner_(owner), kind_(kind) {}
  TControlScrollBar(const TControlScrollBar&) = delete;
  TControlScrollBar& operator=(const TControlScrollBar&) = delete;
  RTL_CLASS_NAME(TControlScrollBar, TObject)

  TScrollBarKind Kind() const { return kind_; }
  int Position() const { return position_; }
  void SetPosition(int v);
  // 0: the extent of the children.
  int Range() const;
  void SetRange(int v);
  int Increment() const { return increment_; }
  void SetIncrement(int v) { increment_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  // Whether the content is larger than the control in this direction.
  bool IsScrollBarVisible() const;

 private:
  int visibleExtent() const;
  TScrollBox& owner_;
  TScrollBarKind kind_;
  int position_ = 0;
  int range_ = 0;
  int increment_ = 8;
  bool visible_ = true;
};

class TScrollBox : public TScrollingWinControl {
 public:
  explicit TScrollBox(TComponent* AOwner);
  RTL_CLASS_NAME(TScrollBox, TScrollingWinControl)

  TControlScrollBar* HorzScrollBar() { return &horz_; }
  TControlScrollBar* VertScrollBar() { return &vert_; }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  // Scrolls so the control (a descendant) is inside the client area.
  void ScrollInView(TControl* AControl);
  // The extent of the children (right-most and bottom-most edges, scroll offsets included).
  TPoint ContentExtent() const;

 private:
  friend class TControlScrollBar;
  TControlScrollBar horz_{*this, sbHorizontal};
  TControlScrollBar vert_{*this, sbVertical};
  TBorderStyle borderStyle_ = bsSingle;
};
