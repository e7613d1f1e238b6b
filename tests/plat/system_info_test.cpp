/*
 * Checks the system information provider from two sides. A fixed provider installed with
 * setSystemInfo must be the one systemInfo() hands back, while the real provider is created
 * directly and compared with /proc/cpuinfo, with its own other answers and with broad limits,
 * since hardware and load differ between machines. The installed provider is state shared by the
 * whole test program, so the fixture resets it after each of its tests.
 */
#include "plat/system_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace {

class SystemInfoTest : public ::testing::Test {
 protected:
  // An installed provider outlasts the test that set it, so without this reset the fixed values
  // would reach later tests. It also runs after a failed assertion.
  void TearDown() override { plat::setSystemInfo(nullptr); }
};

TEST_F(SystemInfoTest, FixedProviderAnswersWithItsFields) {
  auto fixed = std::make_shared<plat::FixedSystemInfo>();
  fixed->osVersion = "Test OS 1.0";
  fixed->servicePack = "Service Pack 3";
  // 2 GiB is one more than the largest signed 32-bit value, so a total squeezed through an int
  // would not compare equal.
  fixed->totalMemory = 2147483648ull;
  fixed->freeMemory = 1073741824ull;
  fixed->vendorId = "AuthenticAMD";
  fixed->manufacturer = "AMD";
  fixed->chipName = "AMD Athlon(tm) 64 X2";
  fixed->chipSpeedMHz = 2211;
  fixed->ipAddress = "10.1.2.3";
  fixed->systemUsage = 37.5;
  fixed->processUsage = 12.25;
  plat::setSystemInfo(fixed);

  auto& info = plat::systemInfo();
  EXPECT_EQ(info.osVersionText(), "Test OS 1.0");
  EXPECT_EQ(info.servicePackText(), "Service Pack 3");
  EXPECT_EQ(info.totalPhysicalMemory(), 2147483648ull);
  EXPECT_EQ(info.freePhysicalMemory(), 1073741824ull);
  EXPECT_EQ(info.cpuVendorId(), "AuthenticAMD");
  EXPECT_EQ(info.cpuManufacturer(), "AMD");
  EXPECT_EQ(info.cpuName(), "AMD Athlon(tm) 64 X2");
  EXPECT_EQ(info.cpuSpeedMHz(), 2211);
  // The host asked for is the loopback address, yet the ipAddress field comes back: the fixed
  // provider does not resolve its argument.
  EXPECT_EQ(info.hostIpAddress("127.0.0.1"), "10.1.2.3");
  EXPECT_DOUBLE_EQ(info.systemCpuUsage(), 37.5);
  EXPECT_DOUBLE_EQ(info.processCpuUsage(), 12.25);
}

TEST_F(SystemInfoTest, NullRestoresTheRealProvider) {
  plat::setSystemInfo(std::make_shared<plat::FixedSystemInfo>());
  plat::setSystemInfo(nullptr);
  // Casting the pointer gives null for a provider of another type, where casting the reference
  // would throw.
  EXPECT_NE(dynamic_cast<plat::RealSystemInfo*>(&plat::systemInfo()), nullptr);
}

TEST(RealSystemInfo, OperatingSystemAndMemory) {
  plat::RealSystemInfo info;
  EXPECT_NE(info.osVersionText().find("Linux"), std::string::npos) << info.osVersionText();
  EXPECT_EQ(info.servicePackText(), "");
  uint64_t total = info.totalPhysicalMemory();
  uint64_t free = info.freePhysicalMemory();
  // The floor is 67108864 bytes. A total given in KiB would miss it on a machine with 8 GiB, which
  // has only 8388608 KiB.
  EXPECT_GT(total, 64ull * 1024 * 1024);
  EXPECT_GT(free, 0u);
  EXPECT_LE(free, total);
}

TEST(RealSystemInfo, Processor) {
  plat::RealSystemInfo info;
  std::string name = info.cpuName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), 48u);
  EXPECT_NE(name.front(), ' ');
  EXPECT_LE(info.cpuManufacturer().size(), 10u);
#if defined(__i386__) || defined(__x86_64__)
  std::string vendor = info.cpuVendorId();
  EXPECT_EQ(vendor.size(), 12u) << vendor;
  // The same identification the kernel reports.
  std::ifstream in("/proc/cpuinfo");
  std::string line, reported;
  while (std::getline(in, line))
    if (line.rfind("vendor_id", 0) == 0) {
      // From "vendor_id : GenuineIntel" the + 2 skips the colon and the blank after it. The first
      // processor's entry is enough.
      reported = line.substr(line.find(':') + 2);
      break;
    }
  // Stays empty when the file cannot be read or has no such line; there is nothing to compare
  // then.
  if (!reported.empty()) {
    EXPECT_EQ(vendor, reported);
  }
  if (vendor == "GenuineIntel") {
    EXPECT_EQ(info.cpuManufacturer(), "Intel");
  }
  if (vendor == "AuthenticAMD") {
    EXPECT_EQ(info.cpuManufacturer(), "AMD");
  }
  EXPECT_GT(info.cpuSpeedMHz(), 0);
#endif
}

TEST(RealSystemInfo, HostAddressOfLoopbackNames) {
  plat::RealSystemInfo info;
  EXPECT_EQ(info.hostIpAddress("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(info.hostIpAddress("localhost"), "127.0.0.1");
}

TEST(RealSystemInfo, CpuUsageStaysWithinPercent) {
  plat::RealSystemInfo info;
  // Keep one processor busy for a moment (real CPU time is what is measured).
  volatile uint64_t sink = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
  while (std::chrono::steady_clock::now() < until)
    for (int i = 0; i < 10000; ++i) sink = sink + uint64_t(i);
  // Read after the busy loop, so a zero would mean that the time just spent was not counted.
  double process = info.processCpuUsage();
  double system = info.systemCpuUsage();
  EXPECT_GT(process, 0.0);
  EXPECT_LE(process, 100.0);
  EXPECT_GE(system, 0.0);
  EXPECT_LE(system, 100.0);
  // Readings straight after each other stay in range too (tiny or no deltas).
  for (int i = 0; i < 5; ++i) {
    double s = info.systemCpuUsage(), p = info.processCpuUsage();
    EXPECT_GE(s, 0.0);
    EXPECT_LE(s, 100.0);
    EXPECT_GE(p, 0.0);
    EXPECT_LE(p, 100.0);
  }
}

TEST(RealSystemInfo, ProcessUsageCountsEveryThread) {
  plat::RealSystemInfo info;
  // hardware_concurrency may return 0 when the number is unknown; at least one busy thread is
  // needed.
  unsigned cpus = std::max(1u, std::thread::hardware_concurrency());
  unsigned busy = std::min(cpus, 4u);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < busy; ++t)
    threads.emplace_back([] {
      volatile uint64_t sink = 0;
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(80);
      while (std::chrono::steady_clock::now() < until) sink = sink + 1;
    });
  for (auto& th : threads) th.join();
  double p = info.processCpuUsage();
  // Four threads busy for 80 ms can use 320 ms of processor time, so the figure must not simply be
  // processor time over elapsed time, which would give 400.
  EXPECT_LE(p, 100.0);
  // The busy threads used some processor time; how much depends on the machine's load.
  EXPECT_GT(p, 0.0) << busy << " of " << cpus;
}

TEST(MemoryManager, FullScanIsNeverActive) { EXPECT_FALSE(plat::memoryManagerFullScanActive()); }

}  // namespace
