/*
 * Gathers the loudest sample of successive audio blocks and shows it on a bar as a percentage once
 * enough samples have come in. initializeMeter must run first and again at a format change, since
 * updateMeter raises on a format other than the stored one. runningPeak_ and runningCount_ carry
 * the state between blocks and go back to zero after each display.
 */
#include "shellkit/volume_meter_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/messaging/object_registry.h"
#include "rtl/exception.h"
#include "vcl/named_child.h"

namespace {

constexpr int kMeterInset = 3;  // pixels left free at the panel's left and top

}  // namespace

TframeVolumeMeter::TframeVolumeMeter(TComponent* AOwner) : TFrame(AOwner) {
  pnlVolumeMeter = newNamedChild<TPanel>(this, this, "pnlVolumeMeter");
  pnlVolumeMeter->SetAlign(alClient);
  volumeMeter = newNamedChild<TPeakMeter>(this, pnlVolumeMeter, "volumeMeter");
  volumeMeter->SetOrientation(pmHorizontal);
  volumeMeter->SetRange(0, 100);
  pnlVolumeMeter->OnResize = [this](TObject*) { placeMeter(); };
  placeMeter();
  globalRegisterFrame(this);
}

TframeVolumeMeter::~TframeVolumeMeter() { globalUnregisterFrame(this); }

void TframeVolumeMeter::placeMeter() {
  // Only the left and top inset is taken off: a panel 100 pixels wide gives a bar from 3 to 100.
  // The floor of 0 covers a panel smaller than the inset.
  volumeMeter->SetBounds(kMeterInset, kMeterInset,
                         std::max(0, pnlVolumeMeter->ClientWidth() - kMeterInset),
                         std::max(0, pnlVolumeMeter->ClientHeight() - kMeterInset));
}

void TframeVolumeMeter::initializeMeter(const WAVEFORMATEX& audioFormat,
                                        int32_t updateIntervalSamples) {
  if (updateIntervalSamples < 1)
    throw Exception(
        "(TframeVolumeMeter.initializeMeter) The update interval must be at least one sample.");
  copyWaveFormat(audioFormat, audioFormat_);
  updateIntervalSamples_ = updateIntervalSamples;
  runningPeak_ = 0;
  runningCount_ = 0;
  initialized_ = true;
}

void TframeVolumeMeter::updateMeter(int32_t sampleCount, const WAVEFORMATEX& audioFormat,
                                    int32_t peakValue) {
  if (sampleCount <= 0) return;
  if (!initialized_)
    throw Exception(
        "(TframeVolumeMeter.updateMeter) You must call initializeMeter before calling this "
        "function.");
  if (!isSameWaveFormat(audioFormat, audioFormat_))
    throw Exception(
        "(TframeVolumeMeter.updateMeter) Audio format changed without an intervening "
        "initialization call.");
  // The loudest sample either side of zero is the peak: a block of negative samples counts.
  if (std::llabs(peakValue) > std::llabs(runningPeak_)) runningPeak_ = peakValue;
  runningCount_ += sampleCount;
  // Samples beyond the interval are not carried over: with an interval of 1000, two blocks of 600
  // show a level and restart at 0, not 200.
  if (runningCount_ < updateIntervalSamples_) return;
  const int64_t clamped = std::clamp<int64_t>(runningPeak_, -32768, 32767);
  // A peak of -16384 gives 50; -32768 gives 100.003, which rounds to 100.
  const auto level = int(std::lround(double(std::llabs(clamped)) * 100.0 / 32767.0));
  volumeMeter->SetPosition(std::min(level, 100));
  runningPeak_ = 0;
  runningCount_ = 0;
}
