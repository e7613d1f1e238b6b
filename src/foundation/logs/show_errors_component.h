#pragma once
// TShowErrorsComponent: the "View Errors" indicator. While errors are pending it blinks its
// prompt once a second between activeColor and inactiveColor; a click hands the errors to
// OnViewErrors and, unless the handler keeps them (bClear False), stops the blinking. What it
// would draw is drawn on its own recording canvas (Canvas()->Ops()) at each repaint.
//
// GUI thread only (its timer ticks there). It never shows the errors itself.
#include <functional>
#include <string>

#include "vcl/controls.h"
#include "vcl/graphics.h"
#include "vcl/timer.h"

class TShowErrorsComponent;

using TShowErrorsComponent_OnClick =
    std::function<void(TShowErrorsComponent* Sender, bool& bClear)>;

class TShowErrorsComponent : public TCustomControl {
 public:
  explicit TShowErrorsComponent(TComponent* AOwner);
  RTL_CLASS_NAME(TShowErrorsComponent, TCustomControl)

  // "View Errors" when left empty.
  std::string prompt() const { return prompt_.empty() ? "View Errors" : prompt_; }
  void setPrompt(const std::string& v);
  TColor activeColor() const { return activeColor_; }
  void setActiveColor(TColor v);
  TColor inactiveColor() const { return inactiveColor_; }
  void setInactiveColor(TColor v);

  TShowErrorsComponent_OnClick OnViewErrors;

  // Errors pending: the timer runs while v, the phase goes to off, repaint. Ignored while
  // loading.
  void setActive(bool v);
  bool errorsPending() const { return errorsPending_; }
  bool blinkOn() const { return blinkOn_; }
  TTimer* blinkTimer() const { return timer_; }

  // Repaints: the client area (200 for a width or height of 0) filled with Color(), and while
  // errors are pending the prompt centred in the phase's colour.
  void Paint();
  TCanvas* Canvas() { return &canvas_; }

  void Click() override;
  void SetName(const std::string& NewName) override;

 protected:
  void Loaded() override;

 private:
  void timerTick(TObject* Sender);

  std::string prompt_;
  TColor activeColor_ = clMaroon;
  TColor inactiveColor_ = clBlack;
  bool errorsPending_ = false;
  bool blinkOn_ = false;
  TTimer* timer_;
  TCanvas canvas_;
};
