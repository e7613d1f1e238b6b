/*
 * Stacks six caption labels and rewrites the two buffer captions from byte counts. The other four
 * labels have no setter here, so their owner changes the captions directly.
 */
#include "robot/video_statistics_framelet.h"

#include <cmath>

#include "rtl/sysutils.h"
#include "vcl/named_child.h"

namespace {

// Rounds to whole kilobytes, with halves going to the even number in the default rounding mode:
// 1536 bytes are 1.5 and show "2 KB", and 2560 bytes are 2.5 and also show "2 KB".
std::string kilobytes(int64_t bytes) {
  return IntToStr(int64_t(std::nearbyint(double(bytes) / 1024.0))) + " KB";
}

}  // namespace

TFrameletVideoStatistics::TFrameletVideoStatistics(TComponent* AOwner) : TFrame(AOwner) {
  SetWidth(300);
  SetHeight(120);
  // The lambda advances this by reference, so call order sets the layout: tops run 4, 22, 40 up to
  // 94.
  int top = 4;
  auto label = [&](const char* name, const char* caption) {
    TLabel* l = newNamedChild<TLabel>(this, this, name);
    l->SetCaption(caption);
    l->SetBounds(4, top, 290, 13);
    top += 18;
    return l;
  };
  lblFramesPerSecond = label("lblFramesPerSecond", "Frames Per Second");
  lblFramesSkippedPerSecond = label("lblFramesSkippedPerSecond", "Frames Skipped Per Second");
  lblVoluntaryFDPSRate = label("lblVoluntaryFDPSRate", "Voluntary FDPS Rate");
  lblCPUUsage = label("lblCPUUsage", "CPU Usage");
  lblMessageBufferCount = label("lblMessageBufferCount", "Message Buffer Count");
  lblMessageBufferRemainderCount =
      label("lblMessageBufferRemainderCount", "Message Buffer Remainder Count");
}

void TFrameletVideoStatistics::setMessageBufferCount(int64_t bytes) {
  lblMessageBufferCount->SetCaption("Message Buffer Count: " + kilobytes(bytes));
}

void TFrameletVideoStatistics::setMessageBufferRemainderCount(int64_t bytes) {
  lblMessageBufferRemainderCount->SetCaption("Message Buffer Remainder Count: " + kilobytes(bytes));
}
