#pragma once
// ISoundRecordSource: what the movie maker reads of one sound store (.wax): its wave format,
// the first- and last-record times of its header, and its records in file order, each a full
// date-time and its PCM bytes. The store reader answers it; tests hand in records of their own.
//
// Threads: an implementation belongs to the thread that reads it (the movie maker's GUI
// thread); the interface itself holds nothing.
// Never: a record's time is a full date-time (days since 1899-12-30 with the time of day as the
// fraction), never reduced to its time of day.
#include <cstdint>
#include <vector>

#include "plat/wave_devices.h"
#include "rtl/datetime.h"

struct TSoundRecord {
  int32_t recordNumber = -1;  // from the record's header
  TDateTime timestamp = 0;
  std::vector<uint8_t> data;
};

class ISoundRecordSource {
 public:
  virtual ~ISoundRecordSource() = default;
  // The store's 18-byte format (its header's).
  virtual const WAVEFORMATEX& waveFormat() const = 0;
  // The header's first- and last-record times: 0 for a store without records.
  virtual TDateTime firstRecordTime() const = 0;
  virtual TDateTime lastRecordTime() const = 0;
  // Back to the first record.
  virtual void rewind() = 0;
  // The next record and true; false (the record cleared) at the end of the store.
  virtual bool readNextRecord(TSoundRecord& record) = 0;
};
