#pragma once
// TPeakMeter: a level bar from Min to Max (0 to 100 at creation), horizontal or vertical, drawn
// in three colours: the first from Min, the second from Color2Position, the third from
// Color3Position. The headless model keeps the state and reports "Position", "Range",
// "ColorPositions" and "Orientation". GUI thread only; it never raises for a position outside
// its range: it keeps it inside (the frames that show levels check the range themselves).
#include "vcl/controls.h"

enum TPeakMeterOrientation { pmHorizontal, pmVertical };

class TPeakMeter : public TGraphicControl {
 public:
  explicit TPeakMeter(TComponent* AOwner);
  RTL_CLASS_NAME(TPeakMeter, TGraphicControl)

  int Min() const { return min_; }
  int Max() const { return max_; }
  // Max below Min is taken as Min; the position is kept inside the new range.
  void SetRange(int AMin, int AMax);
  int Position() const { return position_; }
  void SetPosition(int v);
  int Color2Position() const { return color2Position_; }
  void SetColor2Position(int v);
  int Color3Position() const { return color3Position_; }
  void SetColor3Position(int v);
  TPeakMeterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPeakMeterOrientation v);

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int color2Position_ = 60;
  int color3Position_ = 80;
  TPeakMeterOrientation orientation_ = pmHorizontal;
};
