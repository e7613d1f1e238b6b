/*
 * Answers questions about the machine from Linux's proc files, uname, sysinfo, the resolver and,
 * on x86, the CPUID instruction. Most answers are read afresh on each call, several with a second
 * source when the first gives nothing. The two CPU load methods instead keep the previous reading
 * under the provider's mutex and report the load between two calls, which is why the constructor
 * takes a first reading. The functions at the end hold the one current provider behind a mutex of
 * its own.
 */
#include "plat/system_info.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define PLAT_HAVE_CPUID 1
#endif

namespace plat {
namespace detail {
namespace {

std::string trim(std::string s) {
  auto notBlank = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notBlank));
  // base() turns the reverse iterator into the position just past the last non-blank. An all-blank
  // string is already empty here, so this erases nothing.
  s.erase(std::find_if(s.rbegin(), s.rend(), notBlank).base(), s.end());
  return s;
}

// The value of the first "key : value" line of /proc/cpuinfo with that key.
std::string cpuinfoValue(const std::string& key) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // Only the first colon splits the line, so a value may contain more of them. The blank lines
    // between processors have none and are skipped.
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (trim(line.substr(0, colon)) == key) return trim(line.substr(colon + 1));
  }
  return {};
}

// The value of a "Key: number kB" line of /proc/meminfo in bytes, or 0.
uint64_t meminfoBytes(const std::string& key) {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    // The colon is part of the comparison, so a key that is only the beginning of a longer one
    // does not match.
    if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
    std::istringstream fields(line.substr(key.size() + 1));
    uint64_t kb = 0;
    fields >> kb;
    // A line with 2048 kB gives 2097152. A number that cannot be read leaves kb at 0, which
    // callers take as "not known".
    return kb * 1024;
  }
  return 0;
}

std::string osReleasePrettyName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 12, "PRETTY_NAME=") != 0) continue;
    std::string v = line.substr(12);
    // Quotes go only as a matching pair; the size check keeps a lone quote from counting as both
    // ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return v;
  }
  return {};
}

uint64_t nowNs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  // Widened before multiplying, so the product is computed in 64 bits.
  return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// Busy and total jiffies of all processors from /proc/stat.
bool readProcStat(uint64_t& busy, uint64_t& total) {
  std::ifstream in("/proc/stat");
  std::string label;
  // The first line sums all processors; its label is exactly "cpu", while the lines for single
  // ones carry a number.
  if (!(in >> label) || label != "cpu") return false;
  uint64_t v[8] = {};
  // A line with fewer columns leaves the rest at 0.
  for (auto& x : v)
    if (!(in >> x)) break;
  // user nice system idle iowait irq softirq steal
  total = 0;
  for (auto x : v) total += x;
  // Idle and iowait are not work: 100 0 50 800 50 0 0 0 gives total 1000 and busy 150.
  busy = total - v[3] - v[4];
  return true;
}

double clampPercent(double p) { return std::clamp(p, 0.0, 100.0); }

}  // namespace
}  // namespace detail

RealSystemInfo::RealSystemInfo() {
  // If this fails, the baseline stays 0 and the first successful reading reports the load since
  // boot.
  detail::readProcStat(sysBusy_, sysTotal_);
  procCpuNs_ = detail::nowNs(CLOCK_PROCESS_CPUTIME_ID);
  procWallNs_ = detail::nowNs(CLOCK_MONOTONIC);
}

std::string RealSystemInfo::osVersionText() {
  utsname u{};
  std::string kernel = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : "Linux";
  std::string pretty = detail::osReleasePrettyName();
  return pretty.empty() ? kernel : pretty + ", " + kernel;
}

std::string RealSystemInfo::servicePackText() { return {}; }

uint64_t RealSystemInfo::totalPhysicalMemory() {
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return 0;
  // totalram counts units of mem_unit bytes, not bytes.
  return uint64_t(si.totalram) * si.mem_unit;
}

uint64_t RealSystemInfo::freePhysicalMemory() {
  // MemAvailable includes cache the kernel can reclaim; the fallback counts only unused memory and
  // so tends to be lower.
  if (uint64_t avail = detail::meminfoBytes("MemAvailable")) return avail;
  struct sysinfo si {};
  if (sysinfo(&si) != 0) return 0;
  return uint64_t(si.freeram) * si.mem_unit;
}

std::string RealSystemInfo::cpuVendorId() {
#ifdef PLAT_HAVE_CPUID
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    char id[13] = {};
    // The vendor text lies in EBX, EDX, ECX, in that order; the 13th byte stays NUL and ends the
    // string.
    std::memcpy(id, &b, 4);
    std::memcpy(id + 4, &d, 4);
    std::memcpy(id + 8, &c, 4);
    return id;
  }
#endif
  std::string v = detail::cpuinfoValue("vendor_id");
  if (v.empty()) v = detail::cpuinfoValue("CPU implementer");
  return v.substr(0, 12);
}

std::string RealSystemInfo::cpuManufacturer() {
  std::string id = cpuVendorId();
  // Compared exactly, blanks included, so the CPUID text must not be trimmed before the lookup.
  // The last entry is a "CPU implementer" value from /proc/cpuinfo.
  static const std::pair<const char*, const char*> names[] = {
      {"GenuineIntel", "Intel"},
      {"AuthenticAMD", "AMD"},
      {"HygonGenuine", "Hygon"},
      {"CentaurHauls", "Via"},
      {"  Shanghai  ", "Zhaoxin"},
      {"CyrixInstead", "Cyrix"},
      {"GenuineTMx86", "Transmeta"},
      {"NexGenDriven", "NexGen"},
      {"UMC UMC UMC ", "UMC"},
      {"RiseRiseRise", "Rise"},
      {"0x41", "ARM"},
  };
  for (const auto& [vendor, name] : names)
    if (id == vendor) return name;
  return "Unknown";
}

std::string RealSystemInfo::cpuName() {
  std::string name;
#ifdef PLAT_HAVE_CPUID
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Leaf 0x80000000 gives the highest extended leaf; the brand text needs the three up to
  // 0x80000004.
  if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000004u) {
    char brand[49] = {};
    for (unsigned i = 0; i < 3; ++i) {
      unsigned r[4] = {};
      __get_cpuid(0x80000002u + i, &r[0], &r[1], &r[2], &r[3]);
      // Each leaf yields 16 bytes, filling 48; the 49th stays NUL.
      std::memcpy(brand + 16 * i, r, 16);
    }
    name = brand;  // stops at the first NUL
  }
#endif
  if (name.empty()) name = detail::cpuinfoValue("model name");
  if (name.empty()) name = detail::cpuinfoValue("Hardware");
  // Trimmed before the cut, so padding does not use up the 48 characters.
  name = detail::trim(name);
  if (name.size() > 48) name.resize(48);
  return name;
}

int64_t RealSystemInfo::cpuSpeedMHz() {
  std::string mhz = detail::cpuinfoValue("cpu MHz");
  if (!mhz.empty()) {
    try {
      // The fraction is dropped: "2667.018" gives 2667. Text that is no number throws, and the
      // frequency file below is tried.
      return int64_t(std::stod(mhz));
    } catch (...) {
    }
  }
  std::ifstream in("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  int64_t khz = 0;
  if (in >> khz) return khz / 1000;
  return 0;
}

std::string RealSystemInfo::hostIpAddress(const std::string& hostName) {
  addrinfo hints{};
  // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(hostName.c_str(), nullptr, &hints, &res) != 0 || !res) return {};
  std::string text;
  char buf[INET_ADDRSTRLEN] = {};
  auto* sin = reinterpret_cast<sockaddr_in*>(res->ai_addr);
  if (inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf)) text = buf;
  freeaddrinfo(res);
  return text;
}

double RealSystemInfo::systemCpuUsage() {
  uint64_t busy = 0, total = 0;
  std::lock_guard lk(mutex_);
  if (!detail::readProcStat(busy, total)) return lastSystem_;
  // Without a new tick, or when the counters step back, the old result and baseline stay; this
  // also avoids dividing by zero. From busy 150, total 1000 to busy 200, total 1100 the load is 50
  // percent.
  if (total > sysTotal_ && busy >= sysBusy_) {
    lastSystem_ = detail::clampPercent(100.0 * double(busy - sysBusy_) / double(total - sysTotal_));
    sysBusy_ = busy;
    sysTotal_ = total;
  }
  return lastSystem_;
}

double RealSystemInfo::processCpuUsage() {
  uint64_t cpu = detail::nowNs(CLOCK_PROCESS_CPUTIME_ID);
  uint64_t wall = detail::nowNs(CLOCK_MONOTONIC);
  std::lock_guard lk(mutex_);
  // The clocks are read before the lock, so another caller may have moved the baseline past them;
  // the unsigned differences would then wrap, and the kept value is returned instead.
  if (wall > procWallNs_ && cpu >= procCpuNs_) {
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    if (cpus < 1) cpus = 1;
    // Two seconds of CPU time in one second on four processors is 50 percent.
    lastProcess_ = detail::clampPercent(100.0 * double(cpu - procCpuNs_) /
                                        (double(wall - procWallNs_) * double(cpus)));
    procCpuNs_ = cpu;
    procWallNs_ = wall;
  }
  return lastProcess_;
}

namespace {

std::mutex& providerMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<SystemInfoProvider>& currentProvider() {
  static std::shared_ptr<SystemInfoProvider> p = std::make_shared<RealSystemInfo>();
  return p;
}

}  // namespace

SystemInfoProvider& systemInfo() {
  std::lock_guard lk(providerMutex());
  return *currentProvider();
}

void setSystemInfo(std::shared_ptr<SystemInfoProvider> provider) {
  // Made before the lock is taken, so its first readings do not hold up other callers.
  if (!provider) provider = std::make_shared<RealSystemInfo>();
  std::lock_guard lk(providerMutex());
  currentProvider() = std::move(provider);
}

bool memoryManagerFullScanActive() { return false; }

}  // namespace plat
