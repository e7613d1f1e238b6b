#pragma once
// TFrameletVideoStatistics: the video frame's statistics: frames per second, frames skipped per
// second, the voluntary FDPS rate, CPU usage and the two message-buffer counts, each a label
// that its owner fills; the buffer counts are shown in kilobytes (bytes / 1024, rounded).
//
// GUI thread only. It reads nothing of its own.
#include <cstdint>

#include "vcl/forms.h"
#include "vcl/label.h"

class TFrameletVideoStatistics : public TFrame {
 public:
  RTL_CLASS_NAME(TFrameletVideoStatistics, TFrame)
  explicit TFrameletVideoStatistics(TComponent* AOwner);

  TLabel* lblFramesPerSecond;
  TLabel* lblFramesSkippedPerSecond;
  TLabel* lblVoluntaryFDPSRate;
  TLabel* lblCPUUsage;
  TLabel* lblMessageBufferCount;
  TLabel* lblMessageBufferRemainderCount;

  // "Message Buffer Count: <n> KB" and "Message Buffer Remainder Count: <n> KB".
  void setMessageBufferCount(int64_t bytes);
  void setMessageBufferRemainderCount(int64_t bytes);
};
