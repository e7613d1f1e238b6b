#pragma once
// Reaching the desktop's broker: a connection to its socket in the desktop folder, the broker
// started first when none listens (one starter at a time, under the folder's start lock).
// Internal to plat; any thread, but it blocks for up to the broker's start (20 s, real time): the
// desktop client calls it when joining, and its IPC thread when rejoining. It never touches the
// window records or the client's state.
#include <chrono>
#include <functional>
#include <string>

namespace plat::detail {

// A new broker is listening by then; it is asked every 2 ms, so a broker slow to start on a busy
// machine costs only its own start.
inline constexpr auto kStartWait = std::chrono::seconds(20);

// A connected socket to the desktop's broker, started when none listens; -1 with `err`, or
// with `err` empty when `stop` said so while waiting for a new broker.
int connectOrStart(const std::string& folder, std::string& err,
                   const std::function<bool()>& stop = {});

// The broker program to start in place of PLAT_DESKTOP_BROKER and the one beside the program
// (empty: none), for tests that change it while the IPC thread may be starting one: the
// environment cannot be changed safely while another thread reads it. Any thread.
void setBrokerProgramOverride(const std::string& program);

}  // namespace plat::detail
