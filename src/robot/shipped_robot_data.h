#pragma once
// The robot tables the programs ship (built in from data/codes/) and their installation into
// the settings folder: companion files into the codes folder, a robot's codes file and data
// store tables into its data folder, the data store's common tables into its common folder.
// Main thread, at start-up after the robot list is loaded; touches only files.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Each shipped file: its path under data/codes/ and its bytes, in path order.
const std::vector<std::pair<std::string_view, std::string_view>>& shippedRobotTables();

// Where a shipped file goes: "<robot>/<rest>" of a listed robot to robotDataPath + rest,
// "common/<rest>" to the settings folder + "data/" + rest, any other to the codes folder.
std::string shippedRobotTableDestination(std::string_view shippedPath);

// Writes every shipped file that is not there yet (making its folders); a file already there
// is never replaced, so the user's own tables stay. Tables that hold secrets are made readable
// by their owner only. Answers how many were written; failures raise.
int installShippedRobotTables();
