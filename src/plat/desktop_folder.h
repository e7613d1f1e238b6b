#pragma once
// The desktop's folder: the names of what lives in it. Shared by plat's desktop client
// (desktop.cpp) and the broker program (standins/desktop). Any thread may call these.
#include <string>

namespace plat::desktop {

inline constexpr const char* kSocketName = "desktop.sock";
inline constexpr const char* kBrokerLockName = "broker.lock";  // held by the running broker
inline constexpr const char* kStartLockName = "start.lock";    // held by a process starting it
inline constexpr const char* kBrokerProgram = "hub-desktop-broker";

// "<folder>/<name>".
std::string pathIn(const std::string& folder, const char* name);

}  // namespace plat::desktop
