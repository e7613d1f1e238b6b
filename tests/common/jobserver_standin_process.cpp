#include "common/jobserver_standin_process.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace hubtest {

std::string jobserverStandinProgram() {
  return standinProgram("hub-jobserver-standin", "HUB_JOBSERVER_STANDIN");
}

JobserverStandinProcess::JobserverStandinProcess(int port, std::vector<std::string> options)
    : port_(port), options_(std::move(options)) {}

void JobserverStandinProcess::setIdentify(const std::string& mode) {
  std::erase_if(options_, [](const std::string& o) { return o.rfind("--identify=", 0) == 0; });
  options_.push_back("--identify=" + mode);
}

bool JobserverStandinProcess::start() {
  // Cleared first, so a failed restart cannot pass with the port of the run before.
  controlPort_ = 0;
  const std::string program = jobserverStandinProgram();
  std::vector<std::string> args{program, "--port=" + std::to_string(port_)};
  args.insert(args.end(), options_.begin(), options_.end());
  if (!spawn(program, args)) return false;
  if (!waitForOutput("listening ", 20000)) return false;
  for (const std::string& l : output()) {
    unsigned port = 0;
    if (std::sscanf(l.c_str(), "listening control-port=%u", &port) == 1) controlPort_ = int(port);
  }
  if (!controlPort_) return false;
  // A stand-in that ended (its port unreachable) has no channel: commands then raise. One on its
  // way out has closed its channel: it ends within moments.
  if (!connectControl(controlPort_) && waitExit(5000) < 0)
    throw std::runtime_error("the stand-in's control channel cannot be reached");
  return true;
}

bool JobserverStandinProcess::waitReady(int ms, const Pump& pump) {
  return waitForOutput("ready ", ms, pump);
}

// Later ready lines overwrite earlier ones, so the last one carrying the key wins; "" when none
// does.
std::string JobserverStandinProcess::readyField(const std::string& key) const {
  std::string value;
  for (const std::string& l : output()) {
    if (l.rfind("ready ", 0) != 0) continue;
    const size_t at = l.find(" " + key + "=");
    if (at == std::string::npos) continue;
    // Skips the space, the key and "=": in "ready peer=hub pid=42", pid is found at 14, so its
    // value starts at 19. For the last field find gives npos, and substr stops at the line's end.
    const size_t from = at + key.size() + 2;
    value = l.substr(from, l.find(' ', from) - from);
  }
  return value;
}

std::string JobserverStandinProcess::peerExe() const { return readyField("peer"); }

int JobserverStandinProcess::peerPid() const { return std::atoi(readyField("pid").c_str()); }

int JobserverStandinProcess::release(int id) {
  const std::string head = command(id ? "RELEASE " + std::to_string(id) : "RELEASE");
  if (head.rfind("OK ", 0) != 0) throw std::runtime_error("RELEASE: " + head);
  // The count follows "OK ", so "OK 2" gives 2.
  return std::stoi(head.substr(3));
}

std::vector<std::string> JobserverStandinProcess::jobs() { return lines("JOBS"); }

}  // namespace hubtest
