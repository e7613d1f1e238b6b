#pragma once
// Facts about the machine: operating system, memory, processor, host address and CPU load.
// Programs read the real machine (RealSystemInfo); tests install a FixedSystemInfo with the
// values they want. Install before other threads read systemInfo().
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace plat {

class SystemInfoProvider {
 public:
  virtual ~SystemInfoProvider() = default;
  virtual std::string osVersionText() = 0;
  virtual std::string servicePackText() = 0;   // empty when there is none
  virtual uint64_t totalPhysicalMemory() = 0;  // bytes
  virtual uint64_t freePhysicalMemory() = 0;   // bytes available to programs
  virtual std::string cpuVendorId() = 0;       // 12 characters, e.g. "GenuineIntel"
  virtual std::string cpuManufacturer() = 0;   // up to 10 characters, e.g. "Intel"
  virtual std::string cpuName() = 0;           // up to 48 characters
  virtual int64_t cpuSpeedMHz() = 0;
  // The first IPv4 address `hostName` resolves to in dotted form; empty when it does not resolve.
  virtual std::string hostIpAddress(const std::string& hostName) = 0;
  // CPU load in percent (0..100) since the previous call on this provider (the first call:
  // since the provider was made): of the whole machine, and of this process over all processors.
  virtual double systemCpuUsage() = 0;
  virtual double processCpuUsage() = 0;
};

// Reads /proc, uname, sysinfo and the processor's identification. CPU usage is measured in real
// time (it is about the real machine, not the clock of the system).
class RealSystemInfo final : public SystemInfoProvider {
 public:
  RealSystemInfo();
  std::string osVersionText() override;
  std::string servicePackText() override;
  uint64_t totalPhysicalMemory() override;
  uint64_t freePhysicalMemory() override;
  std::string cpuVendorId() override;
  std::string cpuManufacturer() override;
  std::string cpuName() override;
  int64_t cpuSpeedMHz() override;
  std::string hostIpAddress(const std::string& hostName) override;
  double systemCpuUsage() override;
  double processCpuUsage() override;

 private:
  std::mutex mutex_;
  uint64_t sysBusy_ = 0, sysTotal_ = 0;      // jiffies of /proc/stat at the previous reading
  uint64_t procCpuNs_ = 0, procWallNs_ = 0;  // process CPU time and monotonic time, likewise
  double lastSystem_ = 0, lastProcess_ = 0;
};

// Answers with its fields; hostIpAddress answers ipAddress for every name.
class FixedSystemInfo final : public SystemInfoProvider {
 public:
  std::string osVersion = "Linux 6.1.0";
  std::string servicePack;
  uint64_t totalMemory = 8000000000ull;
  uint64_t freeMemory = 4000000000ull;
  std::string vendorId = "GenuineIntel";
  std::string manufacturer = "Intel";
  std::string chipName = "Intel(R) Core(TM) i7 CPU 920 @ 2.67GHz";
  int64_t chipSpeedMHz = 2667;
  std::string ipAddress = "127.0.0.1";
  double systemUsage = 0;
  double processUsage = 0;

  std::string osVersionText() override { return osVersion; }
  std::string servicePackText() override { return servicePack; }
  uint64_t totalPhysicalMemory() override { return totalMemory; }
  uint64_t freePhysicalMemory() override { return freeMemory; }
  std::string cpuVendorId() override { return vendorId; }
  std::string cpuManufacturer() override { return manufacturer; }
  std::string cpuName() override { return chipName; }
  int64_t cpuSpeedMHz() override { return chipSpeedMHz; }
  std::string hostIpAddress(const std::string&) override { return ipAddress; }
  double systemCpuUsage() override { return systemUsage; }
  double processCpuUsage() override { return processUsage; }
};

// The current provider (a RealSystemInfo until one is installed).
SystemInfoProvider& systemInfo();
// Installs a provider; nullptr restores the real one.
void setSystemInfo(std::shared_ptr<SystemInfoProvider> provider);

// The memory manager's debug flag that scans the whole pool before every operation: this
// system's allocator has no such mode, so it is never set.
bool memoryManagerFullScanActive();

}  // namespace plat
