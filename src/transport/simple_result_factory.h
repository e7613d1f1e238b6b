#pragma once
// The class factory of the simple-result family: rebuilds a received result from the class
// name that its pairs carry in SelfClassName.
#include <string>
#include <string_view>

#include "foundation/records/name_value_pairs.h"
#include "rtl/exception.h"
#include "rtl/interfaces.h"
#include "transport/simple_results.h"

// A class factory was given a class name it does not know.
class ESelfClassNameUnknown : public Exception {
 public:
  // An empty selfClassName raises "(ESelfClassNameUnknown.Create) The selfClassName parameter
  // is empty." instead.
  ESelfClassNameUnknown(std::string selfClassName, std::string message);
  RTL_EXCEPTION_BODY(ESelfClassNameUnknown, Exception)
  std::string selfClassName;
};

// A TRovioReport, TCCJAcknowledged or TSimpleResult_basic (the name compared without regard to
// case) adopting the pairs; any other name raises ESelfClassNameUnknown.
IPtr<ISimpleResult> newSimpleResult_classfactory(std::string_view selfClassName,
                                                 TDynamicNameVariantPairArray pairs);
