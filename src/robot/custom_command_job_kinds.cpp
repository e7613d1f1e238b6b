/*
 * Builds a lookup table that pairs each job type name with a factory for a blank job of that kind.
 * The list holds factories, not jobs, so nothing is constructed until an entry is called.
 */
#include "robot/custom_command_job_kinds.h"

#include "robot/ccj_generic.h"
#include "robot/ccj_http.h"
#include "robot/ccj_pyscript.h"
#include "robot/ccj_runpgm.h"

std::vector<TCustomCommandJobKind> customCommandJobKinds() {
  return {
      {"HTTP",
       [] {
         // Both flags start false and the texts empty; each call returns a new job, so two callers
         // never share one.
         return IPtr<ICustomCommandJob>(
             new TCustomCommandJob_http(false, false, "", mhrtGet, "", ""));
       }},
      {"RUN_PROGRAM",
       [] { return IPtr<ICustomCommandJob>(new TCustomCommandJob_runpgm(false, false, "")); }},
      {"PYTHON_SCRIPT",
       [] {
         return IPtr<ICustomCommandJob>(
             new TCustomCommandJob_pyscript(false, false, CCJ_NOT_SET_YET, ""));
       }},
      {"GENERIC",
       [] {
         return IPtr<ICustomCommandJob>(
             new TCustomCommandJob_generic(CCJ_NOT_SET_YET, nullptr, false, false));
       }},
  };
}
