#pragma once
// TErrorReportRecoverComponent: a control with its own window that a form places to hear of
// unhandled exceptions. The application's exception handler posts an unhandled-exception record
// to its window (message 1040, postUnhandledException, any thread); the component then runs its
// report handler and after it its recover handler, on the GUI thread. It draws nothing in this
// model. GUI thread only, except postUnhandledException.
#include <functional>
#include <string>

#include "foundation/messaging/message_numbers.h"
#include "plat/messages.h"
#include "plat/types.h"
#include "requests/unhandled_exception.h"
#include "rtl/interfaces.h"
#include "vcl/component.h"
#include "vcl/controls.h"

using TUnhandledExceptionEvent =
    std::function<void(TObject* Sender, const IPtr<IUnhandledException>& unhandledException)>;

class TErrorReportRecoverComponent : public TCustomControl {
 public:
  RTL_CLASS_NAME(TErrorReportRecoverComponent, TCustomControl)
  explicit TErrorReportRecoverComponent(TComponent* AOwner);

  TUnhandledExceptionEvent vsi_Report;
  TUnhandledExceptionEvent vsi_Recover;

 protected:
  // Message 1040: adopts the record; none, or one that is not an unhandled exception, raises
  // before any handler runs.
  void WMUnhandledException(TMessage& message);
};

// Posts a TUnhandledExcepion of the message (and call parameters, see TUnhandledExcepion) to
// the component's window. A component that is not an error report component raises before
// anything is posted.
void postUnhandledException(const std::string& message, TComponent* component,
                            const IPtr<IInterface>& callParameters);
