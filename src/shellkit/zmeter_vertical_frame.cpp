/*
 * Lays out a level bar beside its threshold slider and keeps the bar inset in its panel as the
 * panel changes size. The bar is placed by placeMeter, which runs at construction, on each panel
 * resize, and for a whole form through resizeAllframeZMeterVerticalWithTrackbar. The free
 * functions gather the frames by walking the control tree.
 */
#include "shellkit/zmeter_vertical_frame.h"

#include <algorithm>

#include "foundation/messaging/window_messages.h"
#include "plat/guid_create.h"
#include "rtl/exception.h"
#include "vcl/named_child.h"

namespace {

// Appends to frames in the order met: a frame comes before whatever is nested in it, and the walk
// goes on inside a matched frame too.
void collectFrames(TWinControl* parent, TDynamicFrameZMeterVertTrackArray& frames) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(parent->Controls(i));
    // A control that is not a TWinControl has no children to search.
    if (!child) continue;
    // The match is on the exact class name, so a class reporting another name is not gathered,
    // though its children are still searched.
    if (child->ClassName() == "TframeZMeterVerticalWithTrackbar")
      frames.push_back(static_cast<TframeZMeterVerticalWithTrackbar*>(child));
    collectFrames(child, frames);
  }
}

}  // namespace

TframeZMeterVerticalWithTrackbar::TframeZMeterVerticalWithTrackbar(TComponent* AOwner)
    : TFrame(AOwner) {
  lblTitle = newNamedChild<TLabel>(this, this, "lblTitle");
  lblTitle->SetAlign(alTop);
  trkThreshold = newNamedChild<TJvTrackBarExtended>(this, this, "trkThreshold");
  trkThreshold->SetAlign(alRight);
  // Its width after the turn to vertical, which swaps width and height.
  trkThreshold->SetOrientation(trVertical);
  trkThreshold->SetWidth(30);
  trkThreshold->SetMin(0);
  trkThreshold->SetMax(100);
  trkThreshold->setVsi_Position(0);  // threshold 0: the thumb at the bottom
  pnlMeter = newNamedChild<TPanel>(this, this, "pnlMeter");
  pnlMeter->SetAlign(alClient);
  meter = newNamedChild<TPeakMeter>(this, pnlMeter, "meter");
  meter->SetOrientation(pmVertical);
  meter->SetRange(0, 100);
  pnlMeter->OnResize = [this](TObject*) { placeMeter(); };
  // Gives the bar its first bounds without waiting for a resize; both the panel and the bar must
  // exist by now.
  placeMeter();
  CoCreateGuid(&identity_);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeZMeterVerticalWithTrackbar::WMFrameStartup);
}

void TframeZMeterVerticalWithTrackbar::setThresholdColor(TColor color) {
  trkThreshold->SetColor(color);
  trkThreshold->RecreateWnd();
}

void TframeZMeterVerticalWithTrackbar::WMFrameStartup(TMessage&) { trkThreshold->RecreateWnd(); }

// Both ends are allowed: with the range 0 to 100, 0 and 100 are shown, while -1 and 101 raise
// before the position changes.
void TframeZMeterVerticalWithTrackbar::setValueForMeter(int value) {
  if (value < meter->Min() || value > meter->Max())
    throw Exception(
        "(TframeZMeterVertical.setValueForMeter) The value is outside the meter's range.");
  meter->SetPosition(value);
}

// A panel with a client area of 46 by 200 gives a bar of 30 by 184 at (8, 8). A panel narrower
// than 16, say 10, would give -6, so the size is held at 0.
void TframeZMeterVerticalWithTrackbar::placeMeter() {
  meter->SetBounds(ZMETER_PANEL_MARGIN, ZMETER_PANEL_MARGIN,
                   std::max(0, pnlMeter->ClientWidth() - 2 * ZMETER_PANEL_MARGIN),
                   std::max(0, pnlMeter->ClientHeight() - 2 * ZMETER_PANEL_MARGIN));
}

// The parent itself is not tested, only what lies under it; without a match the list is empty.
TDynamicFrameZMeterVertTrackArray findAllFrameZMeterWithTrackbarControls(TWinControl* parent) {
  if (!parent)
    throw Exception("(findAllFrameZMeterWithTrackbarControls) The parent control is unassigned.");
  TDynamicFrameZMeterVertTrackArray frames;
  collectFrames(parent, frames);
  return frames;
}

void resizeAllframeZMeterVerticalWithTrackbar(TWinControl* parent) {
  // Checked here as well so that the message names this function and not the search it calls.
  if (!parent)
    throw Exception("(resizeAllframeZMeterVerticalWithTrackbar) The parent control is unassigned.");
  for (auto* frame : findAllFrameZMeterWithTrackbarControls(parent)) frame->placeMeter();
}
