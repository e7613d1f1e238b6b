#pragma once
// The contract of the shared-memory frame buffer with its readers in other processes: the names
// of its four objects, all made from one mutex name, and the packed 533-byte header at the start
// of the header section. Plain data and pure functions; any thread. Never change the layout or
// the names: readers outside the system rely on them.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct TSharedMemoryHeaderRec {
  int64_t capacity = 0;    // size of the data section in bytes
  int64_t dataLength = 0;  // valid bytes at the start of the data section
  int64_t writeCount = 0;  // saves since a writer under this name last published a fresh header
  uint8_t adjust = 0;      // 1: the picture is to be adjusted
  int32_t contrast = 0;
  int32_t brightnessBoost = 0;
  uint8_t reserved[500] = {};
};
#pragma pack(pop)

inline constexpr size_t SHARED_MEMORY_HEADER_SIZE = 533;
static_assert(sizeof(TSharedMemoryHeaderRec) == SHARED_MEMORY_HEADER_SIZE);
static_assert(offsetof(TSharedMemoryHeaderRec, dataLength) == 8);
static_assert(offsetof(TSharedMemoryHeaderRec, writeCount) == 16);
static_assert(offsetof(TSharedMemoryHeaderRec, adjust) == 24);
static_assert(offsetof(TSharedMemoryHeaderRec, contrast) == 25);
static_assert(offsetof(TSharedMemoryHeaderRec, brightnessBoost) == 29);
static_assert(offsetof(TSharedMemoryHeaderRec, reserved) == 33);
// The header is little-endian: copied as it lies in memory only on such a machine.
static_assert(std::endian::native == std::endian::little);

// The objects of the frame buffer named `mutexName`: the mutex has that name itself.
inline std::string sharedMemoryEventName(const std::string& mutexName) {
  return mutexName + "_event";
}
inline std::string sharedMemoryDataSectionName(const std::string& mutexName) {
  return mutexName + "_databuffer" + "_dat";
}
inline std::string sharedMemoryHeaderSectionName(const std::string& mutexName) {
  return mutexName + "_datasize" + "_dat";
}
