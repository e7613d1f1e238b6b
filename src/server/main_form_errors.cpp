// TfrmMainHubrion's error handling: the application's exception handler, the report of an
// unhandled exception on the Errors tab (through errGlobal_, after the failing handler has
// unwound) and the test exception. GUI thread only; no dialog is ever shown from here.
#include <string>

#include "foundation/logs/component_log.h"
#include "foundation/logs/errors_log.h"
#include "foundation/messaging/application_closing.h"
#include "plat/debug_output.h"
#include "requests/error_report_component.h"
#include "requests/rqs_error_details.h"
#include "rtl/exception.h"
#include "server/main_hubrion_form.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

constexpr const char* kHandlerComponent = "myExceptionHandler";

}  // namespace

void installMyExceptionHandler() {
  Application->OnException = &TfrmMainHubrion::myExceptionHandler;
}

void TfrmMainHubrion::raiseExceptionNow() {
  throw Exception("(TfrmMainHubrion.raiseExceptionNow) An Exception has been raised.");
}

void TfrmMainHubrion::myExceptionHandler(TObject*, const Exception& E) {
  // Silent aborts never come here: the loop drops them.
  if (isApplicationClosing() || Application->Terminated()) return;
  try {
    std::unique_ptr<Exception> error = E.Clone();
    TfrmMainHubrion* main = findProgramForm<TfrmMainHubrion>();
    if (main && !main->FShutDownDone) {
      processRequestStepErrorDetails(main->Handle(), *error);
      postUnhandledException(error->Message, main->errGlobal_, nullptr);
    } else {
      // No main form to report to: the error log file keeps it.
      ShowErrorMessage(error->Message, false);
    }
    postComponentErrorMessage(error->Message, kHandlerComponent);
  } catch (const std::exception& failure) {
    // The handler's own failure must not end in the loop's dialog.
    OutputDebugString(std::string("(myExceptionHandler) Reporting an exception failed: ") +
                      failure.what() + " (reporting: " + E.Message + ")");
  }
}

void TfrmMainHubrion::errGlobal_Report(TObject*, const IPtr<IUnhandledException>& report) {
  std::string message;
  report->getErrorMessage(message);
  ShowErrorMessage(message, false);
  reportError("UNHANDLED EXCEPTION: " + message, "Exception");
}
