/*
 * Holds a list of entries (window, name, message number) and posts a message to the windows that
 * subscribed to its number. Subscribing adds an entry once, unsubscribing rebuilds the list
 * without the entries to go, and notify posts under the lock and afterwards drops entries whose
 * window is gone. Methods call each other while holding lock_, so it has to be re-entrant on one
 * thread. Posting rather than sending means the lock is not held while waiting for a subscriber's
 * handler.
 */
#include "foundation/messaging/subscriber_forms.h"

#include <algorithm>

#include "foundation/logs/component_log.h"
#include "foundation/messaging/win_handle_stable.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/system/controls_windows.h"
#include "plat/errors.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/controls.h"

namespace {

const char* const kLogName = "TSubscriberForms";

std::string controlSubscriberName(TWinControl* control) {
  const TComponent* owner = control->Owner();
  return (owner ? owner->Name() : std::string("(no owner)")) + ":" + control->Name();
}

std::vector<TWinHandleStable*> stableComponentsOf(TWinControl* control) {
  std::vector<TWinHandleStable*> result;
  for (TObject* obj : findChildComponents(control, classOf<TWinHandleStable>()))
    result.push_back(static_cast<TWinHandleStable*>(obj));
  return result;
}

// The windows a control may have subscribed with: its own (only when it has one) and those of
// the stable-window components it owns.
std::vector<HWND> windowsOfControl(TWinControl* control) {
  std::vector<HWND> result;
  // In the VCL, reading Handle creates a missing window, which unsubscribing must not do.
  if (control->HandleAllocated()) result.push_back(control->Handle());
  for (TWinHandleStable* stable : stableComponentsOf(control)) {
    HWND h = stable->winHandle_stable();
    // Skips a 0 handle and repeats, so callers try each window once.
    if (h != 0 && std::find(result.begin(), result.end(), h) == result.end()) result.push_back(h);
  }
  return result;
}

bool isVanishedWindowError(const Exception& e) {
  // Only this OS error marks a window as gone. After other failures, such as a full message queue,
  // the window still exists and keeps its subscription.
  const auto* os = dynamic_cast<const EOSError*>(&e);
  return os && os->ErrorCode == ERROR_INVALID_WINDOW_HANDLE;
}

}  // namespace

TSubscriberForms::TSubscriberForms(const std::string& ownerName) : ownerName_(ownerName) {
  // The trimmed text serves the test alone; the name is stored as given.
  if (Trim(ownerName).empty())
    throw Exception("(TSubscriberForms.Create) The owner name is empty.");
}

void TSubscriberForms::subscribe(HWND window, const std::string& subscriberName,
                                 int32_t messageNumber) {
  if (window == 0)
    throw Exception("(TSubscriberForms.subscribe) The notification window handle is 0.");
  // Logged ahead of the duplicate test, so a repeated subscribe leaves a line though it adds
  // nothing.
  postComponentDiagnosticMessage(
      Format(">>> Subscribing (%s) to owner name(%s) using HWND(%d) for message: %d",
             {subscriberName, ownerName_, int64_t(window), messageNumber}),
      kLogName);
  TCriticalSectionGuard guard(lock_);
  // The pair of window and number is the key: a repeat under another name keeps the first name.
  // Test and append share the lock, so two threads can't both add the pair.
  if (findSubscriber(window, messageNumber) >= 0) return;
  subscriptions_.push_back(TSubscriberWinControl{window, subscriberName, messageNumber});
}

void TSubscriberForms::subscribe(TWinControl* control, int32_t messageNumber) {
  if (!control) throw Exception("(TSubscriberForms.subscribe) The windowed control is unassigned.");
  subscribe(control->Handle(), controlSubscriberName(control), messageNumber);
}

void TSubscriberForms::subscribeStable(TWinControl* control, int32_t messageNumber) {
  if (!control)
    throw Exception("(TSubscriberForms.subscribeStable) The windowed control is unassigned.");
  // Exactly one is required: with several there would be no telling which window to register.
  const std::vector<TWinHandleStable*> stables = stableComponentsOf(control);
  if (stables.empty())
    throw Exception(
        "(TSubscriberForms.subscribeStable) The windowed control does not contain a stable window "
        "handle component.");
  if (stables.size() > 1)
    throw Exception(
        "(TSubscriberForms.subscribeStable) The windowed control contains more than one stable "
        "window handle component.");
  subscribe(stables.front()->winHandle_stable(), controlSubscriberName(control), messageNumber);
}

void TSubscriberForms::unsubscribe(HWND window, int32_t messageNumber) {
  TCriticalSectionGuard guard(lock_);
  if (findSubscriber(window, messageNumber) < 0) return;
  TDynamicSubscribingWinControlsArray rebuilt;
  rebuilt.reserve(subscriptions_.size());
  for (const TSubscriberWinControl& s : subscriptions_)
    if (!(s.windowHandle == window && s.messageNumber == messageNumber)) rebuilt.push_back(s);
  // Keys are unique, so one entry goes: from 3 entries 2 are rebuilt, and 2 + 1 equals 3. The list
  // is replaced after the check, so a raise leaves it unchanged.
  if (rebuilt.size() + 1 != subscriptions_.size())
    throw Exception(
        "(TSubscriberForms.unsubscribe) Ending subscribers count did not equal the old count minus "
        "one.");
  subscriptions_ = std::move(rebuilt);
}

void TSubscriberForms::unsubscribe(TWinControl* control, int32_t messageNumber) {
  if (!control)
    throw Exception("(TSubscriberForms.unsubscribe) The windowed control is unassigned.");
  TCriticalSectionGuard guard(lock_);
  // Tries the control's own window before its stable ones and stops at the first match, so one
  // call removes one entry. The lock is held throughout, keeping the list the same between the
  // find and the removal.
  for (HWND h : windowsOfControl(control)) {
    if (findSubscriber(h, messageNumber) >= 0) {
      unsubscribe(h, messageNumber);
      return;
    }
  }
}

void TSubscriberForms::unsubscribeAll(HWND window) {
  TCriticalSectionGuard guard(lock_);
  TDynamicSubscribingWinControlsArray kept;
  for (const TSubscriberWinControl& s : subscriptions_) {
    if (s.windowHandle != window) {
      kept.push_back(s);
      continue;
    }
    postComponentDiagnosticMessage(
        Format("<<< Unsubscribing (%s) from owner name(%s) using HWND(%d) for ALL messages",
               {s.subscriberName, ownerName_, int64_t(s.windowHandle)}),
        kLogName);
  }
  subscriptions_ = std::move(kept);
}

void TSubscriberForms::unsubscribeAll(TWinControl* control) {
  if (!control)
    throw Exception("(TSubscriberForms.unsubscribeAll) The windowed control is unassigned.");
  TCriticalSectionGuard guard(lock_);
  for (HWND h : windowsOfControl(control)) unsubscribeAll(h);
}

// The returned index holds only while the caller keeps the lock, because other methods replace the
// list.
int TSubscriberForms::findSubscriber(HWND window, int32_t messageNumber) {
  TCriticalSectionGuard guard(lock_);
  for (size_t i = 0; i < subscriptions_.size(); ++i)
    if (subscriptions_[i].windowHandle == window &&
        subscriptions_[i].messageNumber == messageNumber)
      return int(i);
  return -1;
}

TDynamicSubscribingWinControlsArray TSubscriberForms::subscribers() {
  TCriticalSectionGuard guard(lock_);
  // A copy, so callers can walk it without the lock; later changes don't show in it.
  return subscriptions_;
}

// obj and its object instance must not be null; notify checks both before it gets here.
std::string TSubscriberForms::describeSubscriber(const TSubscriberWinControl& subscriber,
                                                 IPostMessageUserData* obj,
                                                 int32_t messageNumber) const {
  return "(" + FormatDateTime("hh:nn:ss:zzz", Now()) + ") " + "Notifying subscriber[" +
         subscriber.subscriberName + "] with HWND(" + IntToStr(int64_t(subscriber.windowHandle)) +
         "), Obj(" + obj->getObjectInstance()->ClassName() + "), Message ID(" + obj->getID() +
         "), Posted By(" + obj->getPostedBy() + "), Msg(" + IntToStr(messageNumber) + ")";
}

// Expects the caller to hold lock_ and not to be walking subscriptions_, which is replaced here.
// Entries of a listed window go for all message numbers, not just the one that failed.
void TSubscriberForms::dropVanishedWindows(const std::vector<HWND>& windows) {
  if (windows.empty()) return;
  TDynamicSubscribingWinControlsArray kept;
  for (const TSubscriberWinControl& s : subscriptions_) {
    if (std::find(windows.begin(), windows.end(), s.windowHandle) == windows.end()) {
      kept.push_back(s);
      continue;
    }
    postComponentDiagnosticMessage(
        Format("<<< Unsubscribing (%s) from owner name(%s) using HWND(%d) for message: %d "
               "(the window no longer exists)",
               {s.subscriberName, ownerName_, int64_t(s.windowHandle), s.messageNumber}),
        kLogName);
  }
  subscriptions_ = std::move(kept);
}

int32_t TSubscriberForms::doNotifySubscribers(int32_t messageNumber, IPostMessageUserData* obj) {
  IPtr<IPostMessageUserData> held(obj);  // alive for the whole call
  return notify(messageNumber, true, held.get());
}

int32_t TSubscriberForms::doNotifySubscribers(int32_t messageNumber) {
  return notify(messageNumber, false, nullptr);
}

int32_t TSubscriberForms::notify(int32_t messageNumber, bool withObject,
                                 IPostMessageUserData* obj) {
  TCriticalSectionGuard guard(lock_);
  int32_t count = 0;
  std::vector<HWND> vanished;
  for (const TSubscriberWinControl& s : subscriptions_) {
    if (s.windowHandle == 0)
      throw Exception(withObject ? "(TSubscriberForms.doNotifySubscribers::3) A window handle with "
                                   "an invalid value was found."
                                 : "(TSubscriberForms.doNotifySubscribers::1) A window handle with "
                                   "an invalid value was found.");
    // Take entries (h1, 100), (h2, all) and (h1, all) and message 100. With an object all three
    // match and the count is 3, so h1 gets two messages; without one only the first matches and
    // the count is 1.
    const bool wanted = s.messageNumber == messageNumber ||
                        (withObject && s.messageNumber == int32_t(WM_SUBSCRIBE_ALL_MESSAGES));
    if (!wanted) continue;
    // The window was found gone earlier in this walk, so no second post is tried.
    if (std::find(vanished.begin(), vanished.end(), s.windowHandle) != vanished.end()) continue;
    // Reached only for a wanted entry, so a null object raises nothing here when nobody
    // subscribed.
    if (withObject && (!obj || !obj->getObjectInstance()))
      throw Exception(
          "(TSubscriberForms.doNotifySubscribers::3) The object contained in the post message "
          "user data interface is unassigned.");
    try {
      if (withObject)
        PostMessageWithUserDataIntf(s.windowHandle, UINT(messageNumber), POSTED_WPARAM_INTERFACE,
                                    obj);
      else
        PostMessageChecked(s.windowHandle, UINT(messageNumber), POSTED_WPARAM_NOTIFICATION, 0);
      ++count;
    } catch (const Exception& e) {
      if (isVanishedWindowError(e)) {
        // Noted for later, as changing subscriptions_ here would break the range loop and the
        // reference s.
        vanished.push_back(s.windowHandle);
        continue;
      }
      // The text is built just for the object form, because describeSubscriber reads obj.
      if (withObject) {
        const std::string text = Format("EXCEPTION OCCURRED(%s): %s", {e.ClassName(), e.Message}) +
                                 " >>> " + "\r\n" + describeSubscriber(s, obj, messageNumber);
        postComponentDiagnosticMessage(text, kLogName);
        postComponentErrorMessage(text, kLogName);
      }
      // Drops the windows found gone so far before the original exception goes on. Later
      // subscribers aren't notified, and messages already posted stay posted.
      dropVanishedWindows(vanished);
      throw;
    }
  }
  dropVanishedWindows(vanished);
  return count;
}
