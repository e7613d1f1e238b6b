#pragma once
// The shared-memory frame buffer: one block of bytes (the newest camera picture) published to
// other processes of the desktop through two named sections, a named mutex and a named
// manual-reset event, all named after one mutex name (transport/frame_buffer_records.h).
//
// Every object made under a name publishes a fresh header as it is made: a new writer (and so
// any new object of this class, a reader too) resets the shared dataLength and writeCount to 0.
// Readers that must not do that open the objects by their names themselves.
//
// The writer's protocol: lock(time-out), one save, unlock (also when the save raised). A reader
// waits for the event, locks, loads with resetEvent true, unlocks. Header and data are
// consistent only under the mutex, which belongs to the thread that took it.
//
// Any thread may call in; each thread takes and releases the mutex itself. Time-outs of lock and
// waitForData run on plat's clock. A "memory stream" here is a byte string. Never write through
// a view that does not cover the bytes: a section that another holder has grown is mapped again
// before a save or load goes beyond the view.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/messaging/posted_objects.h"
#include "plat/critical_section.h"
#include "plat/shared_event.h"
#include "plat/shared_memory.h"
#include "plat/shared_mutex.h"
#include "plat/types.h"
#include "rtl/interfaces.h"
#include "transport/frame_buffer_records.h"

class ISharedMemoryWithMutex : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(ISharedMemoryWithMutex, "{FE3BE704-223B-459B-97F4-9FDD16F02102}")
  virtual std::string getMutexName() = 0;
  virtual int64_t getCapacity() = 0;                           // from the shared header
  virtual int64_t getDataSize() = 0;                           // from the shared header
  virtual int64_t getWriteCount() = 0;                         // from the shared header
  virtual void getHeader(TSharedMemoryHeaderRec& header) = 0;  // the private copy as it is
  // True when taken (within timeoutMs); false on a time-out; any other outcome raises.
  virtual bool lock(DWORD timeoutMs) = 0;
  virtual void unlock() = 0;  // once per successful lock of the calling thread; else nothing
  virtual bool saveStream(const std::string* stream) = 0;
  virtual bool saveBuffer(const void* buffer, int64_t length) = 0;
  virtual bool saveBuffer_jpeg(const void* buffer, int64_t length, bool adjust, int32_t contrast,
                               int32_t brightnessBoost) = 0;
  virtual void loadStream(std::string* stream, bool resetEvent) = 0;
  virtual void loadBuffer(void* buffer, int64_t capacity, bool resetEvent) = 0;
  virtual TWaitResult waitForData(DWORD timeoutMs) = 0;
  virtual TWaitResult waitForever() = 0;
  virtual bool signal() = 0;
};

class TSharedMemoryWithMutex : public TPostMessageUserData, public virtual ISharedMemoryWithMutex {
 public:
  RTL_CLASS_NAME(TSharedMemoryWithMutex, TPostMessageUserData)
  // Creates or opens the four objects and publishes a fresh header. A refused section raises
  // the system's error (EOSError).
  TSharedMemoryWithMutex(int64_t capacity, const std::string& mutexName);

  std::string getMutexName() override { return mutexName_; }
  int64_t getCapacity() override;
  int64_t getDataSize() override;
  int64_t getWriteCount() override;
  void getHeader(TSharedMemoryHeaderRec& header) override;
  bool lock(DWORD timeoutMs) override;
  void unlock() override;
  bool saveStream(const std::string* stream) override;
  bool saveBuffer(const void* buffer, int64_t length) override;
  bool saveBuffer_jpeg(const void* buffer, int64_t length, bool adjust, int32_t contrast,
                       int32_t brightnessBoost) override;
  void loadStream(std::string* stream, bool resetEvent) override;
  void loadBuffer(void* buffer, int64_t capacity, bool resetEvent) override;
  TWaitResult waitForData(DWORD timeoutMs) override;
  TWaitResult waitForever() override;
  bool signal() override;

  // Replaces the data section by one of at least newSize bytes; capacity := newSize, published.
  void reInitialize(int64_t newSize);

 protected:
  // Releases the mutex as often as this object holds it, sets the event (a waiting reader wakes
  // to the last picture) and closes everything.
  ~TSharedMemoryWithMutex() override;

 private:
  void refresh();
  void publish();
  void ensureCapacity(int64_t length);
  bool doSaveBuffer(const void* buffer, int64_t length);
  // The valid bytes of the data section, under the mutex; raises when the shared header claims
  // more than the section holds.
  const void* validData(const char* method);

  std::string mutexName_;
  std::recursive_mutex stateLock_;  // the private header and the views, within this process
  TSharedMemoryHeaderRec header_{};
  std::unique_ptr<plat::SharedMutex> mutex_;
  std::unique_ptr<plat::SharedEvent> event_;
  std::unique_ptr<plat::SharedMemory> dataSection_;
  std::unique_ptr<plat::SharedMemory> headerSection_;
  std::atomic<int32_t> lockCount_{0};
};

// The process's frame buffer ("kinetrove_ipcam", 1000000 bytes), made on the first call from
// whichever thread and kept until the program ends (or until the release below). Making it
// replaces objects left under its names by a program that died (nobody holds them).
IPtr<ISharedMemoryWithMutex> getGlobalSharedMemoryWithMutex();
// Lets the process's frame buffer go: once nobody in the process holds it any more its objects
// close, and when no other process holds them either their names are removed from the system.
// Runs by itself at the program's normal end (exit, or a return from main); the next get makes
// a new one. Any thread.
void releaseGlobalSharedMemoryWithMutex();
