#pragma once
// TframeVolumeMeter: a horizontal sound-level bar (0 to 100) for one sound device (deviceID).
// Blocks of samples are fed to updateMeter with their peak; every update interval of samples
// the loudest peak of the interval is shown as a percentage of full scale. The frame is in the
// global frame registry for its whole life.
//
// GUI thread only; it never reads a sound device itself.
#include <cstdint>
#include <string>

#include "foundation/audio/audio_formats.h"
#include "shellkit/peak_meter.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"

class TframeVolumeMeter : public TFrame {
 public:
  RTL_CLASS_NAME(TframeVolumeMeter, TFrame)
  explicit TframeVolumeMeter(TComponent* AOwner);
  ~TframeVolumeMeter() override;

  // --- design-time components ---
  TPanel* pnlVolumeMeter;
  TPeakMeter* volumeMeter;

  // The sound device whose level the frame shows.
  std::string deviceID;

  // Starts metering blocks of the format, showing a level every updateIntervalSamples samples;
  // an interval below 1 raises "(TframeVolumeMeter.initializeMeter) The update interval must be
  // at least one sample.". The running peak and count start again.
  void initializeMeter(const WAVEFORMATEX& audioFormat, int32_t updateIntervalSamples);
  // One block of samples with its peak sample value. A count of 0 or less does nothing; before
  // initializeMeter, or with another format, it raises the designed texts.
  void updateMeter(int32_t sampleCount, const WAVEFORMATEX& audioFormat, int32_t peakValue);

  int32_t runningPeak() const { return runningPeak_; }
  int32_t runningSampleCount() const { return runningCount_; }

 private:
  void placeMeter();

  bool initialized_ = false;
  WAVEFORMATEX audioFormat_{};
  int32_t updateIntervalSamples_ = 0;
  int32_t runningPeak_ = 0;
  int32_t runningCount_ = 0;
};
