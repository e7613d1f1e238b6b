#pragma once
// A stand-in for the program's component-log window in tests below the shell kit: a hidden
// window of the test thread that becomes the component-log window while it lives and keeps the
// message of each line it receives, by component name and kind, and the lines the viewer's
// combined log would show (those without the combined-log marker), by kind. Test thread only; the
// lines arrive when the test pumps its messages.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/logs/component_log.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "plat/windows.h"
#include "rtl/interfaces.h"

namespace foundationtest {

class ComponentLogCapture {
 public:
  ComponentLogCapture() {
    handle_ = AllocateHWnd([this](TMessage& m) { receive(m); });
    setComponentLogWindowHandle(handle_);
  }
  ~ComponentLogCapture() {
    clearComponentLogWindowHandle(handle_);
    DeallocateHWnd(handle_);
  }
  ComponentLogCapture(const ComponentLogCapture&) = delete;
  ComponentLogCapture& operator=(const ComponentLogCapture&) = delete;

  // The messages the component logged with that kind, in order.
  std::vector<std::string> lines(const std::string& component, uint8_t kind) const {
    const auto it = lines_.find({component, kind});
    return it == lines_.end() ? std::vector<std::string>{} : it->second;
  }
  // The messages of every component that carry no combined-log marker, with that kind, in
  // order.
  std::vector<std::string> combined(uint8_t kind) const {
    const auto it = combined_.find(kind);
    return it == combined_.end() ? std::vector<std::string>{} : it->second;
  }

 private:
  void receive(TMessage& m) {
    if (m.Msg != WM_COMPONENT_LOG_MESSAGE) return;
    m.Result = 1;
    if (m.WParam != POSTED_WPARAM_INTERFACE || m.LParam == 0) return;
    IPtr<IPostMessageUserData> obj;
    doPostedMessageToUserDataIntf(m.LParam, obj);
    IPtr<IComponentLogMessage> line;
    if (!Supports<IComponentLogMessage>(obj, line)) return;
    const std::string message = line->getMessage();
    lines_[{line->getComponentName(), line->getKind()}].push_back(message);
    if (message.rfind(COMBINED_LOG_MARKER, 0) != 0) combined_[line->getKind()].push_back(message);
  }

  HWND handle_ = 0;
  std::map<std::pair<std::string, uint8_t>, std::vector<std::string>> lines_;
  std::map<uint8_t, std::vector<std::string>> combined_;
};

}  // namespace foundationtest
