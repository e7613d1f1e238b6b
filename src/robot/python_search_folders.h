#pragma once
// Where Python script jobs look for a command's module: the module search path of the program's
// embedded interpreter (robot/python_interpreter.h), the robot's script folder and the
// installation's support folder. Any thread; the search path needs the interpreter running.
#include <string>
#include <vector>

// The interpreter's module search path (sys.path), in its order, each folder ending with "/";
// an empty item (the current folder) is left out: jobs never look there. With no interpreter
// running it raises "(TPythonVariantType.importModule) The Python interpreter is not running.".
std::vector<std::string> getPythonSysPath();

// The installation's "PythonSupportModules/" folder, beside the program file.
std::string getPythonSupportModulesFolder();
