/*
 * Turns the process arguments into name and value pairs, looks single ones up, and restarts the
 * program with the same arguments. The readers get them through getCommandLineArguments, which
 * prefers the override, and cut them with splitArgument. stateLock guards both the override and
 * the installed starter. A restart passes on the "restarted" marker, which the new process finds
 * through wasStartedAsRestart.
 */
#include "foundation/settings/command_line_args.h"

#include <mutex>

#include "foundation/settings/app_settings.h"
#include "foundation/text/text_filters.h"
#include "foundation/text/text_splitting.h"
#include "plat/command_line.h"
#include "plat/process.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"

namespace {

std::mutex& stateLock() {
  static std::mutex m;
  return m;
}
std::optional<std::vector<std::string>>& argumentsOverride() {
  static std::optional<std::vector<std::string>> args;
  return args;
}
TProgramStarter& programStarter() {
  static TProgramStarter starter;
  return starter;
}

void splitArgument(const std::string& argument, std::string& name, std::string& value) {
  // The helper takes value before name, the reverse of this function's own order.
  splitAtSeparator(argument, "=", value, name, true);
}

Variant typedValue(const std::string& text) {
  if (isNumericString(text)) {
    int32_t i = 0;
    // Integers are tried first: "42" becomes an int, while "3000000000" does not fit 32 bits and
    // falls through to double.
    if (TryStrToInt(text, i)) return Variant(int(i));
    double d = 0;
    if (TryStrToFloat(text, d)) return Variant(d);
  }
  return Variant(text);
}

void startThroughProcess(const std::string& applicationPath, const std::string& commandLine) {
  plat::ProcessStartInfo info;
  info.applicationPath = applicationPath;
  info.commandLine = commandLine;
  // The new instance lives on its own; dropping the watcher leaves it running.
  plat::Process::start(info);
}

}  // namespace

std::vector<std::string> getCommandLineArguments() {
  {
    std::lock_guard<std::mutex> g(stateLock());
    // Tests whether an override is set, not whether it has entries: an empty list stands for a
    // program started without arguments.
    if (argumentsOverride()) return *argumentsOverride();
  }
  return plat::processArguments();
}

void setCommandLineArgumentsOverride(std::optional<std::vector<std::string>> arguments) {
  std::lock_guard<std::mutex> g(stateLock());
  argumentsOverride() = std::move(arguments);
}

TProgramStarter setProgramStarter(TProgramStarter starter) {
  std::lock_guard<std::mutex> g(stateLock());
  TProgramStarter previous = std::move(programStarter());
  programStarter() = std::move(starter);
  return previous;
}

void commandLineToNameVariantPairs(TDynamicNameVariantPairArray& pairs) {
  pairs.clear();
  pairs.push_back({"exeName", Variant(getModuleFileName()), ""});
  std::vector<std::string> args = getCommandLineArguments();
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name, value;
    splitArgument(args[i], name, value);
    if (name.empty()) {
      // A nameless argument is named by its 1-based position, so the second becomes "Parm2"; its
      // value is dropped, but the pair keeps later pairs aligned with their arguments.
      pairs.push_back({"Parm" + IntToStr(int64_t(i + 1)), Variant(std::string()), ""});
      continue;
    }
    pairs.push_back({name, typedValue(value), ""});
  }
}

bool getCommandLineValue(const std::string& name, std::string& value) {
  for (const std::string& arg : getCommandLineArguments()) {
    std::string argName, argValue;
    splitArgument(arg, argName, argValue);
    // Names match without regard to case, and the first match wins.
    if (SameText(argName, name)) {
      value = argValue;
      return true;
    }
  }
  value.clear();
  return false;
}

bool hasCommandLineParam(const std::string& name) {
  std::string value;
  return getCommandLineValue(name, value);
}

bool wasStartedAsRestart() {
  TDynamicNameVariantPairArray pairs;
  commandLineToNameVariantPairs(pairs);
  for (size_t i = 1; i < pairs.size(); ++i)
    if (pairs[i].name == CMD_LINE_PARAM_RESTARTED) return true;
  return false;
}

void restartApplication() {
  std::string program = getModuleFileName();
  std::vector<std::string> tokens{program};
  bool restartedGiven = false;
  for (const std::string& arg : getCommandLineArguments()) {
    std::string name, value;
    splitArgument(arg, name, value);
    if (name == CMD_LINE_PARAM_RESTARTED) restartedGiven = true;
    tokens.push_back(arg);
  }
  if (!restartedGiven) tokens.push_back(CMD_LINE_PARAM_RESTARTED);

  TProgramStarter starter;
  {
    std::lock_guard<std::mutex> g(stateLock());
    // Copied out so that the starter runs without the lock held; one that called setProgramStarter
    // would otherwise deadlock.
    starter = programStarter();
  }
  if (!starter) starter = startThroughProcess;
  starter(program, plat::joinCommandLine(tokens));
  // Reached only if the starter did not throw, so a start that raises leaves this instance
  // running.
  Application->Terminate();
}
