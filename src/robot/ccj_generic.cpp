/*
 * Hands the two flags to the shared job base, keeps the command type and delegate for whoever runs
 * the job, and gives the time-out as its part of the report.
 */
#include "robot/ccj_generic.h"

#include "rtl/sysutils.h"

TCustomCommandJob_generic::TCustomCommandJob_generic(
    const std::string& genericCommandType, const IPtr<IRunCustomCommandJobs>& runJobDelegate,
    bool isMasterScriptJob, bool callsOtherKinetroveCommands)
    : TCustomCommandJob(isMasterScriptJob, callsOtherKinetroveCommands),
      genericCommandType_(genericCommandType),
      runJobDelegate_(runJobDelegate) {}

std::string TCustomCommandJob_generic::getKindReport() {
  return " ---------------------------------TimeOut Seconds = " + IntToStr(FTimeOutSeconds) +
         "\r\n";
}
