#pragma once
// Turns a custom command package for a command of style CCJ into its custom command job, from
// the command's rows in the data store's tables: its definition row (the kind, URL or program,
// login, time-out), its parameter rows (static values from the definition, dynamic values from
// the package, internal values from the internal variables) and its output-variable rows.
// A static value is the definition's own text, so it alone is marked a template; a value from
// the package or an internal variable is data.
// GUI thread only (it moves the cursors of the data store's tables); it blocks on nothing but
// the data store's files (a command without a definition row gets a blank one, saved).
#include <cstdint>
#include <string>

#include "foundation/records/name_value_pairs.h"
#include "robot/aux_command_details.h"
#include "robot/robosapien_commands.h"
#include "transport/ccj_records.h"
#include "transport/custom_command_job.h"

// The input parameters of the package's command, in the order of its parameter rows, its
// internal parameters last.
TDynamicNameVariantPairArray getInputParametersForCommand(
    const IPtr<ICustomCommandPackage>& package);

// The job of the package's command, from the program's command tables (a time-out other than
// 0 replaces the definition's). The key fields name the current robot, the package's command
// and the given author, script and command block.
IPtr<ICustomCommandJob> buildCCJFromPackage(const IPtr<ICustomCommandPackage>& package,
                                            int32_t timeOutSeconds, int32_t reserved,
                                            const std::string& scriptName,
                                            const std::string& commandBlockName,
                                            const std::string& authorName);
// The same from the given command tables and their auxiliary details.
IPtr<ICustomCommandJob> buildCCJFromPackage(IRobosapienCommands& commands,
                                            IAuxCommandDetailsRepository& repository,
                                            const IPtr<ICustomCommandPackage>& package,
                                            int32_t timeOutSeconds, int32_t reserved,
                                            const std::string& scriptName,
                                            const std::string& commandBlockName,
                                            const std::string& authorName);
