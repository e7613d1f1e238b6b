#include "robot/python_custom_command_job.h"

#include "rtl/exception.h"

IPtr<ICustomCommandJob_pyscript> createPythonCustomCommandJob(const std::string&, bool, bool, bool,
                                                              const TDynamicNameVariantPairArray&,
                                                              const TDynamicNameVariantPairArray&,
                                                              HWND, int, const std::string&) {
  throw Exception("(createPythonCustomCommandJob) Python script jobs are not available.");
}
