/*
 * Wraps step bodies in closures that turn a raised Exception into an error object, so it does not
 * travel on into the state machine. The results wrapper reports through its status and error
 * arguments, the execute wrapper through its return value.
 */
#include "robot/rovio_socket_steps.h"

#include "transport/socket_event_result.h"

// The kind is read only after the interface query has succeeded; a record of another sort gives
// false.
bool isRovioSocketEvent(const IPtr<IPostMessageUserData>& intf, uint8_t kind) {
  IPtr<ISocketEventResult> event;
  return Supports<ISocketEventResult>(intf.get(), event) && event->getEventKind() == kind;
}

IPtr<IErrorObject> rovioStepError(const Exception& E, const std::string& errorType) {
  return IPtr<IErrorObject>(
      new TErrorObject(E.Message, errorType, false, true, E.ClassName(), nullptr));
}

TStateMachineStepProcessResultsEvent rovioStepResults(
    std::function<void(const IPtr<IPostMessageUserData>&)> body, const std::string& errorType) {
  // The closure owns the body and a copy of the error type, so it may outlive this call. On a
  // normal return, status and error stay as they came in.
  return [body = std::move(body), errorType](
             TObject*, const IPtr<IPostMessageUserData>& intf, TStateMachineStepStatus& status,
             IPtr<IPostMessageUserData>&, IPtr<IErrorObject>& error) {
    try {
      body(intf);
    } catch (const Exception& E) {
      status = STEP_STATUS_FAILED;
      error = rovioStepError(E, errorType);
    }
  };
}

TStateMachineStepExecuteEvent rovioStepExecute(
    TVSI_StateMachineStep* step, std::function<IPtr<IStateMachineStepResult>()> body) {
  // The step is held as a plain pointer and must outlive the handler.
  return [step, body = std::move(body)](TObject*) {
    try {
      return body();
    } catch (const Exception& E) {
      return step->buildStepResult(rovioStepError(E, GENERAL_ERROR));
    }
  };
}
