// The pieces the movie pipeline joins: the sound store read as a record source (the end is
// false, not a record), the first picture's bitmap header with the read position kept, the
// video adjustment's brightening, a picture repeated over frames decoded once, and the
// compressed sound file's write refused or failing loudly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/temp_root.h"
#include "media/avi_results.h"
#include "media/movie_storage_writer.h"
#include "moviemaker/avi_writer_with_compression.h"
#include "moviemaker/gsm_wav_file.h"
#include "moviemaker/jpeg_frame_to_avi.h"
#include "moviemaker/movie_storage_reader.h"
#include "moviemaker/support/memory_sound_store.h"
#include "moviemaker/support/movie_files.h"
#include "moviemaker/sound_store_record_source.h"
#include "plat/files.h"
#include "rtl/exception.h"

namespace {

using hubtest::testTempPath;
using Bytes = std::vector<uint8_t>;

// A camera-sized test picture as JPEG bytes (ffmpeg's, 4:2:0).
Bytes testJpeg(const std::string& size) {
  // The size is part of the file name, so pictures of different sizes do not overwrite each other.
  const std::string name = testTempPath("picture-" + size + ".jpg");
  const movietest::CommandResult r = movietest::runCommand(
      "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size + " -frames:v 1 " + movietest::quoted(name));
  // A function that returns a value cannot use ASSERT, so a failed ffmpeg run is recorded here
  // with its output and the helper carries on.
  EXPECT_EQ(r.status, 0) << r.output;
  std::string bytes;
  plat::readWholeFile(name, bytes);
  return Bytes(bytes.begin(), bytes.end());
}

std::string writeFrameStore(const std::vector<Bytes>& pictures) {
  TMovieStorageJpeg_writer writer({330, 240, 10}, "camera", testTempPath("stores"));
  for (size_t i = 0; i < pictures.size(); ++i)
    writer.addRecord(pictures[i].data(), int32_t(pictures[i].size()), 46000 + double(i) / 10);
  writer.close();
  return writer.fileName();
}

// Gives a fixed text when nothing is raised, so a missing raise fails the comparison readably. An
// exception of a type other than Exception passes through.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "<no raise>";
}

// The second record is stamped earlier than the first, so the first and last record times must
// follow the order of writing, not the smallest and largest stamp.
TEST(SoundStoreRecordSource, ReadsTheRecordsThenFalseAtTheEndAsTheMergeTakesThem) {
  TMovieStorageWav_writer writer(hubtest::monoPcm(), "robot", testTempPath("stores"));
  const Bytes a(1600, 1), b(800, 2);
  writer.addRecord(a.data(), int32_t(a.size()), 46000.5);
  writer.addRecord(b.data(), int32_t(b.size()), 46000.25);
  writer.close();
  TSoundStoreRecordSource source(writer.fileName());
  EXPECT_EQ(source.firstRecordTime(), 46000.5);
  EXPECT_EQ(source.lastRecordTime(), 46000.25);
  EXPECT_EQ(source.waveFormat().nSamplesPerSec, 8000u);
  // The second pass rewinds a source that has already run past its end, which must start again at
  // record 0.
  for (int pass = 0; pass < 2; ++pass) {
    source.rewind();
    TSoundRecord r;
    ASSERT_TRUE(source.readNextRecord(r));
    EXPECT_EQ(r.recordNumber, 0);
    EXPECT_EQ(r.data, a);
    ASSERT_TRUE(source.readNextRecord(r));
    EXPECT_EQ(r.timestamp, 46000.25);
    EXPECT_EQ(r.data, b);
    // Stale bytes are put in, so the checks below prove that the end of the store clears the
    // record instead of leaving old sound in it.
    r.data = Bytes(3, 3);
    EXPECT_FALSE(source.readNextRecord(r));
    EXPECT_EQ(r.recordNumber, -1);
    EXPECT_TRUE(r.data.empty());
    EXPECT_FALSE(source.readNextRecord(r));
  }
}

TEST(MovieStorageJpegReader, TheFirstPicturesHeaderLeavesTheReadWhereItWas) {
  const Bytes picture = testJpeg("330x240");
  // The middle record is five bytes that are no picture; it only marks which record the next read
  // returns.
  TMovieStorageJpeg_reader reader(writeFrameStore({picture, Bytes(5, 9), picture}));
  int32_t number = 0;
  TDateTime t = 0;
  Bytes data;
  // Moves the read on to record 1, so a header call that rewound the store would make the next
  // read return record 0.
  reader.readNextRecord(number, t, data);
  const BITMAPINFOHEADER h = reader.getResult_firstrecord_();
  EXPECT_EQ(h.biSize, 40u);
  // 330 is rounded up to 21 blocks of 16, which is 336; 240 is already 15 blocks and stays.
  EXPECT_EQ(h.biWidth, 336);  // whole MCUs of 16
  // A negative height means that the rows run from the top down.
  EXPECT_EQ(h.biHeight, -240);
  EXPECT_EQ(h.biBitCount, 32);
  EXPECT_EQ(h.biSizeImage, 336u * 240 * 4);
  reader.readNextRecord(number, t, data);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(data, Bytes(5, 9));
  // An unread just before it still steps back over that record.
  reader.unreadRecord();
  reader.getResult_firstrecord_();
  reader.readNextRecord(number, t, data);
  EXPECT_EQ(number, 1);
}

TEST(MovieStorageJpegReader, AFirstPictureThatDoesNotDecodeGivesAnAllZeroHeader) {
  // A JPEG starts with FF D8, so a run of FF bytes cannot be decoded. The reader answers with a
  // zeroed header and does not raise.
  TMovieStorageJpeg_reader reader(writeFrameStore({Bytes(100, 0xFF)}));
  const BITMAPINFOHEADER h = reader.getResult_firstrecord_();
  const BITMAPINFOHEADER zero{};
  EXPECT_EQ(std::memcmp(&h, &zero, sizeof h), 0);
}

// Each colour byte is shifted left, then added to, then capped at 255: 60 with shift 2 and add 10
// gives 240 + 10 = 250, while 62 gives 258 and so 255. With shift 31 the value 1 reaches the sign
// bit of a 32-bit integer and must still come out as 255, not as a negative number cut to 0.
TEST(BrightenBitmap, ShiftsAddsAndClampsEachColourByte) {
  struct Case {
    int32_t shift, add;
    uint8_t in, out;
  };
  const std::vector<Case> table{{0, 0, 77, 77},   {1, 0, 100, 200}, {1, 0, 128, 255},
                                {2, 10, 60, 250}, {2, 10, 62, 255}, {0, 255, 1, 255},
                                {33, 0, 100, 200} /* shift mod 32 */, {31, 0, 1, 255}};
  for (const Case& c : table) {
    // The fourth byte is not a colour: it starts at 99 and must end as 0, whatever the shift and
    // add.
    uint8_t pixel[4] = {c.in, c.in, c.in, 99};
    brightenBitmap(pixel, 1, c.shift, c.add);
    EXPECT_EQ(pixel[0], c.out) << c.shift << " " << c.add << " " << int(c.in);
    EXPECT_EQ(pixel[1], c.out);
    EXPECT_EQ(pixel[2], c.out);
    EXPECT_EQ(pixel[3], 0);
  }
}

TEST(JpegFrameToAvi, APictureRepeatedOverFramesIsDecodedOnceAndABadOneIsAResult) {
  const Bytes picture = testJpeg("320x240");
  TAviWriterWithCompression writer(testTempPath("repeat.avi"), hubtest::monoPcm(), 0);
  TMovieStorageVideoAdjustments adjustments;
  adjustments.adjustmentOn = true;
  adjustments.contrast = 1;
  adjustments.brightnessBoost = 20;
  TJpegFrameToAvi frames(adjustments, writer, 1000, 15);
  // The same picture number comes three times, so the later two frames reuse the decoded picture.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frames.addJpegFrame(1, picture), AVIERR_OK);
  EXPECT_EQ(frames.addJpegFrame(2, Bytes(50, 0xFF)), AVIERR_INTERNAL);
  EXPECT_EQ(frames.addJpegFrame(3, picture), AVIERR_OK);
  // Pictures 1 and 3 count once each; the one that failed is not counted, and its failure did not
  // stop the next frame.
  EXPECT_EQ(frames.decodedPictures(), 2);
  adjustments.brightnessBoost = 256;
  // The constructor stands outside messageOf, so the range of the boost is checked when a frame is
  // added, not here.
  TJpegFrameToAvi outOfRange(adjustments, writer, 1000, 15);
  EXPECT_EQ(messageOf([&] { outOfRange.addJpegFrame(1, picture); }),
            "(addJpegFrame) The brightness boost is outside 0 to 255: 256");
}

TEST(GsmWavFile, AWriteThatCannotBeDoneRaisesWithItsReason) {
  const std::vector<uint8_t> pcm = hubtest::samplesToBytes(movietest::tone(8000));
  EXPECT_EQ(messageOf([&] {
              writeGsmWavFile(testTempPath("no/such/folder/x.wav"), hubtest::monoPcm(), pcm.data(),
                              pcm.size());
            }),
            "(TfrmMain_moviemaker_.cmdTestClick) BeginRewrite() failed: " +
                aviResultToString(AVIERR_FILEWRITE));
  // A file that cannot grow past 1000 bytes (SIGXFSZ ignored, as a full disk): the header is
  // written, the samples are not all written. In a child, whose limit ends with it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ would kill the child at the limit; ignored, it lets the write fail with
    // an error that the code can report.
    signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered too, and an ordinary process cannot raise it again, which is why
    // this runs in a child.
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string m = messageOf([&] {
      writeGsmWavFile(testTempPath("short.wav"), hubtest::monoPcm(), pcm.data(), pcm.size());
    });
    // _exit skips the exit handlers and the flushing of buffers copied from the parent, so the
    // child prints no second test report. Its exit code alone carries the result: 0 if the message
    // starts with the expected text.
    _exit(m.rfind("(TfrmMain_moviemaker_.makeMovie) Unable to write the compressed audio file: ",
                  0) == 0
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code is meaningful only if the child ended normally, so that is tested first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_LE(plat::getFileSize64(testTempPath("short.wav")), 1000);
  EXPECT_EQ(messageOf([&] {
              writeGsmWavFile(testTempPath("16k.wav"), hubtest::monoPcm(16000), pcm.data(),
                              pcm.size());
            }).rfind("(TfrmMain_moviemaker_.makeMovie) Unable to write the compressed audio file: "
                     "the merged sound is not 16-bit mono PCM at 8000 samples a second: ", 0),
            0u);
  const std::string good = testTempPath("good.wav");
  writeGsmWavFile(good, hubtest::monoPcm(), pcm.data(), pcm.size());
  // The floor is 1462 bytes, above the child's limit of 1000, so it was the limit that cut the
  // earlier file short.
  EXPECT_GT(plat::getFileSize64(good), 1625 * 9 / 10);
}

}  // namespace
