#pragma once
// What the programs' blocks share before their forms are made: the usage text of a program
// whose arguments are name=value pairs after the system's dummy first token, the answer to
// --help, and joining the desktop (said on stderr when it cannot be reached).
//
// The program's main thread, before the application is initialized. Nothing here makes a window.
#include <string>

// "Usage: <program> [<dummy token>] [name=value ...]", the description, the rule of the dummy
// first token, the switches (each a line "  name  meaning\n") and the --help line.
std::string programUsageText(const std::string& program, const std::string& description,
                             const std::string& switches);
// True when an argument is "--help" or "-h".
bool programHelpAsked(int argc, char** argv);
// plat::JoinDesktop; on failure "<program>: the desktop cannot be reached." on stderr.
bool joinProgramDesktop(const std::string& program);
