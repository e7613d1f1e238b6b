#include "robot/custom_command_job_kinds.h"

#include "robot/ccj_generic.h"
#include "robot/ccj_http.h"
#include "robot/ccj_pyscript.h"
#include "robot/ccj_runpgm.h"

void registerCustomCommandJobKinds() {
  registerCustomCommandJobKind("HTTP", [] {
    return IPtr<ICustomCommandJob>(new TCustomCommandJob_http(false, false, "", mhrtGet, "", ""));
  });
  registerCustomCommandJobKind("RUN_PROGRAM", [] {
    return IPtr<ICustomCommandJob>(new TCustomCommandJob_runpgm(false, false, ""));
  });
  registerCustomCommandJobKind("PYTHON_SCRIPT", [] {
    return IPtr<ICustomCommandJob>(
        new TCustomCommandJob_pyscript(false, false, CCJ_NOT_SET_YET, ""));
  });
  registerCustomCommandJobKind("GENERIC", [] {
    return IPtr<ICustomCommandJob>(
        new TCustomCommandJob_generic(CCJ_NOT_SET_YET, nullptr, false, false));
  });
}
