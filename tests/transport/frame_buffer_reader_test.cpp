// The system's own reader of the frame buffer: it makes nothing, publishes no header, resets no
// event, reads only pictures it has not had, and never copies beyond the data section.
#include "transport/frame_buffer_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "common/virtual_time.h"
#include "plat/shared_event.h"
#include "plat/sync.h"
#include "transport/shared_memory_with_mutex.h"

namespace {

const std::string kName = "preview_test";

IPtr<ISharedMemoryWithMutex> makeWriter(int64_t capacity = 4096) {
  return IPtr<ISharedMemoryWithMutex>(new TSharedMemoryWithMutex(capacity, kName));
}

void write(ISharedMemoryWithMutex& w, const std::string& picture) {
  ASSERT_TRUE(w.lock(5000));
  w.saveBuffer_jpeg(picture.data(), int64_t(picture.size()), true, 2, -5);
  w.unlock();
}

TEST(FrameBufferReader, WithoutAWriterItOpensNothingAndMakesNothing) {
  TFrameBufferReader reader(kName);
  EXPECT_FALSE(reader.open());
  EXPECT_FALSE(reader.isOpen());
  std::string picture = "kept";
  TSharedMemoryHeaderRec header;
  EXPECT_EQ(reader.readNewest(10, picture, header), TFrameBufferReadOutcome::nothingNew);
  EXPECT_EQ(picture, "kept");
  // No section was made under the name.
  plat::SharedMemory section(sharedMemoryHeaderSectionName(kName));
  EXPECT_FALSE(section.valid());
}

// Each picture once, the newest when several came between two reads; the writer's header stays
// as the writer left it, and the event stays set for the outside camera.
TEST(FrameBufferReader, ReadsEachNewPictureOnceAndLeavesTheWritersStateAlone) {
  auto writer = makeWriter();
  write(*writer, "first \x80");
  TFrameBufferReader reader(kName);
  ASSERT_TRUE(reader.open());
  EXPECT_EQ(writer->getWriteCount(), 1);  // opening published no fresh header
  std::string picture;
  TSharedMemoryHeaderRec header;
  ASSERT_EQ(reader.readNewest(10, picture, header), TFrameBufferReadOutcome::picture);
  EXPECT_EQ(picture, "first \x80");
  EXPECT_EQ(+header.writeCount, 1);
  EXPECT_EQ(+header.adjust, 1);
  EXPECT_EQ(+header.contrast, 2);
  EXPECT_EQ(+header.brightnessBoost, -5);
  EXPECT_EQ(reader.readNewest(10, picture, header), TFrameBufferReadOutcome::nothingNew);

  write(*writer, "second");
  write(*writer, "third, the newest");
  ASSERT_EQ(reader.readNewest(10, picture, header), TFrameBufferReadOutcome::picture);
  EXPECT_EQ(picture, "third, the newest");
  EXPECT_EQ(reader.lastWriteCount(), 3);
  plat::SharedEvent event(sharedMemoryEventName(kName), true, false);
  EXPECT_TRUE(event.isSet());
  EXPECT_EQ(writer->getWriteCount(), 3);

  // A picture larger than the section was: the writer grows it, the reader maps it again.
  const std::string large(20000, '\xE9');
  write(*writer, large);
  ASSERT_EQ(reader.readNewest(10, picture, header), TFrameBufferReadOutcome::picture);
  EXPECT_EQ(picture, large);
}

TEST(FrameBufferReader, AHeaderClaimingMoreThanTheSectionIsNotCopied) {
  auto writer = makeWriter(1000);
  write(*writer, "real");
  TFrameBufferReader reader(kName);
  ASSERT_TRUE(reader.open());
  {
    plat::SharedMemory headerSection(sharedMemoryHeaderSectionName(kName));
    ASSERT_TRUE(headerSection.valid());
    const int64_t claimed = int64_t(1) << 40;
    std::memcpy(static_cast<char*>(headerSection.data()) + 8, &claimed, sizeof claimed);
  }
  std::string picture = "kept";
  TSharedMemoryHeaderRec header;
  EXPECT_EQ(reader.readNewest(10, picture, header), TFrameBufferReadOutcome::outOfRange);
  EXPECT_EQ(picture, "kept");
}

// A writer holding the mutex longer than the reader waits: the reader gives up after its wait,
// on plat's clock, and reads the picture once the writer is done.
TEST(FrameBufferReader, AHeldMutexMakesTheReaderGiveUpAfterItsWait) {
  hubtest::VirtualTime time;
  auto writer = makeWriter();
  write(*writer, "before");
  TFrameBufferReader reader(kName);
  ASSERT_TRUE(reader.open());
  // The holder's waits are on plat's clock, so the virtual time moves while both wait.
  HANDLE held = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    plat::SharedMutex mutex(kName);
    ASSERT_EQ(mutex.wait(5000), WAIT_OBJECT_0);
    SetEvent(held);
    WaitForSingleObject(release, INFINITE);
    mutex.release();
  });
  ASSERT_EQ(WaitForSingleObject(held, INFINITE), WAIT_OBJECT_0);
  std::string picture;
  TSharedMemoryHeaderRec header;
  EXPECT_EQ(reader.readNewest(20, picture, header), TFrameBufferReadOutcome::busy);
  SetEvent(release);
  holder.join();
  CloseHandle(held);
  CloseHandle(release);
  EXPECT_EQ(reader.readNewest(20, picture, header), TFrameBufferReadOutcome::picture);
  EXPECT_EQ(picture, "before");
}

}  // namespace
