#pragma once
// The server core's ports for a test that makes the main form without the program's main: the
// process-wide objects the test set up (the package builder, the Skype link's comm manager, the
// data module). Header only.
#include "robot/ccj_package_builder.h"
#include "server/hubrion_server_ports.h"

namespace servertest {

inline THubrionServerPorts serverTestPorts() {
  return processWideServerPorts(getGlobalCCJPackageBuilder());
}

}  // namespace servertest
