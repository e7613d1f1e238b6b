/*
 * Carries an unhandled exception from the place that reports it to a form's handlers by one posted
 * message. postUnhandledException wraps the text and call parameters in a record and posts it;
 * WMUnhandledException, bound in the constructor, takes it out again and hands the same record to
 * both handlers.
 */
#include "requests/error_report_component.h"

#include "foundation/messaging/posted_objects.h"
#include "rtl/exception.h"

TErrorReportRecoverComponent::TErrorReportRecoverComponent(TComponent* AOwner)
    : TCustomControl(AOwner) {
  SetMessageHandler(WM_UNHANDLED_EXCEPTION, &TErrorReportRecoverComponent::WMUnhandledException);
}

void TErrorReportRecoverComponent::WMUnhandledException(TMessage& message) {
  const IPtr<IUnhandledException> unhandled = takePostedInterface<IUnhandledException>(
      message, WM_UNHANDLED_EXCEPTION,
      "(TErrorReportRecoverComponent.execute) The interface object is unassigned.",
      "(TErrorReportRecoverComponent.execute) The interface object is not an unhandled exception "
      "object.");
  // Set before the handlers run, so the message counts as answered even when one of them raises.
  message.Result = 1;
  if (vsi_Report) vsi_Report(this, unhandled);
  if (vsi_Recover) vsi_Recover(this, unhandled);
}

void postUnhandledException(const std::string& message, TComponent* component,
                            const IPtr<IInterface>& callParameters) {
  // The cast gives null for a null component as well as for another class, hence the empty name in
  // the text below.
  auto* target = dynamic_cast<TErrorReportRecoverComponent*>(component);
  if (!target)
    throw Exception(
        "(postUnhandledException::1) The component passed to us is not an error reporting and "
        "recovery component.  Name: " +
        (component ? component->Name() : std::string()));
  IPtr<IUnhandledException> record(new TUnhandledExcepion(message, callParameters));
  PostMessageWithUserDataIntf(target->Handle(), WM_UNHANDLED_EXCEPTION, POSTED_WPARAM_INTERFACE,
                              record);
}
