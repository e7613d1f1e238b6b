#pragma once
// TSubscriberForms: a publisher's registry of the windows that want its notifications. The
// publisher hands each event to doNotifySubscribers, which posts it to every window subscribed
// to the event's message number (or to WM_SUBSCRIBE_ALL_MESSAGES, every message of this
// publisher). Subscriptions change on the GUI thread; notifications may come from any thread.
// One critical section serialises both; posting never waits for a receiver.
//
// A subscriber whose window no longer exists is dropped at the next notification (with a
// diagnostic line) and the other subscribers are still notified.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "plat/critical_section.h"
#include "plat/types.h"
#include "rtl/object.h"

class TWinControl;

struct TSubscriberWinControl {
  HWND windowHandle = 0;       // never 0
  std::string subscriberName;  // for log lines
  int32_t messageNumber = 0;   // WM_SUBSCRIBE_ALL_MESSAGES: every message
};

using TDynamicSubscribingWinControlsArray = std::vector<TSubscriberWinControl>;

class TSubscriberForms : public TObject {
 public:
  RTL_CLASS_NAME(TSubscriberForms, TObject)
  // ownerName: the publisher's class name; empty after trimming raises.
  explicit TSubscriberForms(const std::string& ownerName);
  TSubscriberForms(const TSubscriberForms&) = delete;
  TSubscriberForms& operator=(const TSubscriberForms&) = delete;

  const std::string& ownerName() const { return ownerName_; }

  // Posts a ">>> Subscribing" diagnostic line each time; a pair already subscribed stays once.
  void subscribe(HWND window, const std::string& subscriberName, int32_t messageNumber);
  // The control's window (made if needed), named "<owner name>:<control name>".
  void subscribe(TWinControl* control, int32_t messageNumber);
  // The stable window of the one TWinHandleStable the control owns (it survives the
  // re-creation of the control's own window).
  void subscribeStable(TWinControl* control, int32_t messageNumber);

  // Removes one subscription; a pair not subscribed is silent.
  void unsubscribe(HWND window, int32_t messageNumber);
  // The control's own window (when it has one), else the stable window it subscribed with.
  void unsubscribe(TWinControl* control, int32_t messageNumber);
  // Removes every subscription of the window, with an "<<< Unsubscribing" line for each.
  void unsubscribeAll(HWND window);
  // The control's own window (when it has one) and the windows of its TWinHandleStable.
  void unsubscribeAll(TWinControl* control);

  // Index of the subscription, -1 when absent.
  int findSubscriber(HWND window, int32_t messageNumber);
  // A copy of the subscriptions in order.
  TDynamicSubscribingWinControlsArray subscribers();

  // Posts the object (wParam 3) to every subscriber of messageNumber or of
  // WM_SUBSCRIBE_ALL_MESSAGES, always as messageNumber; returns the number of posts. A failed
  // post other than a vanished window is logged (diagnostic and error line) and raised again.
  int32_t doNotifySubscribers(int32_t messageNumber, IPostMessageUserData* obj);
  template <class T>
  int32_t doNotifySubscribers(int32_t messageNumber, const IPtr<T>& obj) {
    return doNotifySubscribers(messageNumber, static_cast<IPostMessageUserData*>(obj.get()));
  }
  // Posts (wParam 5, lParam 0) to the exact subscribers of messageNumber only.
  int32_t doNotifySubscribers(int32_t messageNumber);

 private:
  // The loop of both forms, under the lock: posts the object (withObject) or the notification to
  // every wanted subscriber and drops the windows found vanished; any other failed post is
  // raised again, logged first when it carried an object.
  int32_t notify(int32_t messageNumber, bool withObject, IPostMessageUserData* obj);
  // Under the lock: drops every subscription of a vanished window, with a line for each.
  void dropVanishedWindows(const std::vector<HWND>& windows);
  std::string describeSubscriber(const TSubscriberWinControl& subscriber, IPostMessageUserData* obj,
                                 int32_t messageNumber) const;

  TCriticalSection lock_;
  TDynamicSubscribingWinControlsArray subscriptions_;
  std::string ownerName_;
};
