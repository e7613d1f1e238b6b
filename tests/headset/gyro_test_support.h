#pragma once
// What the gyro tests share: a window that keeps the zone records it receives, a window that
// stands in for the component-log window and keeps its lines, and a maker of gyro lines.
#include <string>
#include <vector>

#include "foundation/logs/component_log.h"
#include "foundation/messaging/window_messages.h"
#include "headset/emo_lines.h"
#include "headset/emotiv_calibrate_gyro_helper_interfaces.h"
#include "plat/messages.h"
#include "plat/windows.h"

namespace hubtest {

class ZoneWindow {
 public:
  ZoneWindow() {
    window = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != WM_EMO_GYRO_ZONE_ENTERED) return;
      records.push_back(takePostedInterface<IEmoGyroZoneEntered>(m, WM_EMO_GYRO_ZONE_ENTERED,
                                                                 "not a zone record"));
    });
  }
  ~ZoneWindow() { DeallocateHWnd(window); }
  ZoneWindow(const ZoneWindow&) = delete;
  ZoneWindow& operator=(const ZoneWindow&) = delete;
  std::vector<int> zones() const {
    std::vector<int> out;
    for (const auto& r : records) out.push_back(r->getZoneType());
    return out;
  }

  HWND window = 0;
  std::vector<IPtr<IEmoGyroZoneEntered>> records;
};

struct CapturedLogLine {
  std::string componentName;
  uint8_t kind;
  std::string message;
};

// The component-log window for its life.
class CapturedLog {
 public:
  CapturedLog() {
    window_ = AllocateHWnd([this](TMessage& m) {
      m.Result = 1;
      if (m.Msg != WM_COMPONENT_LOG_MESSAGE) return;
      IPtr<IPostMessageUserData> posted;
      parsePostedMessageData(m, WM_COMPONENT_LOG_MESSAGE, posted);
      IPtr<IComponentLogMessage> line;
      if (Supports<IComponentLogMessage>(posted.get(), line))
        lines.push_back({line->getComponentName(), line->getKind(), line->getMessage()});
    });
    setComponentLogWindowHandle(window_);
  }
  ~CapturedLog() {
    clearComponentLogWindowHandle(window_);
    DeallocateHWnd(window_);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  // The lines whose text begins with the prefix, after those still queued have arrived.
  std::vector<CapturedLogLine> linesStartingWith(const std::string& prefix) {
    plat::ProcessPendingMessages();
    std::vector<CapturedLogLine> out;
    for (const auto& l : lines)
      if (l.message.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  std::vector<CapturedLogLine> lines;

 private:
  HWND window_ = 0;
};

// A gyro line of engine 0, user 0, stamped now.
inline IPtr<IEmoGyroLine> makeGyroLine(int32_t dx, int32_t dy) {
  TEmoGyroFields fields;
  fields.deltaX = fields.workingDeltaX = dx;
  fields.deltaY = fields.workingDeltaY = dy;
  return IPtr<IEmoGyroLine>(new TEmoGyroLine(0, "test", fields, 0));
}

}  // namespace hubtest
