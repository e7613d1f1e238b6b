#pragma once
// The command line as name/value pairs (pair 0 "exeName", then one pair per argument), its
// lookups, and the server's self-restart.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/records/name_value_pairs.h"

inline constexpr const char* CMD_LINE_PARAM_RESTARTED = "restarted";
inline constexpr const char* CMD_LINE_PARAM_PIPE_LAUNCH_REQUEST_ID = "pipeLaunchRequestID";
inline constexpr const char* CMD_LINE_PARAM_SKYPE_INSTANCE = "skypeInstance";
inline constexpr const char* CMD_LINE_PARAM_AZURE = "azure";
inline constexpr const char* CMD_LINE_PARAM_EMAIL = "email";

void commandLineToNameVariantPairs(TDynamicNameVariantPairArray& pairs);
bool getCommandLineValue(const std::string& name, std::string& value);
bool hasCommandLineParam(const std::string& name);
bool wasStartedAsRestart();
// Starts the program again with its own arguments plus "restarted" (once), then asks the
// application to terminate.
void restartApplication();

// The program's arguments after the program path (argument 1 on).
std::vector<std::string> getCommandLineArguments();
// For tests: the arguments used in place of the process's own (nullopt restores them).
void setCommandLineArgumentsOverride(std::optional<std::vector<std::string>> arguments);

// Starts a program (application path, Windows-style command line whose first token is the
// program). The default goes through plat::Process.
using TProgramStarter =
    std::function<void(const std::string& applicationPath, const std::string& commandLine)>;
// Installs a starter (nullptr restores the default) and returns the one before.
TProgramStarter setProgramStarter(TProgramStarter starter);
