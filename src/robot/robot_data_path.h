#pragma once
// Where a robot's own data lives under the settings folder: its data folder (the data store's
// robot tables in its "csv/" folder, its codes file) and the name of its codes file. Checked
// against the program-wide robot list; main thread at start-up, any thread once it is loaded. A
// program's main hands robotDataPath to the data store (setRobotDataPathFunction).
#include <string>

// settings folder + "data/" + robot + "/"; a robot the list does not hold (other than
// "default") raises "(robotDataPath) Invalid robot name: <name>.".
std::string robotDataPath(const std::string& robotName);
// robot + "-codes.txt", checked as robotDataPath checks it ("(robotNameToCodesFilename) Invalid
// robot name: <name>.").
std::string robotNameToCodesFilename(const std::string& robotName);
// The codes file of a robot: robotDataPath + robotNameToCodesFilename.
std::string robotCodesFilePath(const std::string& robotName);
