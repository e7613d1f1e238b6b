#pragma once
// Builds Python script jobs: the shell script template of the installation filled with the
// command's module, paths, input values, output names and job ID. Every text that goes into the
// script does so as a Python string literal (robot/python_string_literal.h), so an input value
// is data whatever it holds. The finished script is also written to a private file that the job
// holds and that goes with it (robot/python_packaged_script_file.h). Threads: any thread; it
// reads files and must never be called where a blocking read is not allowed.
#include <string>

#include "foundation/records/name_value_pairs.h"
#include "robot/ccj_pyscript.h"

// The module is looked for as <moduleName>.py in the configured module search path, the robot's
// script folder and the installation's support folder (robot/python_search_folders.h); found
// more than once, EPythonRunCommandThread_MultipleModulesError is raised. The template is
// "PythonSupportModules/shellPythonCustomCommand.py" beside the program file. The call passes
// each input parameter as a keyword argument: its name must be a Python identifier (ASCII
// letters, digits and "_", not starting with a digit), else the job is refused; its value goes
// in as a literal: kinetroveCommand(a='1', b='2'). Every failure raises; no job is returned then.
IPtr<ICustomCommandJob_pyscript> createPythonCustomCommandJob(
    const std::string& robotName, bool isMaster, bool callsOtherCommands, bool reloadModule,
    const TDynamicNameVariantPairArray& outputVariables,
    const TDynamicNameVariantPairArray& inputParameters, HWND notificationWindowHandle,
    int timeOutSeconds, const std::string& moduleName);
