/*
 * Paints a command mode on frames made of an LED and a segment read-out, taking text, colour, LED
 * state and hint from one table indexed by the mode number. Setting a single frame's mode and
 * setting the process-wide mode both end in doUpdateVisibleElements; the second runs it over the
 * list of live frames. The constructor adds a frame to that list and the destructor takes it out,
 * so a global repaint reaches existing frames only.
 */
#include "robot/rovio_command_mode_frame.h"

#include <algorithm>

#include "rtl/exception.h"
#include "vcl/named_child.h"

namespace {

struct TCommandModeLook {
  const char* text;
  TColor segmentColor;
  bool ledOn;
  const char* hint;
};

// The row order must follow the ROVIO_COMMAND_MODE_ values, since the mode is used directly as the
// index: mode 1 picks "WEBCAM".
const TCommandModeLook kLooks[] = {
    {"DISCONNECTED", RGB(128, 128, 128), false, "Rovio is not currently connected."},
    {"WEBCAM", RGB(0, 128, 0), false,
     "You can hear, speak, and see through Rovio but not move it."},
    {"COMMAND MODE", RGB(255, 0, 0), true,
     "You can hear, speak, and see through Rovio and move it."},
};
constexpr size_t kModeCount = sizeof kLooks / sizeof kLooks[0];
constexpr int32_t kRedLED = 0;  // the kit LED's colour index of red

uint8_t globalCommandMode = ROVIO_COMMAND_MODE_DISCONNECTED;

// The live frames in creation order; emptied (its storage given back) when the last one goes.
std::vector<TframeRovioCommandMode*>& frames() {
  static std::vector<TframeRovioCommandMode*> all;
  return all;
}

}  // namespace

std::string rovioCommandModeToString(uint8_t mode) {
  if (mode >= kModeCount) throw Exception("(rovioCommandModeToString) Invalid command mode.");
  return kLooks[mode].text;
}

TframeRovioCommandMode::TframeRovioCommandMode(TComponent* AOwner) : TFrame(AOwner) {
  ledRed = newNamedChild<TframeLEDWithStatus>(this, this, "ledRed");
  ledRed->setLEDColor(kRedLED);
  ledRed->lblCurrentStatus->SetVisible(false);
  ledRed->segCountdown->SetVisible(false);
  ledRed->timBlinker->SetInterval(ROVIO_COMMAND_MODE_BLINK_INTERVAL_MS);
  segCommandMode = newNamedChild<TSegmentDisplay>(this, this, "segCommandMode");
  segCommandMode->SetWidth(ROVIO_COMMAND_MODE_SEGMENT_CHARACTERS * 12);
  // The LED, then the segment read-out beside it, in one row.
  ledRed->SetBounds(0, 0, 24, 24);
  segCommandMode->SetBounds(28, 0, ROVIO_COMMAND_MODE_SEGMENT_CHARACTERS * 12, 24);
  // The LED's 24 pixels, a gap of 4, then 12 characters at 12 pixels each: 28 + 144 = 172.
  SetWidth(28 + ROVIO_COMMAND_MODE_SEGMENT_CHARACTERS * 12);
  SetHeight(24);
  doUpdateVisibleElements(ROVIO_COMMAND_MODE_DISCONNECTED);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeRovioCommandMode::WMInitialize);
  // Joins last, once both children exist, because a global repaint uses them at once.
  frames().push_back(this);
}

TframeRovioCommandMode::~TframeRovioCommandMode() {
  auto& all = frames();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  // Swapping with an empty vector releases the capacity, which erase keeps.
  if (all.empty()) std::vector<TframeRovioCommandMode*>().swap(all);
}

uint8_t TframeRovioCommandMode::getGlobalCommandMode() { return globalCommandMode; }

void TframeRovioCommandMode::setGlobalCommandMode(uint8_t mode) {
  globalCommandMode = mode;
  // A copy: a repaint that frees a frame leaves the others to be painted.
  for (TframeRovioCommandMode* frame : liveFrames())
    if (std::find(frames().begin(), frames().end(), frame) != frames().end())
      frame->doUpdateVisibleElements(mode);
}

// Returns a copy, whose pointers can go stale once a frame is destroyed.
std::vector<TframeRovioCommandMode*> TframeRovioCommandMode::liveFrames() { return frames(); }

void TframeRovioCommandMode::setCommandMode(uint8_t mode) {
  commandMode_ = mode;
  doUpdateVisibleElements(mode);
}

void TframeRovioCommandMode::doUpdateVisibleElements(uint8_t mode) {
  // Checked before anything is painted, so a bad mode neither reads past the table nor leaves a
  // half-changed frame.
  if (mode >= kModeCount)
    throw Exception("(TframeRovioCommandMode.doUpdateVisibleElements) Invalid command mode.");
  const TCommandModeLook& look = kLooks[mode];
  segCommandMode->Font().SetColor(look.segmentColor);
  ledRed->setBlinking(look.ledOn);
  SetHint(look.hint);
  segCommandMode->SetText(rovioCommandModeToString(mode));
}

void TframeRovioCommandMode::WMInitialize(TMessage&) { initialized_ = true; }
