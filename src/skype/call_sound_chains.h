#pragma once
// The sound chain components of the call-to-robot form. The capture filter and the two chains
// are placed on the form but are not used for Skype sessions: the call's sound goes through the
// call-sound end points instead. What they keep is what the form reads of them (the robot
// speaker's wave format) and whether they run; stopping one that does not run does nothing
// else.
//
// GUI thread only. They never open a device or a file.
#include <cstdint>
#include <string>

#include "vcl/component.h"

class TDXChainComponent_wavaudio : public TComponent {
 public:
  RTL_CLASS_NAME(TDXChainComponent_wavaudio, TComponent)
  explicit TDXChainComponent_wavaudio(TComponent* AOwner) : TComponent(AOwner) {}

  bool vsi_Enabled = false;
  bool isRunning() const { return running_; }
  int32_t stopCount() const { return stopCount_; }
  void stop();

 protected:
  bool running_ = false;
  int32_t stopCount_ = 0;
};

class TDXCaptureFilterComponent : public TDXChainComponent_wavaudio {
 public:
  RTL_CLASS_NAME(TDXCaptureFilterComponent, TDXChainComponent_wavaudio)
  explicit TDXCaptureFilterComponent(TComponent* AOwner) : TDXChainComponent_wavaudio(AOwner) {}

  // The robot speaker's wave format.
  int32_t vsi_WavFmt_NumChannels = 1;
  int32_t vsi_WavFmt_SampleRate = 8000;
  int32_t vsi_WavFmt_BitsPerSample = 16;
  int32_t vsi_BufferLatencyMs = 100;
};
