#pragma once
// THubrionServerPorts: what the server core (THubrionServerCore) and its streams host are handed
// in place of process-wide objects. The program's main fills them from what it builds and hands
// them to the main form right after making it, before its first show
// (TfrmMainHubrion::setPorts); the form keeps them and the core reads the form's copy:
//   - the remote command dispatch and the full-report machine: packageBuilder;
//   - the Skype call events: skypeCommManager, isTelepresenceUser;
//   - the recording: skypeCommManager, getMovieMakerEmailSettingsTested;
//   - the streams host: skypeCommManager, getDeviceConfig.
// The Skype link's comm manager comes with the Skype request result manager's form and the data
// module is made later still, both after the main form, and both go before it: these are asked
// for each time they are needed.
//
// Plain data, filled and read on the GUI thread. It calls nothing itself.
#include <functional>
#include <string>

#include "foundation/csv/shared_records.h"
#include "robot/ccj_package_builder.h"
#include "rtl/interfaces.h"
#include "skype/skype_comm_manager_interface.h"

// The Skype link's comm manager of the program.
struct THubrionServerSkypePort {
  // The comm manager; raises "(getGlobalSkypeCommManager) The global Skype Communications
  // Manager object is not assigned.  Did you add a Skype frame to the application?" while there
  // is none.
  std::function<IPtr<ISkypeCommManager>()> get;
  // Whether there is one now.
  std::function<bool()> isAssigned;
};

struct THubrionServerPorts {
  // Builds the robot command packages.
  IPtr<ICCJPackageBuilder> packageBuilder;
  THubrionServerSkypePort skypeCommManager;
  // The data module's answers (the two checks answer false while there is no data module).
  // Whether the Skype handle is a telepresence user's (letter case ignored).
  std::function<bool(const std::string& handle)> isTelepresenceUser;
  // The current device's row of the device table.
  std::function<void(TDeviceConfiguration_remote& config)> getDeviceConfig;
  // The movie maker's e-mail server settings, when they have been tested.
  std::function<bool(TEmailServerSettingsRecord& settings)> getMovieMakerEmailSettingsTested;
};

// The ports of the program's own objects: the package builder handed here, the process-wide
// Skype link's comm manager and the process-wide data module (frmD, of the current device alias),
// each asked for when the port is used. GUI thread.
THubrionServerPorts processWideServerPorts(const IPtr<ICCJPackageBuilder>& packageBuilder);
