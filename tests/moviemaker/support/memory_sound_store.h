#pragma once
// A sound store held in memory for the movie maker's tests: records of 16-bit samples with the
// timestamps a test gives, the header's first- and last-record times kept as the store writer
// keeps them (the first and the last record added, in the order they were added).
#include <cstdint>
#include <utility>
#include <vector>

#include "moviemaker/sound_record_source.h"

namespace hubtest {

inline WAVEFORMATEX monoPcm(uint32_t rate = 8000, uint16_t bits = 16, uint16_t channels = 1) {
  const uint16_t align = uint16_t(channels * bits / 8);
  return WAVEFORMATEX{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

inline std::vector<uint8_t> samplesToBytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    bytes[2 * i] = uint8_t(uint16_t(samples[i]) & 0xFF);
    bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
  }
  return bytes;
}

inline std::vector<int16_t> bytesToSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  return samples;
}

class MemorySoundStore : public ISoundRecordSource {
 public:
  explicit MemorySoundStore(WAVEFORMATEX format = monoPcm()) : format_(format) {}

  void addBytes(TDateTime timestamp, std::vector<uint8_t> bytes) {
    TSoundRecord r;
    r.recordNumber = int32_t(records_.size());
    r.timestamp = timestamp;
    r.data = std::move(bytes);
    if (records_.empty()) first_ = timestamp;
    last_ = timestamp;
    records_.push_back(std::move(r));
  }
  void add(TDateTime timestamp, const std::vector<int16_t>& samples) {
    addBytes(timestamp, samplesToBytes(samples));
  }
  // The header's times as a test wants them (a store whose header lies).
  void setHeaderTimes(TDateTime first, TDateTime last) {
    first_ = first;
    last_ = last;
  }
  int rewinds() const { return rewinds_; }

  const WAVEFORMATEX& waveFormat() const override { return format_; }
  TDateTime firstRecordTime() const override { return first_; }
  TDateTime lastRecordTime() const override { return last_; }
  void rewind() override {
    next_ = 0;
    ++rewinds_;
  }
  bool readNextRecord(TSoundRecord& record) override {
    if (next_ >= records_.size()) {
      record = TSoundRecord{};
      return false;
    }
    record = records_[next_++];
    return true;
  }

 private:
  WAVEFORMATEX format_;
  std::vector<TSoundRecord> records_;
  TDateTime first_ = 0;
  TDateTime last_ = 0;
  size_t next_ = 0;
  int rewinds_ = 0;
};

}  // namespace hubtest
