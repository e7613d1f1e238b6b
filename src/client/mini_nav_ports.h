#pragma once
// TMiniNavPorts: what the driving screen and its parts are handed in place of process-wide
// objects. The program's main fills them from what it builds and hands them to the form right
// after making it, before its first show (TfrmMiniNav::setPorts); the form passes them to its
// parts, and each part's header says which of them it uses:
//   - the command path: packageBuilder;
//   - the Skype main stream: skypeCommManager;
//   - the session: skypeCommManager, commandMode;
//   - the headset control: headset, commandMode;
//   - the server list: skypeCommManager, skypeRequestResultManager;
//   - the form itself: skypeCommManager, skypeRequestResultManager.
// The Skype link's comm manager and its request result manager are made by another form, after
// the driving screen, and go before it; the headset objects are made at the headset's first
// activation: these are asked for each time they are needed, and give nil while there is none.
//
// Plain data, filled and read on the form's thread (the GUI thread). It calls nothing itself.
#include <cstdint>
#include <functional>
#include <string>

#include "headset/emo_state_publisher.h"
#include "requests/request_step_interfaces.h"
#include "skype/skype_comm_manager_interface.h"

// The package builder's interface (robot/ccj_package_builder.h, which the sources that fill, copy
// or build with the ports include).
class ICCJPackageBuilder;

// The headset objects of the program.
struct TMiniNavHeadsetPort {
  // Makes them, once (a later call does nothing until they were let go).
  std::function<void()> start;
  // Their state publisher (made by start).
  std::function<IPtr<IEmoStatePublisher>()> publisher;
};

// The Rovio command mode every command-mode frame of the program shows.
struct TMiniNavCommandModePort {
  std::function<uint8_t()> get;
  // Stores the mode and repaints the frames with it (a mode above 2 raises).
  std::function<void(uint8_t mode)> set;
};

struct TMiniNavPorts {
  // Builds the custom command packages.
  IPtr<ICCJPackageBuilder> packageBuilder;
  // The Skype link's comm manager; nil while the link is not running.
  std::function<IPtr<ISkypeCommManager>()> skypeCommManager;
  // The request result manager of the Skype link's requests; nil while there is none.
  std::function<IPtr<IManageRequestSteps>()> skypeRequestResultManager;
  TMiniNavHeadsetPort headset;
  TMiniNavCommandModePort commandMode;
};

// The comm manager of the ports; without one raises "(TfrmMiniNav.<method>) The Skype link is
// not running.".
IPtr<ISkypeCommManager> requireSkypeCommManager(const TMiniNavPorts& ports,
                                                const std::string& method);
// The Skype request result manager of the ports; without one raises "(TfrmMiniNav.<method>)
// There is no request result manager for the Skype link's requests.".
IPtr<IManageRequestSteps> requireSkypeRequestResultManager(const TMiniNavPorts& ports,
                                                           const std::string& method);
