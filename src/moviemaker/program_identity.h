#pragma once
// The movie maker's program word and its process exit code.
//
// Threads: getExeNameOnly on any thread; setExitCode on the GUI thread (the application's loop,
// which runs there, hands the code to the process when it ends).
// Never: neither touches the settings folder; the folder routines take the word from here.
#include <cstdint>
#include <string>

// The program file's name without its folder, cut before the first "." (the whole name when it
// has none): the program word of the settings folder and of the ini file.
std::string getExeNameOnly();

// The code the process ends with once the application's loop returns.
void setExitCode(int32_t code);
