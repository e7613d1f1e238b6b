#pragma once
// The driving screen's ports for a test that makes the form without the program's main: the
// test's own objects where it hands them, the process-wide ones it set up for the rest (the
// Skype link's comm manager and request result manager, the headset objects, the command mode
// of the command-mode frames, a package builder). Header only: the end-to-end client end uses it
// too.
#include "client/mini_nav_ports.h"
#include "headset/emotiv_calibrate_gyro_helper.h"
#include "requests/global_skype_rrm.h"
#include "robot/ccj_package_builder.h"
#include "robot/rovio_command_mode_frame.h"

namespace mininavtest {

// What a test hands the form of its own; nil or empty: the process-wide one.
struct OwnPortObjects {
  IPtr<ICCJPackageBuilder> packageBuilder;
  IPtr<IManageRequestSteps> skypeRequestResultManager;
  TMiniNavCommandModePort commandMode;
};

inline TMiniNavPorts miniNavTestPorts(const OwnPortObjects& own = {}) {
  TMiniNavPorts ports;
  ports.packageBuilder = own.packageBuilder ? own.packageBuilder : getGlobalCCJPackageBuilder();
  ports.skypeCommManager = [] {
    return isGlobalSkypeCommManagerAssigned() ? getGlobalSkypeCommManager()
                                              : IPtr<ISkypeCommManager>();
  };
  if (own.skypeRequestResultManager)
    ports.skypeRequestResultManager = [manager = own.skypeRequestResultManager] {
      return manager;
    };
  else
    ports.skypeRequestResultManager = [] { return findGlobalSkypeRRM(); };
  ports.headset = {initializeGlobalEmotivObjects, getGlobalEmoStatePublisher};
  ports.commandMode = own.commandMode.get ? own.commandMode
                                           : TMiniNavCommandModePort{
                                                 TframeRovioCommandMode::getGlobalCommandMode,
                                                 TframeRovioCommandMode::setGlobalCommandMode};
  return ports;
}

}  // namespace mininavtest
