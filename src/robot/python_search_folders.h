#pragma once
// Where Python script jobs look for a command's module: the module search path of the job
// server's interpreter, the robot's script folder and the installation's support folder. The
// programs embed no interpreter, so the search path is a setting: key
// PYTHON_MODULE_SEARCH_PATH of section MAIN_CONFIGURATION in the program's settings file,
// folders separated by ";" (default: none). Any thread; each call reads the settings file.
#include <string>
#include <vector>

inline constexpr const char* INI_KEY_PYTHON_MODULE_SEARCH_PATH = "PYTHON_MODULE_SEARCH_PATH";

// The configured module search path, in its order, each folder an OS path ending with "/";
// empty items are left out.
std::vector<std::string> getPythonSysPath();

// The installation's "PythonSupportModules/" folder, beside the program file.
std::string getPythonSupportModulesFolder();
