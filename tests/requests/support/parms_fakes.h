#pragma once
// Fakes of the parameter-record and error-report tests: a request step manager that does
// nothing, an object that counts its references, and a component-log window that keeps the
// lines posted to it.
#include <string>
#include <vector>

#include "foundation/logs/component_log.h"
#include "foundation/messaging/posted_objects.h"
#include "foundation/messaging/window_messages.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "requests/request_step_interfaces.h"
#include "rtl/interfaces.h"

namespace parmstest {

class TNullRequestStepManager : public TInterfacedObject, public virtual IManageRequestSteps {
 public:
  HWND getWindowHandle() override { return 0; }
  void getAppStreamIDsForPartnerHandle(const std::string&,
                                       std::vector<TSkypeApplicationStreamIDRec>&) override {}
  void failureNotification(bool, const IPtr<IRequestStep>&, const IPtr<IErrorObject>&) override {}
  void failureNotificationByRequestID(bool, const std::string&,
                                      const IPtr<IErrorObject>&) override {}
  void failureNotificationForChainlet(bool, const IPtr<IRequestChainlet>&,
                                      const IPtr<IErrorObject>&) override {}
  void processResults(const std::string&, const TExtendedResourceID&,
                      const IPtr<IPostMessageUserData>&) override {}
  void broadcastResults(const TExtendedResourceID&, const IPtr<IPostMessageUserData>&) override {}
  void connectToSkypeApplication(const std::string&, const std::string&) override {}
  void failChainletsByExtendedResourceID(const std::string&) override {}
  void subscribeToSkypeEvents(const std::string&) override {}
  void unsubscribeFromSkypeEvents(const std::string&) override {}
  bool isSubscribedToSkypeEvents(const std::string&) override { return false; }
  void postFocusLogLine(const std::string&) override {}
};

// A plain counted object; RefCount() shows who holds it.
class TCounted : public TInterfacedObject {};

struct LogLine {
  std::string componentName;
  uint8_t kind;
  std::string message;
  friend bool operator==(const LogLine&, const LogLine&) = default;
};

// Becomes the component-log window for its life; lines arrive as the test thread pumps.
class CapturedComponentLog {
 public:
  CapturedComponentLog() {
    window_ = AllocateHWnd([this](TMessage& m) {
      IPtr<IPostMessageUserData> posted;
      parsePostedMessageData(m, WM_COMPONENT_LOG_MESSAGE, posted);
      IPtr<IComponentLogMessage> line;
      if (Supports<IComponentLogMessage>(posted, line))
        lines_.push_back({line->getComponentName(), line->getKind(), line->getMessage()});
      m.Result = 1;
    });
    setComponentLogWindowHandle(window_);
  }
  ~CapturedComponentLog() {
    clearComponentLogWindowHandle(window_);
    DeallocateHWnd(window_);
  }
  CapturedComponentLog(const CapturedComponentLog&) = delete;
  CapturedComponentLog& operator=(const CapturedComponentLog&) = delete;

  const std::vector<LogLine>& lines() {
    plat::ProcessPendingMessages();
    return lines_;
  }

 private:
  HWND window_ = 0;
  std::vector<LogLine> lines_;
};

}  // namespace parmstest
