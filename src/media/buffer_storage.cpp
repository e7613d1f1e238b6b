/*
 * Implements a byte queue in one growing array whose valid bytes start at index 0 and end at
 * highIndex_. Adding copies behind that index; taking copies or mixes from the front and then
 * moves the rest down, so no read position has to be kept. Each operation that touches the bytes
 * takes the channel's lock for its whole run.
 */
#include "media/buffer_storage.h"

#include <algorithm>
#include <cstring>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

TBufferStorage::TBufferStorage(const std::string& id, uint32_t initialSize,
                               uint32_t incrementSize, IPtr<IInterface> userData)
    : id_(id), incrementSize_(incrementSize), userData_(std::move(userData)) {
  if (id_.empty()) throw Exception("(TBufferStorage.Create) The ID must not be empty.");
  if (incrementSize_ == 0) throw Exception("(TBufferStorage.Create) Increment size is zero.");
  if (initialSize != 0) data_.resize(initialSize);
}

int32_t TBufferStorage::add(const void* data, int32_t length) {
  if (!data) throw Exception("(TBufferStorage.add) The buffer pointer is unassigned.");
  TCriticalSectionGuard guard(lock_);
  // The null check comes first, so a null pointer raises even with length 0.
  if (length <= 0) return highIndex_ + 1;
  const int64_t newHigh = int64_t(highIndex_) + length;
  const int64_t lastIndex = int64_t(data_.size()) - 1;
  if (newHigh > lastIndex) {
    // Rounds the missing bytes up to whole increments: with 100 bytes of array, 80 held, an
    // increment of 50 and 60 to add, 40 are missing, so one step makes the array 150.
    const int64_t steps = (newHigh - lastIndex + incrementSize_ - 1) / incrementSize_;
    data_.resize(size_t(int64_t(data_.size()) + steps * incrementSize_));
  }
  std::memcpy(data_.data() + highIndex_ + 1, data, size_t(length));
  highIndex_ = int32_t(newHigh);
  return highIndex_ + 1;
}

int32_t TBufferStorage::getCount() {
  TCriticalSectionGuard guard(lock_);
  return highIndex_ + 1;
}

void TBufferStorage::clear() {
  TCriticalSectionGuard guard(lock_);
  highIndex_ = -1;
}

bool TBufferStorage::isEnoughData(int32_t bytes) {
  if (bytes <= 0)
    throw Exception("(TBufferStorage.isEnoughData) The buffer size is less than or equal to 0.");
  return getCount() >= bytes;
}

namespace {

// a + b held to -32768..32767, in 16-bit arithmetic only (so a vector holds eight lanes): the
// sum wraps, and when it took a sign that neither addend has, it is the bound on the addends' side.
inline int16_t saturatedAdd(int16_t a, int16_t b) {
  // 30000 + 10000 wraps to -25536, a sign neither addend has; a >> 15 is then 0 and the result
  // 32767. For -30000 + -10000 it is -1 and the result -32768.
  const int16_t wrapped = int16_t(uint16_t(uint16_t(a) + uint16_t(b)));
  const bool overflowed = int16_t((a ^ wrapped) & (b ^ wrapped)) < 0;
  return overflowed ? int16_t((a >> 15) ^ 0x7FFF) : wrapped;
}

// Adds count 16-bit samples of source onto destination, each sum held to the 16-bit range. Whole
// blocks of a fixed length go through two local arrays, so the compiler adds them a vector at a
// time; the rest goes sample by sample.
void addSaturated16(void* destination, const uint8_t* source, int32_t count) {
  constexpr int32_t kBlock = 64;
  int16_t a[kBlock], b[kBlock];
  auto* out = static_cast<uint8_t*>(destination);
  int32_t i = 0;
  // With 150 samples, two blocks of 64 run here and 22 samples remain for the loop below.
  for (; i + kBlock <= count; i += kBlock) {
    std::memcpy(a, out + 2 * i, sizeof a);
    std::memcpy(b, source + 2 * i, sizeof b);
    for (int32_t j = 0; j < kBlock; ++j) a[j] = saturatedAdd(a[j], b[j]);
    std::memcpy(out + 2 * i, a, sizeof a);
  }
  for (; i < count; ++i) {
    int16_t x, y;
    // Copied through memcpy because the byte pointers need not be aligned for int16_t.
    std::memcpy(&x, out + 2 * i, 2);
    std::memcpy(&y, source + 2 * i, 2);
    x = saturatedAdd(x, y);
    std::memcpy(out + 2 * i, &x, 2);
  }
}

}  // namespace

bool TBufferStorage::doGetOrMix(int operation, void* destination, int32_t& bytesDone,
                                int bitsPerSample, int32_t bytesRequested) {
  TCriticalSectionGuard guard(lock_);
  const int32_t held = highIndex_ + 1;
  bool result = false;
  if (operation == BUFFER_OPERATION_MIX) {
    if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 32)
      throw Exception("(TBufferStorage.doGetOrMix) Invalid bits per sample parameter: " +
                      IntToStr(bitsPerSample));
    const int32_t bytesPerSample = bitsPerSample / 8;
    if (bytesRequested % bytesPerSample != 0)
      throw Exception(
          "(TBufferStorage.doGetOrMix) The number of bytes requested is not a multiple of the "
          "number of bytes per sample.");
    if (held % bytesPerSample != 0)
      throw Exception(
          "(TBufferStorage.doGetOrMix) The number of bytes in our buffer is not a multiple of "
          "the number of bytes per sample.");
    // Takes only what is held: a request for 1000 bytes with 600 held mixes 300 16-bit samples,
    // sets bytesDone to 600, leaves the rest of destination as it was and still returns true.
    const int32_t samples = std::min(bytesRequested, held) / bytesPerSample;
    bytesDone = samples * bytesPerSample;
    if (!isMuted_) {
      if (bitsPerSample == 16)
        addSaturated16(destination, data_.data(), samples);
      else
        throw Exception("(TBufferStorage.doGetOrMix) Not tested yet with bits per sample value: " +
                        IntToStr(bitsPerSample));
    }
    result = true;
  } else if (operation == BUFFER_OPERATION_COPY) {
    // Unlike the mix, a short copy fills the missing tail with zeros and returns false, though it
    // still hands over and drops the held bytes.
    if (held < bytesRequested) {
      std::memset(destination, 0, size_t(std::max(bytesRequested, 0)));
      if (held > 0) std::memcpy(destination, data_.data(), size_t(held));
      bytesDone = held;
      result = false;
    } else {
      if (bytesRequested > 0) std::memcpy(destination, data_.data(), size_t(bytesRequested));
      bytesDone = std::max(bytesRequested, 0);
      result = true;
    }
  } else {
    throw Exception("(TBufferStorage.doGetOrMix) Invalid buffer operation.");
  }
  const int32_t remaining = held - bytesDone;
  if (remaining < 0)
    throw Exception(
        "(TBufferStorage.doGetOrMix) Result value for the number of bytes remaining is invalid.");
  // Source and target overlap when more stays than was taken, hence memmove: after 400 of 1000
  // bytes, 600 move down to index 0.
  if (remaining > 0) std::memmove(data_.data(), data_.data() + bytesDone, size_t(remaining));
  // With nothing left this becomes -1, the empty state.
  highIndex_ = remaining - 1;
  return result;
}
