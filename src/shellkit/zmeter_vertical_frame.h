#pragma once
// TframeZMeterVerticalWithTrackbar: a titled vertical level bar (0 to 100) on a coloured panel
// beside a vertical threshold slider (0 to 100, kept in the ini file), with an identity GUID
// made at creation. The level must lie inside the bar's range; it is above the threshold when
// greater than the slider's value. The free
// functions find every such frame under a parent (by class name, at any depth) and lay them
// out again.
//
// GUI thread only; it never changes a level it was given: a level out of range raises.
#include <string>
#include <vector>

#include "rtl/guid.h"
#include "shellkit/peak_meter.h"
#include "shellkit/track_bar_extended.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/label.h"

class TframeZMeterVerticalWithTrackbar;
using TDynamicFrameZMeterVertTrackArray = std::vector<TframeZMeterVerticalWithTrackbar*>;

// Pixels between the bar and its panel's edges.
inline constexpr int ZMETER_PANEL_MARGIN = 8;

class TframeZMeterVerticalWithTrackbar : public TFrame {
 public:
  RTL_CLASS_NAME(TframeZMeterVerticalWithTrackbar, TFrame)
  explicit TframeZMeterVerticalWithTrackbar(TComponent* AOwner);

  // --- design-time components ---
  TLabel* lblTitle;
  TJvTrackBarExtended* trkThreshold;
  TPanel* pnlMeter;
  TPeakMeter* meter;

  const TGUID& identity() const { return identity_; }

  void setTitle(const std::string& title) { lblTitle->SetCaption(title); }
  int getValueForMeter() const { return meter->Position(); }
  // A value below the bar's minimum or above its maximum raises "(TframeZMeterVertical.
  // setValueForMeter) The value is outside the meter's range." and shows nothing new.
  void setValueForMeter(int value);
  void setColor2Position(int position) { meter->SetColor2Position(position); }
  void setColor3Position(int position) { meter->SetColor3Position(position); }
  // The background of the bar's panel.
  void setMeterColor(TColor color) { pnlMeter->SetColor(color); }

  // The slider's value: its top end is 100.
  int getThreshold() const { return trkThreshold->vsi_Position(); }
  // True when the level shown is greater than the threshold.
  bool isAboveThreshold() const { return getValueForMeter() > getThreshold(); }
  // Reads the threshold stored in the ini file again.
  void loadThreshold() { trkThreshold->loadPosition(); }
  // Recolours the slider and makes its window again so the colour shows.
  void setThresholdColor(TColor color);

  // Places the bar inside its panel, ZMETER_PANEL_MARGIN from every side.
  void placeMeter();

 private:
  // The frame start-up message: the slider's window is made again.
  void WMFrameStartup(TMessage& Message);

  TGUID identity_{};
};

// Every such frame under parent, depth first; a nil parent raises
// "(findAllFrameZMeterWithTrackbarControls) The parent control is unassigned.".
TDynamicFrameZMeterVertTrackArray findAllFrameZMeterWithTrackbarControls(TWinControl* parent);
// Places the bar of every such frame under parent; a nil parent raises
// "(resizeAllframeZMeterVerticalWithTrackbar) The parent control is unassigned.".
void resizeAllframeZMeterVerticalWithTrackbar(TWinControl* parent);
