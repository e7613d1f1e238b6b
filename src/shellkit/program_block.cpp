/*
 * Builds the usage text, looks for a help switch and turns a failed desktop join into a line on
 * stderr and a false result, leaving it to the caller to go on or end.
 */
#include "shellkit/program_block.h"

#include <cstdio>
#include <cstring>

#include "foundation/system/create_process.h"
#include "plat/desktop.h"

std::string programUsageText(const std::string& program, const std::string& description,
                             const std::string& switches) {
  const std::string token = kJvProcessDummyToken;
  // The --help line follows switches directly, so a non-empty switches text must end with its own
  // newline.
  return "Usage: " + program + " [" + token + "] [name=value ...]\n" + description +
         " Its arguments are name=value pairs; a first argument that is the dummy\ntoken " + token +
         " (the command line of every program the system starts begins\nwith it) is skipped.\n" +
         switches + "  --help           this text\n";
}

bool programHelpAsked(int argc, char** argv) {
  // Starts at 1, past the program's name; the match is exact, in any position.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

bool joinProgramDesktop(const std::string& program) {
  if (plat::JoinDesktop()) return true;
  std::fputs((program + ": the desktop cannot be reached.\n").c_str(), stderr);
  return false;
}
