#pragma once
// The desktop's folder: the names of what lives in it, and when it may be trusted. Shared by
// plat's desktop client (desktop.cpp) and the broker program (standins/desktop).
//
// A folder is trusted only when it is a real folder (no symbolic link) owned by this process's
// user and closed to everyone else (mode 0700): any other user could otherwise stand in as the
// broker or read the socket's traffic. Any thread may call these; they never follow a symbolic
// link at the folder itself and never loosen a folder's mode.
#include <string>

namespace plat::desktop {

inline constexpr const char* kSocketName = "desktop.sock";
inline constexpr const char* kBrokerLockName = "broker.lock";  // held by the running broker
inline constexpr const char* kStartLockName = "start.lock";    // held by a process starting it
inline constexpr const char* kAtomsName = "atoms";  // the registered numbers, kept by the broker
inline constexpr const char* kBrokerProgram = "hub-desktop-broker";

// "<folder>/<name>".
std::string pathIn(const std::string& folder, const char* name);

// Why the folder may not be used as a desktop; "" when it may.
std::string folderProblem(const std::string& folder);
// Makes the folder when it is missing (mode 0700; missing parents as usual), then checks it as
// folderProblem does.
std::string prepareFolder(const std::string& folder);

}  // namespace plat::desktop
