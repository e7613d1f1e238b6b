#pragma once
// Builds Python script jobs: the shell script template of the installation filled with the
// command's module, paths, input values, output names and job ID. Threads: any thread; it
// reads files and must never be called where a blocking read is not allowed.
#include <string>

#include "foundation/records/name_value_pairs.h"
#include "robot/ccj_pyscript.h"

IPtr<ICustomCommandJob_pyscript> createPythonCustomCommandJob(
    const std::string& robotName, bool isMaster, bool callsOtherCommands, bool reloadModule,
    const TDynamicNameVariantPairArray& outputVariables,
    const TDynamicNameVariantPairArray& inputParameters, HWND notificationWindowHandle,
    int timeOutSeconds, const std::string& moduleName);
