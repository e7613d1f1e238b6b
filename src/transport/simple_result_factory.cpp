/*
 * Compares a received class name with three known names, ignoring case, and moves the pairs into a
 * new object of the matching class. A name that matches none ends in ESelfClassNameUnknown, which
 * carries that name.
 */
#include "transport/simple_result_factory.h"

#include <utility>

#include "rtl/sysutils.h"
#include "transport/ccj_records.h"
#include "transport/rovio_records.h"

namespace {

// Runs while ESelfClassNameUnknown is still being constructed, so for an empty name a plain
// Exception leaves in its place: an empty selfClassName given to the factory reports the empty
// parameter, not "Invalid class name: ".
std::string checkedClassName(std::string selfClassName) {
  if (selfClassName.empty())
    throw Exception("(ESelfClassNameUnknown.Create) The selfClassName parameter is empty.");
  return selfClassName;
}

}  // namespace

ESelfClassNameUnknown::ESelfClassNameUnknown(std::string selfClassName, std::string message)
    : Exception(std::move(message)), selfClassName(checkedClassName(std::move(selfClassName))) {}

IPtr<ISimpleResult> newSimpleResult_classfactory(std::string_view selfClassName,
                                                 TDynamicNameVariantPairArray pairs) {
  if (SameText(selfClassName, "TRovioReport"))
    return IPtr<ISimpleResult>(new TRovioReport(std::move(pairs)));
  if (SameText(selfClassName, "TCCJAcknowledged"))
    return IPtr<ISimpleResult>(new TCCJAcknowledged(std::move(pairs)));
  if (SameText(selfClassName, "TSimpleResult_basic"))
    return IPtr<ISimpleResult>(new TSimpleResult_basic(std::move(pairs)));
  std::string name(selfClassName);
  throw ESelfClassNameUnknown(name, "(newSimpleResult_classfactory) Invalid class name: " + name);
}
