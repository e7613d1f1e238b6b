#include "transport/shared_memory_with_mutex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/build_folder.h"
#include "common/debug_capture.h"
#include "common/other_user.h"
#include "common/raised.h"
#include "common/real_time.h"
#include "common/shared_object_files.h"
#include "common/virtual_time.h"
#include "foundation/text/vocabulary.h"
#include "plat/process.h"
#include "plat/shared_event.h"
#include "plat/shared_memory.h"
#include "plat/shared_mutex.h"
#include "common/pumps.h"
#include "plat/sync.h"
#include "support/camera_reader_process.h"
#include "transport/frame_buffer_records.h"

namespace {

const std::string kName = "cam_test";

IPtr<ISharedMemoryWithMutex> makeBuffer(int64_t capacity = 4096, const std::string& name = kName) {
  return IPtr<ISharedMemoryWithMutex>(new TSharedMemoryWithMutex(capacity, name));
}

// A whole JPEG of n bytes (SOI, filler, EOI).
std::string jpeg(size_t n, char fill) {
  std::string s(n, fill);
  s[0] = char(0xFF);
  s[1] = char(0xD8);
  s[n - 2] = char(0xFF);
  s[n - 1] = char(0xD9);
  return s;
}

// The writer's protocol: lock, save, unlock.
void writePicture(ISharedMemoryWithMutex& w, const std::string& picture, bool adjust = false,
                  int32_t contrast = 0, int32_t boost = 0) {
  ASSERT_TRUE(w.lock(5000));
  w.saveBuffer_jpeg(picture.data(), int64_t(picture.size()), adjust, contrast, boost);
  w.unlock();
}

template <class T>
T fieldAt(const void* base, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const char*>(base) + offset, sizeof v);
  return v;
}

// ---- In one process ----

TEST(SharedMemoryWithMutex, CreationRefusals) {
  const struct {
    int64_t capacity;
    std::string name;
    std::string error;
  } cases[] = {
      {0, "cam",
       "(TSharedMemoryWithMutex.Create) Initial size can not be less than or equal to 0."},
      {-1, "cam",
       "(TSharedMemoryWithMutex.Create) Initial size can not be less than or equal to 0."},
      {100, "   ", "(TSharedMemoryWithMutex.Create) The mutex name can not be empty."},
      {100, "", "(TSharedMemoryWithMutex.Create) The mutex name can not be empty."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(raisedMessage([&] { makeBuffer(c.capacity, c.name); }), c.error) << c.name;
}

// An object of the frame buffer that another user holds under our name (made owner-only, or
// open to all) is reported as taken, and nothing is published into any of them.
TEST(SharedMemoryWithMutex, AnObjectOfAnotherUserIsReportedAsTakenAndNotPublished) {
  if (!hubtest::OtherUserChild::available()) GTEST_SKIP() << hubtest::kOtherUserSkip;
  const std::string n = "cam_taken";
  const struct {
    char kind;
    std::string name;
    mode_t mode;
  } cases[] = {
      {'m', n, 0600},
      {'e', sharedMemoryEventName(n), 0666},
      {'s', sharedMemoryDataSectionName(n), 0600},
      {'s', sharedMemoryHeaderSectionName(n), 0666},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = hubtest::sharedObjectFile(c.kind, c.name);
    ASSERT_FALSE(path.empty());
    auto other = hubtest::OtherUserChild::holdFile(path, c.mode, 4096);
    ASSERT_TRUE(other.ready());
    EXPECT_EQ(raisedMessage([&] { makeBuffer(4096, n); }),
              "(TSharedMemoryWithMutex.Create) The name " + c.name + " is taken by another user.");
    std::string bytes(4096, 'x');
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    // Not written: nothing published into it, no event set in it.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\0'), 4096);
  }
}

// The names and the header layout are the contract with readers outside the system.
TEST(SharedMemoryWithMutex, PublishesUnderTheDesignedNamesAndLayout) {
  auto w = makeBuffer(4096, "  cam_test ");
  EXPECT_EQ(w->getMutexName(), "cam_test");
  const std::string picture = jpeg(10, 'x');
  ASSERT_TRUE(w->lock(0));
  EXPECT_TRUE(w->saveBuffer_jpeg(picture.data(), 10, true, -3, 70000));
  w->unlock();

  plat::SharedMemory header("cam_test_datasize_dat");
  plat::SharedMemory data("cam_test_databuffer_dat");
  plat::SharedEvent event("cam_test_event", true, false);
  plat::SharedMutex mutex("cam_test");
  ASSERT_TRUE(header.valid() && data.valid());
  EXPECT_TRUE(event.alreadyExisted());
  EXPECT_TRUE(mutex.alreadyExisted());
  EXPECT_EQ(header.size(), 533u);
  EXPECT_EQ(data.size(), 4096u);
  EXPECT_EQ(fieldAt<int64_t>(header.data(), 0), 4096);
  EXPECT_EQ(fieldAt<int64_t>(header.data(), 8), 10);
  EXPECT_EQ(fieldAt<int64_t>(header.data(), 16), 1);
  EXPECT_EQ(fieldAt<uint8_t>(header.data(), 24), 1);
  EXPECT_EQ(fieldAt<int32_t>(header.data(), 25), -3);
  EXPECT_EQ(fieldAt<int32_t>(header.data(), 29), 70000);
  for (size_t i = 33; i < 533; ++i) ASSERT_EQ(static_cast<const char*>(header.data())[i], 0);
  EXPECT_EQ(std::memcmp(data.data(), picture.data(), 10), 0);
  EXPECT_TRUE(event.isSet());
}

TEST(SharedMemoryWithMutex, SaveThenLoadAndTheEvent) {
  auto w = makeBuffer();
  EXPECT_EQ(w->waitForData(0), wrTimeout);
  const char bytes[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_TRUE(w->saveBuffer(bytes, 10));
  EXPECT_EQ(w->getDataSize(), 10);
  EXPECT_EQ(w->getWriteCount(), 1);
  EXPECT_EQ(w->getCapacity(), 4096);
  EXPECT_EQ(w->waitForData(0), wrSignaled);

  char small[9];
  EXPECT_EQ(raisedMessage([&] { w->loadBuffer(small, 9, true); }),
            "(TSharedMemoryWithMutex.loadBuffer) The destination buffer is not big enough to "
            "receive the incoming byes.");
  EXPECT_EQ(w->waitForData(0), wrSignaled);  // a refused load leaves the event alone

  char out[10] = {};
  w->loadBuffer(out, 10, false);
  EXPECT_EQ(std::memcmp(out, bytes, 10), 0);
  EXPECT_EQ(w->waitForData(0), wrSignaled);
  std::string stream = "old content";
  w->loadStream(&stream, true);
  EXPECT_EQ(stream, std::string(bytes, 10));
  EXPECT_EQ(w->waitForData(0), wrTimeout);

  const std::string more = "a longer picture";
  EXPECT_TRUE(w->saveStream(&more));
  EXPECT_EQ(w->getWriteCount(), 2);
  EXPECT_EQ(w->getDataSize(), int64_t(more.size()));
  w->loadStream(&stream, true);
  EXPECT_EQ(stream, more);

  EXPECT_TRUE(w->signal());
  EXPECT_EQ(w->waitForever(), wrSignaled);
}

TEST(SharedMemoryWithMutex, MissingBuffersAndStreams) {
  auto* object = new TSharedMemoryWithMutex(4096, kName);
  IPtr<ISharedMemoryWithMutex> w(object);
  char b[4];
  const struct {
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[&] { w->saveBuffer(nullptr, 4); },
       "(TSharedMemoryWithMutex.doSaveBuffer) The source buffer pointer is unassigned."},
      {[&] { w->saveBuffer_jpeg(nullptr, 4, true, 1, 1); },
       "(TSharedMemoryWithMutex.saveBuffer_jpeg) The source buffer pointer is unassigned."},
      {[&] { w->saveStream(nullptr); },
       "(TSharedMemoryWithMutex.saveStream) The source stream is unassigned."},
      {[&] { w->loadStream(nullptr, true); },
       "(TSharedMemoryWithMutex.loadStream) The destination stream is unassigned."},
      {[&] { w->loadBuffer(nullptr, 4, true); },
       "(TSharedMemoryWithMutex.loadBuffer) The destination buffer pointer is unassigned."},
      {[&] { w->saveBuffer(b, -1); },
       "(TSharedMemoryWithMutex.doSaveBuffer) The length is negative: -1"},
      {[&] { object->reInitialize(0); },
       "(TSharedMemoryWithMutex.reInitialize) The new size is less than or equal to 0."},
  };
  for (const auto& c : cases) EXPECT_EQ(raisedMessage(c.call), c.error);
  EXPECT_EQ(w->getWriteCount(), 0);  // nothing was saved
}

// The adjustment values stay in the object and go out again with later saves of any kind.
TEST(SharedMemoryWithMutex, AdjustmentsOutliveTheirSave) {
  auto w = makeBuffer();
  const std::string p = jpeg(20, 'a');
  w->saveBuffer_jpeg(p.data(), 20, true, 5, -6);
  w->saveBuffer(p.data(), 20);
  TSharedMemoryHeaderRec h;
  w->getHeader(h);
  // The header is packed: its fields are copied out, never bound to a reference.
  EXPECT_EQ(int{h.adjust}, 1);
  EXPECT_EQ(int32_t{h.contrast}, 5);
  EXPECT_EQ(int32_t{h.brightnessBoost}, -6);
  EXPECT_EQ(int64_t{h.writeCount}, 2);
  plat::SharedMemory header("cam_test_datasize_dat");
  EXPECT_EQ(fieldAt<int32_t>(header.data(), 29), -6);
}

// Every new object under a name publishes a fresh header: dataLength and writeCount start again.
TEST(SharedMemoryWithMutex, ANewWriterResetsTheHeader) {
  auto first = makeBuffer();
  const std::string p = jpeg(30, 'b');
  first->saveBuffer(p.data(), 30);
  first->saveBuffer(p.data(), 30);
  EXPECT_EQ(first->getWriteCount(), 2);

  auto second = makeBuffer(2048);
  EXPECT_EQ(first->getWriteCount(), 0);
  EXPECT_EQ(first->getDataSize(), 0);
  EXPECT_EQ(first->getCapacity(), 2048);
  second->saveBuffer(p.data(), 30);
  EXPECT_EQ(first->getWriteCount(), 1);
  std::string seen;
  first->loadStream(&seen, true);  // the same sections
  EXPECT_EQ(seen, p);
}

// A picture larger than the capacity grows the section in place; a holder with the smaller view
// maps it again before it reads beyond that view.
TEST(SharedMemoryWithMutex, GrowsForALargerPictureAndReadersFollow) {
  auto reader = makeBuffer(16);
  auto* writerObject = new TSharedMemoryWithMutex(16, kName);
  IPtr<ISharedMemoryWithMutex> writer(writerObject);
  const std::string big = jpeg(100000, 'c');
  writePicture(*writer, big);
  EXPECT_EQ(writer->getCapacity(), 100000);
  EXPECT_EQ(reader->getDataSize(), 100000);
  std::string seen;
  ASSERT_TRUE(reader->lock(0));
  reader->loadStream(&seen, true);
  reader->unlock();
  EXPECT_EQ(seen, big);

  // The reader saves more than its view holds but less than the capacity another grew to.
  const std::string bigger = jpeg(150000, 'd');
  writerObject->reInitialize(200000);
  EXPECT_EQ(reader->getCapacity(), 200000);
  writePicture(*reader, bigger);
  std::vector<char> out(150000);
  writer->loadBuffer(out.data(), int64_t(out.size()), true);
  EXPECT_EQ(std::string(out.data(), out.size()), bigger);
}

// The header comes from another process: a data length the section cannot hold is refused.
TEST(SharedMemoryWithMutex, RefusesADataLengthBeyondTheSection) {
  auto w = makeBuffer(64);
  plat::SharedMemory header("cam_test_datasize_dat");
  for (int64_t bad : {int64_t(-5), int64_t(1) << 40}) {
    std::memcpy(static_cast<char*>(header.data()) + 8, &bad, sizeof bad);
    std::string s;
    EXPECT_EQ(raisedMessage([&] { w->loadStream(&s, true); }),
              "(TSharedMemoryWithMutex.loadStream) The data length in the shared header is out of "
              "range: " +
                  std::to_string(bad));
    std::vector<char> b(64);
    EXPECT_EQ(raisedMessage([&] { w->loadBuffer(b.data(), int64_t(1) << 41, true); }),
              "(TSharedMemoryWithMutex.loadBuffer) The data length in the shared header is out of "
              "range: " +
                  std::to_string(bad));
  }
}

TEST(SharedMemoryWithMutex, UnlockWithoutLockDoesNothing) {
  auto w = makeBuffer();
  w->unlock();
  ASSERT_TRUE(w->lock(0));
  w->unlock();
  w->unlock();  // once only
  bool otherGotIt = false;
  std::thread t([&] {
    otherGotIt = w->lock(0);
    w->unlock();
  });
  t.join();
  EXPECT_TRUE(otherGotIt);
}

TEST(SharedMemoryWithMutex, DestroyingReleasesAsOftenAsLocked) {
  auto other = makeBuffer();
  auto w = makeBuffer();
  ASSERT_TRUE(w->lock(0));
  ASSERT_TRUE(w->lock(0));
  auto tryOther = [&] {
    bool got = false;
    std::thread t([&] {
      got = other->lock(0);
      if (got) other->unlock();
    });
    t.join();
    return got;
  };
  EXPECT_FALSE(tryOther());
  other->saveBuffer("x", 1);
  EXPECT_EQ(other->waitForData(0), wrSignaled);
  other->loadBuffer(std::vector<char>(1).data(), 1, true);
  w.reset();
  EXPECT_TRUE(tryOther());
  EXPECT_EQ(other->waitForData(0), wrSignaled);  // the going object woke the readers
}

// A lock held elsewhere: lock answers false after its time-out on plat's clock.
TEST(SharedMemoryWithMutex, LockTimesOutOnTheClock) {
  hubtest::VirtualTime vt;
  auto w = makeBuffer();
  HANDLE held = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE letGo = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    auto mine = makeBuffer();
    if (!mine->lock(0)) return;
    SetEvent(held);
    WaitForSingleObject(letGo, INFINITE);
    mine->unlock();
  });
  // The holder is a thread of its own: its progress is watched in real time.
  const bool isHeld =
      hubtest::eventually([&] { return WaitForSingleObject(held, 0) == WAIT_OBJECT_0; }, 10000);
  if (isHeld) {
    const plat::Ticks before = vt->ticks();
    EXPECT_FALSE(w->lock(1500));
    EXPECT_EQ(vt->ticks() - before, 1500u);
  }
  SetEvent(letGo);
  holder.join();
  EXPECT_TRUE(isHeld);
  EXPECT_TRUE(w->lock(0));
  w->unlock();
  CloseHandle(held);
  CloseHandle(letGo);
}

// A holder that ended with the mutex: the next lock reports it (also to the debug output) and
// does not keep the mutex, so the buffer stays usable for every side.
TEST(SharedMemoryWithMutex, AnAbandonedMutexIsReportedAndLetGo) {
  hubtest::DebugCapture debug;
  auto w = makeBuffer();
  std::thread([&] { w->lock(0); }).join();
  const std::string abandoned =
      "(TSharedMemoryWithMutex.waitForMutex) The mutex was abandoned while trying to acquire "
      "ownership";
  EXPECT_EQ(raisedMessage([&] { w->lock(100); }), abandoned);
  EXPECT_EQ(debug.lines(), std::vector<std::string>{abandoned});
  bool otherGotIt = false;
  std::thread([&] {
    otherGotIt = w->lock(0);
    if (otherGotIt) w->unlock();
  }).join();
  EXPECT_TRUE(otherGotIt);
}

// A reader made before any writer: it makes the objects, finds no picture and times out on the
// clock, and sees the writer's first picture.
TEST(SharedMemoryWithMutex, AReaderBeforeAnyWriterWaitsForThePicture) {
  hubtest::VirtualTime vt;
  auto reader = makeBuffer(1000);
  const plat::Ticks before = vt->ticks();
  EXPECT_EQ(reader->waitForData(2000), wrTimeout);
  EXPECT_EQ(vt->ticks() - before, 2000u);
  EXPECT_EQ(reader->getDataSize(), 0);

  auto writer = makeBuffer(1000);
  writePicture(*writer, jpeg(50, 'e'));
  EXPECT_EQ(reader->waitForData(2000), wrSignaled);
  std::string seen;
  reader->loadStream(&seen, true);
  EXPECT_EQ(seen, jpeg(50, 'e'));
}

TEST(SharedMemoryWithMutex, OneGlobalInstanceFromTwoThreads) {
  ISharedMemoryWithMutex* fromThread = nullptr;
  std::thread t([&] { fromThread = getGlobalSharedMemoryWithMutex().get(); });
  ISharedMemoryWithMutex* here = getGlobalSharedMemoryWithMutex().get();
  t.join();
  EXPECT_EQ(here, fromThread);
  EXPECT_EQ(here->getMutexName(), "kinetrove_ipcam");
  TSharedMemoryHeaderRec h;
  here->getHeader(h);
  EXPECT_EQ(int64_t{h.capacity}, 1000000);  // copied out of the packed header
  EXPECT_EQ(here->getName(), "TSharedMemoryWithMutex.Create");
  EXPECT_TRUE(Supports<IPostMessageUserData>(here));
}

// ---- What a program's end leaves ----

// The frame buffer's writer in another process (transport_frame_buffer_child), on a desktop of
// the test's own: no other program of this user meets its objects.
class FrameBufferEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* before = std::getenv("PLAT_DESKTOP");
    if (before) before_ = before;
    hadDesktop_ = before != nullptr;
    ::setenv("PLAT_DESKTOP", ("/frame-buffer-end-test/" + std::to_string(::getpid())).c_str(), 1);
    const std::string name = SHARED_FRAME_BUFFER_NAME;
    files_ = {hubtest::sharedObjectFile('m', name),
              hubtest::sharedObjectFile('e', sharedMemoryEventName(name)),
              hubtest::sharedObjectFile('s', sharedMemoryDataSectionName(name)),
              hubtest::sharedObjectFile('s', sharedMemoryHeaderSectionName(name))};
    for (const std::string& f : files_) ASSERT_FALSE(f.empty());
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
    if (hadDesktop_)
      ::setenv("PLAT_DESKTOP", before_.c_str(), 1);
    else
      ::unsetenv("PLAT_DESKTOP");
  }
  // Runs the child to its end; its exit code (-1: it did not end).
  int runChild(const std::string& how) {
    plat::ProcessStartInfo info;
    info.applicationPath = hubtest::buildFile("transport_frame_buffer_child");
    info.commandLine = "frame_buffer_child " + how;
    info.redirectOutput = true;
    auto process = plat::Process::start(info);
    std::string output;
    bool exited = false;
    DWORD code = 0;
    process->onOutput([&](const std::string& chunk) { output += chunk; });
    process->onExit([&](DWORD c) {
      exited = true;
      code = c;
    });
    if (!hubtest::pumpMessagesUntil([&] { return exited; }, 30000)) {
      process->terminate(99);
      return -1;
    }
    EXPECT_EQ(output, "saved\n");
    return int(code);
  }
  // The objects' files that are there now.
  std::vector<std::string> left() const {
    std::vector<std::string> out;
    for (const std::string& f : files_)
      if (::access(f.c_str(), F_OK) == 0) out.push_back(f);
    return out;
  }

  std::vector<std::string> files_;
  std::string before_;
  bool hadDesktop_ = false;
};

TEST_F(FrameBufferEnd, AProgramsNormalEndRemovesItsFourObjects) {
  ASSERT_EQ(runChild("end"), 0);
  EXPECT_EQ(left(), std::vector<std::string>{});
}

TEST_F(FrameBufferEnd, AStartReplacesWhatADeadProgramLeftAndItsEndRemovesIt) {
  ASSERT_EQ(runChild("die"), 0);
  EXPECT_EQ(left(), files_);  // held by no one, they stay until a start under the names
  ASSERT_EQ(runChild("end"), 0);
  EXPECT_EQ(left(), std::vector<std::string>{});
}

TEST_F(FrameBufferEnd, AnotherHolderKeepsTheObjectsUntilItLetsGo) {
  // This process holds the mutex and the sections as a reader would: the child's end leaves
  // them, and this one's release removes them.
  auto reader = makeBuffer(1000000, SHARED_FRAME_BUFFER_NAME);
  ASSERT_EQ(runChild("end"), 0);
  EXPECT_EQ(left(), files_);
  reader = nullptr;
  EXPECT_EQ(left(), std::vector<std::string>{});
}

// ---- With the camera-reader stand-in in another process ----

using CameraReader = cameratest::CameraReaderProcess;
using cameratest::pictureLine;

// The reader sees every header and every picture whole when it keeps up; a picture cut short is
// reported as such.
TEST(SharedMemoryWithMutexReader, ReadsEveryHeaderAndWholePictures) {
  auto w = makeBuffer(100000);
  CameraReader reader(kName + " --until=5");
  ASSERT_TRUE(reader.waitForLine("opened cam_test capacity=100000"));
  std::vector<std::string> expected = {"opened cam_test capacity=100000"};
  for (int i = 1; i <= 4; ++i) {
    const size_t n = size_t(1000 * i + 7);
    writePicture(*w, jpeg(n, char('0' + i)), i % 2 == 1, i, -10 * i);
    expected.push_back(pictureLine(i, n, i % 2, i, -10 * i));
    ASSERT_TRUE(reader.waitForLine(expected.back()));
  }
  const std::string cut = jpeg(500, 'z').substr(0, 499);
  writePicture(*w, cut);
  expected.push_back(pictureLine(5, 499, 0, 0, 0, false));
  expected.push_back("read=5 skipped=0 broken=1");
  EXPECT_EQ(reader.waitExit(), 3);
  EXPECT_EQ(reader.lines(), expected);
}

// A reader that falls behind (the writer keeps the buffer while it saves many pictures) sees
// the newest picture and counts the ones it never saw.
TEST(SharedMemoryWithMutexReader, CountsSkippedPicturesWhenSlow) {
  auto w = makeBuffer(100000);
  CameraReader reader(kName + " --until=20");
  ASSERT_TRUE(reader.waitForLine("opened cam_test capacity=100000"));
  writePicture(*w, jpeg(100, 'a'));
  ASSERT_TRUE(reader.waitForLine(pictureLine(1, 100)));
  ASSERT_TRUE(w->lock(5000));
  for (int i = 2; i <= 20; ++i) writePicture(*w, jpeg(100 + size_t(i), 'b'));
  w->unlock();
  EXPECT_EQ(reader.waitExit(), 0);
  const std::vector<std::string> expected = {"opened cam_test capacity=100000", pictureLine(1, 100),
                                             pictureLine(20, 120), "read=2 skipped=18 broken=0"};
  EXPECT_EQ(reader.lines(), expected);
}

// A new writer resets the header; the reader follows it from its first picture, and the going
// writer's last wake-up brings no picture.
TEST(SharedMemoryWithMutexReader, FollowsANewWriter) {
  auto first = makeBuffer(100000);
  CameraReader reader(kName + " --until=3");
  ASSERT_TRUE(reader.waitForLine("opened cam_test capacity=100000"));
  for (size_t n : {64, 65}) {
    writePicture(*first, jpeg(n, 'a'));
    ASSERT_TRUE(reader.waitForLine(pictureLine(int64_t(n - 63), n)));
  }
  first.reset();
  auto second = makeBuffer(100000);
  for (size_t n : {66, 67, 68}) {
    writePicture(*second, jpeg(n, 'c'));
    ASSERT_TRUE(reader.waitForLine(pictureLine(int64_t(n - 65), n)));
  }
  EXPECT_EQ(reader.waitExit(), 0);
  EXPECT_EQ(reader.lines(),
            (std::vector<std::string>{"opened cam_test capacity=100000", pictureLine(1, 64),
                                      pictureLine(2, 65), "restarted", pictureLine(1, 66),
                                      pictureLine(2, 67), pictureLine(3, 68),
                                      "read=5 skipped=0 broken=0"}));
}

// Before any writer: the stand-in says so at once, or waits for the writer when told to.
TEST(SharedMemoryWithMutexReader, OpensBeforeAnyWriter) {
  {
    CameraReader none(kName);
    EXPECT_EQ(none.waitExit(), 2);
    EXPECT_EQ(none.lines(),
              std::vector<std::string>{"camera-reader: no frame buffer named \"cam_test\""});
  }
  CameraReader waiting(kName + " --until=1 --open-wait-ms=30000");
  auto w = makeBuffer(2048);
  ASSERT_TRUE(waiting.waitForLine("opened cam_test capacity=2048"));
  writePicture(*w, jpeg(300, 'q'));
  EXPECT_EQ(waiting.waitExit(), 0);
  EXPECT_EQ(waiting.lines().back(), "read=1 skipped=0 broken=0");
}

}  // namespace
