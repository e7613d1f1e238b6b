#pragma once
// Panels, images, paint boxes, radio groups, splitters and bevels; the timer (timer.h) comes
// with them, as the class library groups it. GUI thread only.
#include <cstddef>
#include <functional>
#include <string>

#include "plat/messages.h"
#include "rtl/exception.h"
#include "rtl/strings.h"
#include "vcl/graphics.h"
#include "vcl/stdctrls.h"
#include "vcl/timer.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };
enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

using TCanResizeEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

// ---- TPanel ----

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  RTL_CLASS_NAME(TCustomPanel, TCustomControl)

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut v);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool v);
  bool ParentBackground() const { return parentBackground_; }
  void SetParentBackground(bool v);
  bool FullRepaint() const { return fullRepaint_; }
  void SetFullRepaint(bool v) { fullRepaint_ = v; }
  bool Locked() const { return locked_; }
  void SetLocked(bool v) { locked_ = v; }

 private:
  TAlignment alignment_ = taCenter;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  TBorderStyle borderStyle_ = bsNone;
  bool showCaption_ = true;
  bool parentBackground_ = true;
  bool fullRepaint_ = true;
  bool locked_ = false;
};

class TPanel : public TCustomPanel {
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
  RTL_CLASS_NAME(TPanel, TCustomPanel)
};

// ---- TImage, TPaintBox, TBevel ----

// Shows its Picture. Canvas is the picture's bitmap's canvas: an empty picture gets a bitmap
// of the image's size first; a picture of another kind raises EInvalidOperation "Can only
// modify an image if it contains a bitmap". Every change of the picture reports "Picture"; with
// AutoSize the image takes the picture's size.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  RTL_CLASS_NAME(TImage, TGraphicControl)

  TPicture* Picture() { return &picture_; }
  void SetPicture(const TPicture* v);
  TCanvas* Canvas();
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  void SetAutoSize(bool v) override;

  // Where the picture is drawn in the client area (Stretch, Proportional, Center applied).
  TRect DestRect() const;

 private:
  void pictureChanged();
  TPicture picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool proportional_ = false;
  bool transparent_ = false;
};

// A canvas to draw on in OnPaint. paint() clears the canvas record and runs OnPaint.
class TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  RTL_CLASS_NAME(TPaintBox, TGraphicControl)
  TCanvas* Canvas() { return &canvas_; }
  TNotifyEvent OnPaint;
  void paint();

 private:
  TCanvas canvas_;
};

class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* AOwner);
  RTL_CLASS_NAME(TBevel, TGraphicControl)
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape v);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle v);

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

// ---- TRadioGroup ----

// A group of radio choices as state: Items, ItemIndex (-1: none; clamped to -1 .. Count - 1),
// Columns (1 to 16). Setting ItemIndex to a choice, by code or the user's selectItem, fires
// OnClick, as checking one of the group's buttons does; -1 fires nothing. Removing items keeps
// ItemIndex inside the items.
class TCustomRadioGroup : public TCustomGroupBox {
 public:
  explicit TCustomRadioGroup(TComponent* AOwner);
  ~TCustomRadioGroup() override;
  RTL_CLASS_NAME(TCustomRadioGroup, TCustomGroupBox)

  TStrings* Items() { return &items_; }
  void SetItems(const TStrings& v) { items_.Assign(v); }
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int v);
  int Columns() const { return columns_; }
  void SetColumns(int v);

  bool selectItem(int Index);

 private:
  TStringList items_;
  int itemIndex_ = -1;
  int columns_ = 1;
};

class TRadioGroup : public TCustomRadioGroup {
 public:
  explicit TRadioGroup(TComponent* AOwner) : TCustomRadioGroup(AOwner) {}
  RTL_CLASS_NAME(TRadioGroup, TCustomRadioGroup)
};

// ---- TSplitter ----

// A bar between an aligned control and the rest of its parent (aligned alLeft by default). The
// control it sizes is the visible sibling with the same alignment that touches it. moveBy acts
// as the user dragging the bar: the new size is kept at least MinSize (below it: 0 with
// AutoSnap) and leaves the rest of the parent at least MinSize; OnCanResize may change or
// refuse it; OnMoved follows a move.
class TSplitter : public TGraphicControl {
 public:
  explicit TSplitter(TComponent* AOwner);
  RTL_CLASS_NAME(TSplitter, TGraphicControl)

  int MinSize() const { return minSize_; }
  void SetMinSize(int v) { minSize_ = v > 0 ? v : 1; }
  bool Beveled() const { return beveled_; }
  void SetBeveled(bool v);
  bool AutoSnap() const { return autoSnap_; }
  void SetAutoSnap(bool v) { autoSnap_ = v; }
  TResizeStyle ResizeStyle() const { return resizeStyle_; }
  void SetResizeStyle(TResizeStyle v) { resizeStyle_ = v; }

  // The control the splitter sizes (nullptr when none touches it).
  TControl* SizedControl() const;

  TNotifyEvent OnMoved;
  TCanResizeEvent OnCanResize;

  bool moveBy(int Delta);

 private:
  int minSize_ = 30;
  bool beveled_ = false;
  bool autoSnap_ = true;
  TResizeStyle resizeStyle_ = rsPattern;
};
