// The session stores' readers against what the writers leave: the round trip, the end of the
// store, stepping back and starting again, each damaged header or record refused where it lies
// (earlier records still read), the store that was never closed, a record write cut short by a
// file-size limit, and the adapter that cuts a sound store into chunks of one size.
#include "moviemaker/movie_storage_reader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/raised.h"
#include "common/temp_root.h"
#include "foundation/audio/audio_formats.h"
#include "media/movie_storage_writer.h"
#include "moviemaker/movie_stor_frame_len_adapter.h"

namespace {

namespace fs = std::filesystem;
using hubtest::testTempPath;
using Bytes = std::vector<uint8_t>;

// The iterators read the raw stream buffer, so no byte is skipped as whitespace; a file that
// cannot be opened gives an empty vector, not an error.
Bytes fileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before a reader opens it. Truncating lets the damage tests reuse one name even when the next
// case is shorter.
void saveBytes(const std::string& name, const Bytes& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Copies the value in the machine's own byte order. The type of the argument sets how many bytes
// change, so callers cast to pick the width, and memcpy serves odd offsets such as 7 or 19. The
// vector is not grown: offset + sizeof(T) must lie within it.
template <class T>
void putAt(Bytes& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

WAVEFORMATEX pcm8k() {
  WAVEFORMATEX f{};
  waveFormatExBuilder(1, 16, 8000, f);
  return f;
}

// Byte i is seed + 7 * i modulo 256, so pattern(3, 1) is 1, 8, 15. The run repeats only after 256
// bytes, and two seeds differ at every position, so a shifted or swapped record cannot compare
// equal.
Bytes pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t(seed + i * 7);
  return b;
}

// A closed frame store of `sizes` records, record i stamped 46000 + i / 10.
std::string writeSizedFrameStore(const std::vector<size_t>& sizes) {
  TMovieStorageJpeg_writer writer({320, 240, 10}, "robot", testTempPath("stores"));
  for (size_t i = 0; i < sizes.size(); ++i) {
    const Bytes data = pattern(sizes[i], uint8_t(i));
    writer.addRecord(data.data(), int32_t(data.size()), 46000 + double(i) / 10);
  }
  // Closing must come before the name is handed out: a frame store still open is refused by its
  // reader, as AFrameStoreNeverClosedIsRefused shows.
  writer.close();
  return writer.fileName();
}

// The sound counterpart of writeSizedFrameStore, with the same patterns and stamps. An empty list
// is allowed here, since a sound store without records can still be read; a frame store with none
// is refused.
std::string writeSoundStore(const std::vector<size_t>& sizes) {
  TMovieStorageWav_writer writer(pcm8k(), "robot", testTempPath("stores"));
  for (size_t i = 0; i < sizes.size(); ++i) {
    const Bytes data = pattern(sizes[i], uint8_t(i));
    writer.addRecord(data.data(), int32_t(data.size()), 46000 + double(i) / 10);
  }
  writer.close();
  return writer.fileName();
}

struct Record {
  // Starts at 0, so the -1 expected past the end has to come from the reader.
  int32_t number = 0;
  TDateTime timestamp = 0;
  Bytes data;
};

// Each call fills a new Record, so nothing is left over from an earlier read. An exception from
// the reader passes through, which lets callers wrap this in raisedMessage.
Record next(TMovieStorageBase_reader& reader) {
  Record r;
  reader.readNextRecord(r.number, r.timestamp, r.data);
  return r;
}

TEST(MovieStorageReader, ReadsBackWhatTheWriterWroteAndThenAnEmptyRecordAtTheEnd) {
  // The 5000-byte record is longer than the 256-byte cycle of the pattern, and the 1-byte one is
  // the smallest length the reader accepts.
  const std::vector<size_t> sizes = {100, 1, 5000};
  TMovieStorageJpeg_reader reader(writeSizedFrameStore(sizes));
  EXPECT_EQ(reader.getCountRecords(), 3);
  EXPECT_EQ(reader.header().width, 320);
  EXPECT_EQ(reader.header().height, 240);
  EXPECT_EQ(reader.header().framesPerSecond, 10);
  EXPECT_EQ(reader.header().firstRecordTime, 46000);
  // The last of three records has i = 2, hence 46000 + 2 / 10.
  EXPECT_EQ(reader.header().lastRecordTime, 46000.2);
  EXPECT_TRUE(reader.getIsBOF());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const Record r = next(reader);
    EXPECT_EQ(r.number, int32_t(i));
    EXPECT_EQ(r.timestamp, 46000 + double(i) / 10);
    EXPECT_EQ(r.data, pattern(sizes[i], uint8_t(i)));
  }
  // The end is reported as soon as the last record has been read, without a further read that
  // finds nothing.
  EXPECT_TRUE(reader.getIsEOF());
  // Reading past the end does not raise and can be repeated: each time the record is empty and the
  // reader stays at its end.
  for (int again = 0; again < 2; ++again) {
    const Record end = next(reader);
    EXPECT_EQ(end.number, -1);
    EXPECT_EQ(end.timestamp, 0);
    EXPECT_TRUE(end.data.empty());
    EXPECT_TRUE(reader.getIsEOF());
  }
}

TEST(MovieStorageReader, UnreadStepsBackOnceAndRewindStartsAgain) {
  TMovieStorageWav_reader reader(writeSoundStore({10, 20, 30}));
  EXPECT_EQ(raisedMessage([&] { reader.unreadRecord(); }),
            "(TMovieStorageBase_reader.unreadRecord) Can not unread a record.  Already at the "
            "beginning of the data file.");
  // Moves past record 0, so that the step back from record 1 cannot be confused with a return to
  // the beginning.
  next(reader);
  const Record second = next(reader);
  reader.unreadRecord();
  // Only one step back is kept. The refused call must not move the reader either, as the next read
  // still gives record 1.
  EXPECT_EQ(raisedMessage([&] { reader.unreadRecord(); }),
            "(TMovieStorageBase_reader.unreadRecord) Successive unread calls are not allowed..");
  const Record again = next(reader);
  EXPECT_EQ(again.number, 1);
  EXPECT_EQ(again.data, second.data);
  reader.unreadRecord();  // allowed again after a read
  EXPECT_EQ(next(reader).number, 1);

  reader.rewind();
  EXPECT_TRUE(reader.getIsBOF());
  EXPECT_EQ(next(reader).data, pattern(10, 0));
}

TEST(MovieStorageReader, AnEmptySoundStoreIsAtItsEndAtOnce) {
  TMovieStorageWav_reader reader(writeSoundStore({}));
  EXPECT_EQ(reader.getCountRecords(), 0);
  EXPECT_TRUE(reader.getIsEOF());
  EXPECT_TRUE(next(reader).data.empty());
  EXPECT_EQ(reader.waveFormat().nSamplesPerSec, 8000u);
}

TEST(MovieStorageReader, AFrameStoreNeverClosedIsRefused) {
  TMovieStorageJpeg_writer writer({320, 240, 10}, "robot", testTempPath("stores"));
  const Bytes data = pattern(50, 1);
  writer.addRecord(data.data(), 50, 46000);
  const std::string copy = testTempPath("left-open.jpx");
  // The copy is taken while the writer is still open, before close or the destructor can complete
  // the header. The record added above does not help: the header's frame count is what gets
  // refused.
  saveBytes(copy, fileBytes(writer.fileName()));  // what a process that ended leaves
  EXPECT_EQ(raisedMessage([&] { TMovieStorageJpeg_reader r(copy); }),
            "(TMovieStorageJpeg_writer.doHeader) The number of frames is less than or equal to 0.");
}

TEST(MovieStorageReader, ADamagedHeaderIsRefusedWhenTheReaderIsMade) {
  const std::string good = writeSizedFrameStore({10});
  const std::string sound = writeSoundStore({10});
  const std::string damaged = testTempPath("damaged");
  const struct {
    std::string source;
    size_t keep;  // bytes kept (0: all)
    // Position in the store's header, used only when keep is 0. In a frame store 7 is the frame
    // count, 19 the width, 23 the height and 27 the frames per second; in a sound store 21 is the
    // channel count.
    size_t offset;
    int32_t value;
    bool sound;
    std::string message;
  } cases[] = {
      {good, 30, 0, 0, false,
       "(TMovieStorageJpeg_writer.doHeader) Unable to read the file header."},
      {good, 0, 1, 0x78, false,
       "(TMovieStorageJpeg_writer.doHeader) The signature in the header does not match the "
       "expected value.  Is the file corrupt?"},
      {good, 0, 7, -1, false,
       "(TMovieStorageJpeg_writer.doHeader) The number of frames is less than or equal to 0."},
      {good, 0, 19, 0, false,
       "(TMovieStorageJpeg_writer.doHeader) The frame width is less than or equal to 0."},
      {good, 0, 23, -240, false,
       "(TMovieStorageJpeg_writer.doHeader) The frame height is less than or equal to 0."},
      {good, 0, 27, 0, false,
       "(TMovieStorageJpeg_writer.doHeader) The frames per second value is less than or equal to "
       "0."},
      {sound, 52, 0, 0, true, "(TMovieStorageWav_writer.doHeader) Unable to read the file header."},
      {sound, 0, 3, 0x78, true,
       "(TMovieStorageWav_writer.doHeader) The signature in the header does not match the "
       "expected value.  Is the file corrupt?"},
      {sound, 0, 21, 0, true,
       "(TMovieStorageWav_reader.doHeader) Number of channels is zero for filter named."},
  };
  for (const auto& c : cases) {
    // Read afresh for each case, so one case's damage does not carry into the next.
    Bytes bytes = fileBytes(c.source);
    // The offset decides how much is overwritten. Offsets 1 and 3 lie in the signatures, where one
    // changed byte is enough. The channel count at 21 is 16 bits wide, and a 4-byte write would
    // also spoil the sample rate that follows it. The remaining fields take all four bytes.
    if (c.keep)
      bytes.resize(c.keep);
    else if (c.offset == 1 || c.offset == 3)
      bytes[c.offset] = uint8_t(c.value);
    else if (c.offset == 21)
      putAt(bytes, c.offset, uint16_t(c.value));
    else
      putAt(bytes, c.offset, c.value);
    saveBytes(damaged, bytes);
    // Making the reader is enough to raise; no record is read.
    if (c.sound)
      EXPECT_EQ(raisedMessage([&] { TMovieStorageWav_reader r(damaged); }), c.message);
    else
      EXPECT_EQ(raisedMessage([&] { TMovieStorageJpeg_reader r(damaged); }), c.message);
  }
  EXPECT_EQ(raisedMessage([] { TMovieStorageJpeg_reader r(""); }),
            "(TMovieStorageBase_reader.Create) The file name is empty.");
  EXPECT_EQ(
      raisedMessage([&] { TMovieStorageWav_reader r(damaged + ".missing"); }),
      "(TMovieStorageBase_reader.Create) The input file does not exist: " + damaged + ".missing");
}

TEST(MovieStorageReader, ADamagedRecordStopsTheReadThereAfterTheEarlierOnes) {
  // Records of 10 bytes: record 2's header starts at 56 + 2 * 31.
  const std::string good = writeSizedFrameStore({10, 10, 10});
  // The frame header takes 56 bytes and each record 21 of header plus 10 of data, so record 2
  // starts at 56 + 62 = 118.
  const size_t third = 56 + 2 * 31;
  const std::string damaged = testTempPath("damaged.jpx");
  // Keeping third + 20 bytes cuts the 21-byte record header one short; third + 25 leaves the
  // header whole but only 4 of the 10 data bytes. The length lies 5 bytes into the record:
  // 0x7fffffff promises far more than the file holds and fails as missing data, while 0 and -3 are
  // both refused as an empty record.
  const struct {
    size_t keep;  // bytes kept (0: all)
    size_t offset;
    int32_t value;
    std::string message;
  } cases[] = {
      {third + 20, 0, 0,
       "(TMovieStorageBase_reader.readNextRecord) Unable to read the frame (record) header for "
       "record number: 2"},
      {third + 25, 0, 0,
       "(TMovieStorageBase_reader.readNextRecord) Unable to read the frame data for record "
       "number: 2"},
      {0, third + 5, 0x7fffffff,
       "(TMovieStorageBase_reader.readNextRecord) Unable to read the frame data for record "
       "number: 2"},
      {0, third, 0x21212121,
       "(TMovieStorageBase_reader.readNextRecord) The signature in the header for record "
       "number(2 does not match the expected value.  Is the record corrupt?"},
      {0, third + 5, 0,
       "(TMovieStorageBase_reader.readNextRecord) Empty record found for record number(2, zero "
       "length frame.  Is the record corrupt?"},
      {0, third + 5, -3,
       "(TMovieStorageBase_reader.readNextRecord) Empty record found for record number(2, zero "
       "length frame.  Is the record corrupt?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Bytes bytes = fileBytes(good);
    if (c.keep)
      bytes.resize(c.keep);
    else
      putAt(bytes, c.offset, c.value);
    saveBytes(damaged, bytes);
    // Opening succeeds in each case, because the file header is intact and damage further on is
    // found only when the read gets there.
    TMovieStorageJpeg_reader reader(damaged);
    EXPECT_EQ(next(reader).data, pattern(10, 0));
    EXPECT_EQ(next(reader).data, pattern(10, 1));
    EXPECT_EQ(raisedMessage([&] { next(reader); }), c.message);
  }
}

TEST(MovieStorageReader, ARecordWriteCutShortLeavesTheStoreEndingAfterTheLastWholeRecord) {
  constexpr size_t kRecord = 1000;
  // A sound store has a 53-byte header, so three whole records end at 53 + 3 * 1021 = 3116. The
  // limits below are then 3126, inside the fourth header, and 3537, after 400 bytes of the fourth
  // record's data.
  constexpr size_t kThreeRecords = 53 + 3 * (21 + kRecord);
  // A file-size limit inside the fourth record's header, then inside its data.
  const struct {
    rlim_t limit;
    std::string message;
  } cases[] = {
      {kThreeRecords + 10,
       "(TMovieStorageBase_writer.addRecord) Unable to write the frame (record) header for frame "
       "number: 3"},
      {kThreeRecords + 21 + 400,
       "(TMovieStorageBase_writer.addRecord) Unable to write the frame data for frame number: 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string folder = testTempPath("limited-" + std::to_string(c.limit));
    fs::create_directories(folder);
    const std::string nameFile = folder + ".name";
    // The limit and the ignored signal belong to the whole process, so the writing happens in a
    // child and the test process can go on writing files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // By default this signal ends a process that writes past its limit; once ignored, the write
      // fails with an error the writer can report.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {c.limit, c.limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
      int code = 0;
      try {
        TMovieStorageWav_writer writer(pcm8k(), "robot", folder);
        // The child's memory is not shared, so the store's name goes back through a file. The
        // temporary stream closes at once, which matters because _exit would not flush it.
        std::ofstream(nameFile) << writer.fileName();
        for (int i = 0; i < 5 && code == 0; ++i) {
          const Bytes data = pattern(kRecord, uint8_t(i));
          try {
            writer.addRecord(data.data(), int32_t(kRecord), 46000 + i);
          } catch (const Exception& e) {
            // Exit code 1 means the fourth record failed with the expected text; 11 is a failure
            // at another record or with another text. Either value ends the loop, and 0 remains if
            // no write failed.
            code = i == 3 && e.Message == c.message ? 1 : 11;
          }
        }
        // Closed after the failed write too, since the parent expects a finished store with three
        // records in its header.
        writer.close();
      } catch (...) {
        // Replaces an earlier 1, so a close that raises after the expected failure does not pass.
        code = 12;
      }
      // Leaves without running the exit handlers and test teardown the child inherited from the
      // parent.
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 1) << "the fourth record's write should fail so";

    std::string name;
    {
      std::ifstream in(nameFile);
      std::getline(in, name);
    }
    // Checks that the part of the fourth record already written was cut off again; 10 or 421 extra
    // bytes would remain otherwise.
    EXPECT_EQ(fs::file_size(name), kThreeRecords);
    TMovieStorageWav_reader reader(name);
    EXPECT_EQ(reader.getCountRecords(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(next(reader).data, pattern(kRecord, uint8_t(i)));
    EXPECT_TRUE(reader.getIsEOF());
    EXPECT_EQ(reader.header().firstRecordTime, 46000);
    EXPECT_EQ(reader.header().lastRecordTime, 46002);  // the record taken back left no trace
  }
}

TEST(MovieStorFrameLenAdapter, CutsTheStoreIntoChunksAndPadsTheLast) {
  const std::string store = writeSoundStore({1600, 1600, 1300});  // 4500 bytes
  TMovieStorageWav_reader reader(store);
  TMovieStorFrameLenAdapter adapter(&reader);
  Bytes all;
  for (size_t i : {0, 1, 2}) {
    const Bytes p = pattern(i == 2 ? 1300 : 1600, uint8_t(i));
    all.insert(all.end(), p.begin(), p.end());
  }
  // The chunks cross record borders: the first is record 0 and 400 bytes of record 1, the second
  // the other 1200 and 800 of record 2, the third the last 500 bytes followed by 1500 zeros.
  const Bytes first = adapter.getNextChunk(2000, false);
  const Bytes second = adapter.getNextChunk(2000, false);
  const Bytes third = adapter.getNextChunk(2000, false);
  EXPECT_EQ(first, Bytes(all.begin(), all.begin() + 2000));
  EXPECT_EQ(second, Bytes(all.begin() + 2000, all.begin() + 4000));
  ASSERT_EQ(third.size(), 2000u);
  EXPECT_EQ(Bytes(third.begin(), third.begin() + 500), Bytes(all.begin() + 4000, all.end()));
  EXPECT_EQ(Bytes(third.begin() + 500, third.end()), Bytes(1500, 0));
  // Padding applies only to a chunk that holds some data; with nothing left the result is empty,
  // not 2000 zeros.
  EXPECT_TRUE(adapter.getNextChunk(2000, false).empty());

  // The adapter has handed out all it took from the reader, so rewinding the reader is enough to
  // start over. After 4000 bytes 500 are left, and with the flag set a request for 2000 raises
  // where it was padded before.
  reader.rewind();
  adapter.getNextChunk(4000, true);
  EXPECT_EQ(raisedMessage([&] { adapter.getNextChunk(2000, true); }),
            "(TMovieStorFrameLenAdapter.getNextChunk) The source stream does not have enough "
            "bytes to satisfy the request and error reporting was requested.");
  for (int32_t count : {0, -1})
    EXPECT_EQ(raisedMessage([&] { adapter.getNextChunk(count, false); }),
              "(TMovieStorFrameLenAdapter.getNextChunk) The number of bytes requested is less "
              "than or equal to 0.");
  EXPECT_EQ(raisedMessage([] { TMovieStorFrameLenAdapter a(nullptr); }),
            "(TMovieStorFrameLenAdapter.Create) The source stream is unassigned.");
}

}  // namespace
