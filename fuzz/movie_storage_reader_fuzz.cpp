// Feeds arbitrary files to the session stores' readers (the movie maker reads the stores the
// server left, whatever their state): each must be refused with an Exception or read record by
// record; reading again after an unread or a rewind gives the same record, and the chunk
// adapter takes the sound store to its end, never a crash, a hang or a huge allocation.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "moviemaker/movie_stor_frame_len_adapter.h"
#include "moviemaker/movie_storage_reader.h"

namespace {

// The file the input is written to, in a folder of the run's own that goes when it ends.
std::string scratchFile() { return fuzz::temporaryFolder("movie_storage_reader_fuzz") + "/input.bin"; }

struct Record {
  int32_t number = 0;
  TDateTime timestamp = 0;
  std::vector<uint8_t> data;
  bool operator==(const Record& o) const {
    return number == o.number && data == o.data &&
           (timestamp == o.timestamp || (timestamp != timestamp && o.timestamp != o.timestamp));
  }
};

Record next(TMovieStorageBase_reader& reader) {
  Record r;
  reader.readNextRecord(r.number, r.timestamp, r.data);
  return r;
}

// Reads every record, stepping back over each second one and reading it again.
void walk(TMovieStorageBase_reader& reader) {
  for (int i = 0; i < 10000 && !reader.getIsEOF(); ++i) {
    const Record r = next(reader);
    fuzz::require(!r.data.empty(), "a record before the end holds data");
    if (i % 2 == 1) {
      reader.unreadRecord();
      fuzz::require(next(reader) == r, "read, unread, read gives the same record");
    }
  }
  fuzz::require(next(reader).data.empty(), "past the end is an empty record");
  if (reader.getCountRecords() > 0) {
    reader.rewind();
    fuzz::require(reader.getIsBOF(), "rewind goes back to the first record");
    next(reader);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = scratchFile();
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  fuzz::raises([&] {
    TMovieStorageJpeg_reader reader(file);
    walk(reader);
  });
  fuzz::raises([&] {
    TMovieStorageWav_reader reader(file);
    walk(reader);
    reader.rewind();
    TMovieStorFrameLenAdapter adapter(&reader);
    for (int i = 0; i < 100000; ++i) {
      const std::vector<uint8_t> chunk = adapter.getNextChunk(2000, false);
      if (chunk.empty()) break;
      fuzz::require(chunk.size() == 2000, "a chunk has the size asked for");
    }
  });
  return 0;
}
