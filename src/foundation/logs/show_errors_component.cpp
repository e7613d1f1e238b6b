/*
 * Blinks a prompt while errors are pending and passes a click to the handler. setActive sets the
 * pending flag and starts or stops the timer, each tick flips the phase, and Paint redraws the
 * whole picture from the fields. Whatever changes the prompt, a colour through its setter, or the
 * phase must therefore call Paint afterwards.
 */
#include "foundation/logs/show_errors_component.h"

namespace {

constexpr UINT kBlinkMs = 1000;
constexpr int kSizeWhenZero = 200;

}  // namespace

TShowErrorsComponent::TShowErrorsComponent(TComponent* AOwner) : TCustomControl(AOwner) {
  timer_ = new TTimer(this);
  timer_->SetEnabled(false);
  timer_->SetInterval(kBlinkMs);
  timer_->OnTimer = [this](TObject* Sender) { timerTick(Sender); };
}

void TShowErrorsComponent::SetName(const std::string& NewName) {
  TCustomControl::SetName(NewName);
  timer_->SetName(NewName.empty() ? std::string() : NewName + "_timer");
}

void TShowErrorsComponent::setPrompt(const std::string& v) {
  prompt_ = v;
  Paint();
}

void TShowErrorsComponent::setActiveColor(TColor v) {
  activeColor_ = v;
  Paint();
}

void TShowErrorsComponent::setInactiveColor(TColor v) {
  inactiveColor_ = v;
  Paint();
}

void TShowErrorsComponent::Loaded() {
  TCustomControl::Loaded();
  // Equal colours would make the blinking invisible, so both return to the defaults once the
  // stored properties are in.
  if (activeColor_ == inactiveColor_) {
    activeColor_ = clMaroon;
    inactiveColor_ = clBlack;
  }
}

void TShowErrorsComponent::setActive(bool v) {
  if (HasState(csLoading) || HasState(csDesigning)) return;
  errorsPending_ = v;
  timer_->SetEnabled(v);
  // The prompt starts in the inactive colour and first turns to the active one at the first tick,
  // 1000 ms later.
  blinkOn_ = false;
  Paint();
}

void TShowErrorsComponent::timerTick(TObject*) {
  blinkOn_ = !blinkOn_;
  Paint();
}

void TShowErrorsComponent::Paint() {
  // The canvas records its operations, so the previous picture is dropped first or they would pile
  // up.
  canvas_.ClearOps();
  const TRect area{0, 0, Width() == 0 ? kSizeWhenZero : Width(),
                   Height() == 0 ? kSizeWhenZero : Height()};
  canvas_.Brush()->SetStyle(bsSolid);
  canvas_.Brush()->SetColor(Color());
  canvas_.FillRect(area);
  if (!errorsPending_) return;
  const std::string text = prompt();
  canvas_.Font()->SetColor(blinkOn_ ? activeColor_ : inactiveColor_);
  canvas_.Brush()->SetStyle(bsClear);
  const TSize size = canvas_.TextExtent(text);
  // Half of the space left over goes before the text: in a width of 200, a prompt 80 wide starts
  // at 60.
  canvas_.TextOut((area.Width() - size.cx) / 2, (area.Height() - size.cy) / 2, text);
}

void TShowErrorsComponent::Click() {
  if (!errorsPending_) return;
  // Starts true, so a click also ends the blinking when no handler is set or the handler leaves
  // the flag alone.
  bool bClear = true;
  if (OnViewErrors) OnViewErrors(this, bClear);
  if (bClear) setActive(false);
}
