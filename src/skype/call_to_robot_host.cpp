/*
 * Holds the one installed host behind a mutex; it is empty until set.
 */
#include "skype/call_to_robot_host.h"

#include <mutex>

namespace {
std::mutex hostLock;
std::shared_ptr<ICallToRobotHost> installedHost;
}  // namespace

void setCallToRobotHost(std::shared_ptr<ICallToRobotHost> host) {
  std::lock_guard<std::mutex> guard(hostLock);
  installedHost = std::move(host);
}

std::shared_ptr<ICallToRobotHost> getCallToRobotHost() {
  std::lock_guard<std::mutex> guard(hostLock);
  // The returned copy keeps its host alive even if another is installed meanwhile.
  return installedHost;
}
