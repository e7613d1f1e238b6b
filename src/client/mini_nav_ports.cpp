/*
 * Fetches the Skype link's two managers afresh through the ports' functions and turns a nil answer
 * into an exception that names the calling method, so callers can use the result without a nil
 * check of their own.
 */
#include "client/mini_nav_ports.h"

#include "rtl/exception.h"

IPtr<ISkypeCommManager> requireSkypeCommManager(const TMiniNavPorts& ports,
                                                const std::string& method) {
  IPtr<ISkypeCommManager> manager = ports.skypeCommManager();
  if (!manager) throw Exception("(TfrmMiniNav." + method + ") The Skype link is not running.");
  return manager;
}

IPtr<IManageRequestSteps> requireSkypeRequestResultManager(const TMiniNavPorts& ports,
                                                           const std::string& method) {
  IPtr<IManageRequestSteps> manager = ports.skypeRequestResultManager();
  if (!manager)
    throw Exception("(TfrmMiniNav." + method +
                    ") There is no request result manager for the Skype link's requests.");
  return manager;
}
