/*
 * Raises the abort exception and turns a stored exception_ptr into an owned Exception by
 * rethrowing it, with the most specific handler first because the first match wins.
 */
#include "rtl/exception.h"

void Abort() { throw EAbort("Operation aborted"); }

bool IsAbortException(const Exception& e) { return e.InheritsFromName("EAbort"); }

std::unique_ptr<Exception> CaptureException(std::exception_ptr p) {
  if (!p) return nullptr;
  try {
    std::rethrow_exception(p);
  } catch (const Exception& e) {
    return e.Clone();
  } catch (const std::exception& e) {
    return std::make_unique<Exception>(e.what());
  } catch (...) {
    return std::make_unique<Exception>("Unknown exception");
  }
}
