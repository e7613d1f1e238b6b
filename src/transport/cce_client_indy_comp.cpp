/*
 * Gives a background client its time-out and one common path for reporting errors. When the
 * countdown expires, ourOnTimeOut_disconnect drops the connection and passes an ETimeOut to
 * doBgException, which logs it and then asks OnBgException whether it should be raised. The
 * manager takes its seconds when it is made, so a change of time-out replaces the whole object.
 */
#include "transport/cce_client_indy_comp.h"

#include "foundation/logs/component_log.h"
#include "foundation/messaging/window_messages.h"
#include "foundation/records/exception_classes.h"
#include "plat/messages.h"
#include "rtl/sysutils.h"

TCCEClientIndyComp::TCCEClientIndyComp(TComponent* AOwner) : TCustomControlExtended(AOwner) {
  makeTimeOutManager();
}

TCCEClientIndyComp::~TCCEClientIndyComp() = default;

void TCCEClientIndyComp::makeTimeOutManager() {
  if (HasState(csDesigning)) return;  // run time only
  // The new manager is completed before it replaces the old one, so an exception here leaves the
  // old one in place.
  auto made = std::make_unique<TTimeOutManager>(timeOutSeconds_, TIME_OUT_MODE_COUNTDOWN);
  made->onTimeOut = [this](TObject* Sender) { ourOnTimeOut_disconnect(Sender); };
  timeOutManager_ = std::move(made);
}

void TCCEClientIndyComp::setTimeOutSeconds(int32_t seconds) {
  if (seconds == timeOutSeconds_ && timeOutManager_) return;
  const int32_t previous = timeOutSeconds_;
  // Stored first because makeTimeOutManager reads the field.
  timeOutSeconds_ = seconds;
  try {
    makeTimeOutManager();
  } catch (...) {
    timeOutSeconds_ = previous;  // a refused value (negative) leaves everything as it was
    throw;
  }
}

void TCCEClientIndyComp::clearSession() {
  if (timeOutManager_) timeOutManager_->stop();
  requester_.reset();
}

std::string TCCEClientIndyComp::getOpStateAsString() { return "(none)"; }

void TCCEClientIndyComp::doBgException(Exception* E, bool& bRaiseException) {
  const bool notMainThread = isNotMainThread();
  const std::string status = notMainThread ? "true" : "false";
  // A component without a name logs under its class name.
  const std::string logName = Name().empty() ? ClassName() : Name();
  if (E) {
    postComponentErrorMessage(
        Format("(TCCEClientIndyComp.doBgException) Background Exception from thread(%x), "
               "background thread status(%s).  Exception class name(%s), message: %s",
               {GetCurrentThreadId(), status, E->ClassName(), E->Message}),
        logName);
  } else {
    postComponentErrorMessage(
        Format("((TCCEClientIndyComp.doBgException) ) UNASSIGNED background Exception from "
               "thread(%x), background thread status(%s)",
               {GetCurrentThreadId(), status}),
        logName);
  }
  // Runs on the thread that called doBgException, after the logging. Without an exception or a
  // handler, bRaiseException keeps the caller's value.
  if (E && OnBgException) OnBgException(this, notMainThread, E, bRaiseException);
}

void TCCEClientIndyComp::ourOnTimeOut_disconnect(TObject*) {
  disconnect();
  // A local object: the handler's pointer to it is valid only during the call, and the throw below
  // raises a copy.
  ETimeOut timeOut(
      "(TCCEClientIndyComp.ourOnTimeOut_disconnect) The send-commands session did not start "
      "successfully in the allotted time: " +
      IntToStr(timeOutSeconds_) + " seconds.");
  bool raiseIt = false;
  doBgException(&timeOut, raiseIt);
  if (raiseIt) throw timeOut;
}
