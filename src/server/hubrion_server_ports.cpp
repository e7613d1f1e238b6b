/*
 * Fills the ports with functions that look up the process-wide objects at each call, so they can
 * be made before those objects exist.
 */
#include "server/hubrion_server_ports.h"

#include "foundation/csv/global_dataset_manager.h"

THubrionServerPorts processWideServerPorts(const IPtr<ICCJPackageBuilder>& packageBuilder) {
  THubrionServerPorts ports;
  ports.packageBuilder = packageBuilder;
  ports.skypeCommManager = {getGlobalSkypeCommManager, isGlobalSkypeCommManagerAssigned};
  ports.isTelepresenceUser = [](const std::string& handle) {
    // Answers false until frmD is set.
    return frmD && frmD->isTelepresenceUser(handle);
  };
  ports.getDeviceConfig = [](TDeviceConfiguration_remote& config) {
    // The alias is read at each call, so a change of device needs no new ports.
    frmD->getDeviceConfig(currentDeviceAlias, config);
  };
  ports.getMovieMakerEmailSettingsTested = [](TEmailServerSettingsRecord& settings) {
    return frmD && frmD->getMovieMakerEmailSettingsTested(settings);
  };
  return ports;
}
