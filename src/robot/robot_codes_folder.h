#pragma once
// The codes folder of the settings folder, where the robot list and the command tables live,
// and the robot list that the programs ship for it. Main thread (start-up); touches only files.
#include <string>

// settings folder + "codes/" (not made).
std::string getRobotCodesFolder();

// The robot list as the programs ship it.
const std::string& shippedRobotListText();

// Writes the shipped robot list into the codes folder (made when missing) unless a robot list
// is there already, in any letter case: a user's own list is never replaced. True when it was
// written. The programs call it at start-up, before the list is read; failures raise.
bool installShippedRobotList();
