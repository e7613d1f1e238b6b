/*
 * Keeps a set of named byte queues, fills them from sound sources and mixes them into one
 * destination. Data arrives through a direct add or as a message to the collection's own posting
 * thread; both end in addDataLocked, which tells its caller whether to wake the waiting streaming
 * thread. That thread waits in waitFor and then mixes, which also drops drained channels.
 * Channels, the master ID, the sample times and the pending request share the main lock; the event
 * is set after that lock is released.
 */
#include "media/buffer_storage_collection.h"

#include <cstring>

#include "foundation/logs/component_log.h"
#include "foundation/messaging/message_numbers.h"
#include "foundation/records/exception_classes.h"
#include "foundation/text/numbers_dates.h"
#include "media/audio_filter_notification.h"
#include "media/posted_buffer.h"
#include "plat/clock.h"
#include "plat/debug_output.h"
#include "plat/messages.h"
#include "plat/thread.h"
#include "requests/request_step_interfaces.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

// The posting thread of one collection: adds the posted blocks in posting order until WM_QUIT.
// A block that the collection refuses is dropped; its message goes to the component log the
// first time a message of that kind arrives.
class TProcessPostedBuffers_thread : public TThread {
 public:
  RTL_CLASS_NAME(TProcessPostedBuffers_thread, TThread)
  TProcessPostedBuffers_thread(TBufferStorageCollection* owner, const std::string& name)
      : TThread(true), owner_(owner), name_(Trim(name)) {
    if (!owner_)
      throw Exception("(TProcessPostedBuffers_thread.Create) The owner object is unassigned.");
    if (name_.empty()) throw Exception("(TProcessPostedBuffers_thread.Create) The name is empty.");
  }

 protected:
  void Execute() override;

 private:
  void handle(const MSG& msg);
  void logOncePerKind(const std::string& message);

  // Not owned; the collection's destructor waits for this thread, so the pointer stays valid for
  // the whole run.
  TBufferStorageCollection* const owner_;
  const std::string name_;
  // Used by the posting thread alone, so it needs no lock.
  std::set<std::string> kindsLogged_;
};

void TProcessPostedBuffers_thread::Execute() {
  NameThreadForDebugging(name_);
  SetPriority(tpTimeCritical);
  OutputDebugString(Format(
      "{thread debug} Creating thread.  Class name(%s), Owner collection name(%s), thread ID: %x",
      {ClassName(), owner_->name(), unsigned(ThreadID())}));
  MSG msg;
  while (!Terminated()) {
    // Blocks until a message arrives; 0 means WM_QUIT, after which no further block is added.
    const BOOL got = GetMessage(&msg, 0, 0, 0);
    if (got == 0) {
      OutputDebugString("!! Posted buffers processing thread for the buffer collection is exiting.");
      break;
    }
    // GetMessage answers -1 on an error; leaving keeps the loop from spinning on a failing call.
    if (got == -1) break;
    if (msg.message != WM_BUFFER_COLLECTION_POST) continue;
    // The try block sits inside the loop, so a refused block costs only itself and the next
    // message is still handled.
    try {
      handle(msg);
    } catch (const Exception& E) {
      logOncePerKind(E.Message);
    }
  }
  OutputDebugString(Format(
      "{thread debug} EXITING thread.  Class name(%s), Owner collection name(%s), thread ID: %x",
      {ClassName(), owner_->name(), unsigned(ThreadID())}));
}

void TProcessPostedBuffers_thread::handle(const MSG& msg) {
  if (msg.lParam == 0)
    throw Exception(
        "(TProcessPostedBuffers_thread.Execute) Long parameter was not assigned, received pointer "
        "invalid while recovering the IPostBufferToCollection interface.");
  // The message carries one reference to the block; carried takes it over and gives it up on every
  // way out, also when the add raises.
  IPtr<IInterface> carried = IPtr<IInterface>::adopt(AdoptMessageReference(msg.lParam));
  if (!carried)
    throw Exception(
        "(TProcessPostedBuffers_thread.Execute) Received an unassigned interface object.");
  owner_->addPostedBlock(carried);
}

// A kind is the message up to its first value in parentheses after the routine's label: one
// refused ID or sample time is logged, the next thousand of the same kind are not.
void TProcessPostedBuffers_thread::logOncePerKind(const std::string& message) {
  // For "(X.add) The buffer ID(A) is wrong" the first ')' closes the label and the next '(' opens
  // the value, so the kind is "(X.add) The buffer ID". Without a later parenthesis the whole
  // message is the kind.
  const size_t labelEnd = message.find(')');
  const size_t valueStart =
      labelEnd == std::string::npos ? std::string::npos : message.find('(', labelEnd);
  const std::string kind = message.substr(0, valueStart);
  if (!kindsLogged_.insert(kind).second) return;
  postComponentErrorMessage(message, owner_->name());
}

// ---------------------------------------------------------------------------------------------

TBufferStorageCollection::TBufferStorageCollection(TBufStorBlockStyle blockStyle,
                                                   const std::string& name, uint32_t initialSize,
                                                   uint32_t incrementSize)
    : name_(Trim(name)),
      blockStyle_(blockStyle),
      initialSize_(initialSize),
      incrementSize_(incrementSize) {
  streamingThread_.detach();
  if (name_.empty())
    throw Exception("(TBufferStorageCollection.Create) The collection name is empty");
  // Built suspended and started last, because the thread reaches the name, the channels and the
  // locks through its owner pointer.
  postingThread_ = std::make_unique<TProcessPostedBuffers_thread>(this, name_ + "_bufthread");
  postingThread_->Start();
}

TBufferStorageCollection::~TBufferStorageCollection() {
  prepareForShutdown();
  // The wait must finish before the members go, since the posting thread may still be adding
  // blocks that were queued ahead of WM_QUIT.
  postingThread_->WaitFor();
}

// " mic1 " and "MIC1" both become "MIC1" and name the same channel. The methods that take an ID
// from outside normalize it before the lookup; the ones ending in Locked expect it done.
std::string TBufferStorageCollection::normalizeBufferID(const std::string& id) {
  return UpperCase(Trim(id));
}

// The caller holds the main lock. The pointer stays good while other channels are added, since the
// list holds owning pointers, but not after the channel itself is erased.
TBufferStorage* TBufferStorageCollection::findLocked(const std::string& normalizedID) {
  for (auto& channel : channels_)
    if (channel->getID() == normalizedID) return channel.get();
  return nullptr;
}

// A source needs no registration: its first block creates the channel, unmuted and without user
// data. An empty ID raises in the channel's constructor.
TBufferStorage* TBufferStorageCollection::findOrCreateLocked(const std::string& normalizedID) {
  if (TBufferStorage* found = findLocked(normalizedID)) return found;
  channels_.push_back(std::make_unique<TBufferStorage>(normalizedID, initialSize_, incrementSize_));
  return channels_.back().get();
}

// The lock ends with the return, so the pointer is reliable only while the caller itself holds the
// main lock, as mixDataAndGetSampleTimes does; otherwise a removal or a mix may destroy the
// channel.
TBufferStorage* TBufferStorageCollection::getBufferByID(const std::string& id) {
  TCriticalSectionGuard guard(mainLock_);
  return findLocked(normalizeBufferID(id));
}

// Bytes still held are lost and no drained notification is sent. The master ID also stays when its
// channel goes, so a timed mix raises until that ID gets data again.
bool TBufferStorageCollection::removeBuffer(const std::string& id) {
  TCriticalSectionGuard guard(mainLock_);
  const std::string key = normalizeBufferID(id);
  for (auto it = channels_.begin(); it != channels_.end(); ++it)
    if ((*it)->getID() == key) {
      channels_.erase(it);
      return true;
    }
  return false;
}

int32_t TBufferStorageCollection::addDataLocked(const std::string& normalizedID, const void* data,
                                                bool removeWhenDrained, int32_t length,
                                                bool& signal) {
  TBufferStorage* channel = findOrCreateLocked(normalizedID);
  // Each add overwrites the flag, so the latest block decides whether the channel goes once it is
  // empty.
  channel->setRemoveWhenDrained(removeWhenDrained);
  const int32_t count = channel->add(data, length);
  // The cheap test of this channel comes before the walk over all of them. If 3200 bytes are
  // awaited and A holds 3200 but B 1600, an add to A gives no signal; 1600 more for B does.
  // Clearing the request keeps later adds from signalling again.
  if (blockStyle_ == bsbsEnoughData && pendingRequest_ > 0 && count >= pendingRequest_ &&
      isEnoughDataLocked(pendingRequest_)) {
    pendingRequest_ = 0;
    signal = true;
  }
  return count;
}

int32_t TBufferStorageCollection::addData(const std::string& id, const void* data,
                                          bool removeWhenDrained, int32_t length) {
  bool signal = false;
  int32_t count;
  {
    TCriticalSectionGuard guard(mainLock_);
    count = addDataLocked(normalizeBufferID(id), data, removeWhenDrained, length, signal);
  }
  // Set after the lock is released, so the woken thread does not run straight into a lock still
  // held here.
  if (signal) event_.SetEvent();
  return count;
}

// The first timed block makes its channel the master, whose times stand for the whole collection;
// later timed blocks must carry the same ID and strictly rising times. These checks run before the
// add, so a block refused by them leaves queue and times untouched.
int32_t TBufferStorageCollection::addDataAndSetSampleTime(const std::string& id, const void* data,
                                                          int32_t length, double sampleTime) {
  const char* label = "(TBufferStorageCollection.addDataAndSetSampleTime) ";
  if (Trim(id).empty()) throw Exception(std::string(label) + "The buffer ID is empty.");
  bool signal = false;
  int32_t count;
  {
    TCriticalSectionGuard guard(mainLock_);
    const std::string key = normalizeBufferID(id);
    if (!masterID_.empty() && key != masterID_)
      throw Exception(Format(std::string(label) +
                                 "The incoming buffer ID(%s) does not match the last master "
                                 "buffer ID(%s).",
                             {key, masterID_}));
    if (!firstTimedAdd_) {
      if (sampleTime <= penultimateTime_)
        throw Exception(Format(std::string(label) +
                                   "The new sample time(%f) is less than or equal to the "
                                   "penultimate sample time: %f",
                               {sampleTime, penultimateTime_}));
      if (sampleTime <= lastTime_)
        throw Exception(Format(std::string(label) +
                                   "The new sample time(%f) is less than or equal to the last "
                                   "(previous current) sample time: %f",
                               {sampleTime, lastTime_}));
    }
    // Comes before the master ID and times are changed, so an add that raises, for example on a
    // null pointer, leaves them as they were.
    count = addDataLocked(key, data, false, length, signal);
    if (masterID_.empty()) masterID_ = key;
    lastTime_ = sampleTime;
    if (firstTimedAdd_) {
      // A first block stamped 5.0 thus starts at 4.9.
      penultimateTime_ = lastTime_ - 0.1;  // the first block covers the 100 ms before it
      firstTimedAdd_ = false;
    }
    // In this style every timed block wakes the waiter, which tests its own condition again.
    if (blockStyle_ == bsbsDataReady) signal = true;
  }
  if (signal) event_.SetEvent();
  return count;
}

// Returns without waiting for the add, so the caller gets neither the count nor an exception; a
// refusal shows up only in the posting thread's log. Blocks are added in the order of their
// messages.
void TBufferStorageCollection::post(const std::string& id, const void* data, int32_t length,
                                    double sampleTime, bool removeWhenDrained, uint8_t postType) {
  IPtr<IPostBufferToCollection> block(
      new TPostBufferToCollection(id, data, length, sampleTime, removeWhenDrained, postType));
  PostThreadMessageWithUserDataIntf(postingThread_->ThreadID(), WM_BUFFER_COLLECTION_POST,
                                    POSTED_WPARAM_INTERFACE, block);
}

void TBufferStorageCollection::postData(const std::string& id, const void* data,
                                        bool removeWhenDrained, int32_t length) {
  // The sample time of 0 is a filler: addPostedBlock does not read it for this post type.
  post(id, data, length, 0, removeWhenDrained, POST_TYPE_ADD);
}

void TBufferStorageCollection::postDataAndSetSampleTime(const std::string& id, const void* data,
                                                        int32_t length, double sampleTime) {
  post(id, data, length, sampleTime, false, POST_TYPE_ADD_WITH_SAMPLE_TIME);
}

// Runs on the posting thread and calls the same add methods a direct caller uses, so the same
// checks apply. What it raises is caught in Execute.
void TBufferStorageCollection::addPostedBlock(const IPtr<IInterface>& posted) {
  IPtr<IPostBufferToCollection> block;
  if (!Supports<IPostBufferToCollection>(posted, block))
    throw Exception(
        "(TProcessPostedBuffers_thread.Execute) Interface object received is not a "
        "IPostBufferToCollection interface.");
  switch (block->getPostType()) {
    case POST_TYPE_ADD:
      addData(block->getBufferID(), block->getData(), block->getRemoveWhenDrained(),
              block->getDataLength());
      return;
    case POST_TYPE_ADD_WITH_SAMPLE_TIME:
      addDataAndSetSampleTime(block->getBufferID(), block->getData(), block->getDataLength(),
                              block->getSampleTime());
      return;
    default: throw Exception("(TProcessPostedBuffers_thread.Execute) Invalid post type.");
  }
}

// Must run before the first data for the ID, because an add would already have created the channel
// and this call would raise. It is the one way here to give a channel user data, which doMixData
// later uses to report that the channel has drained.
void TBufferStorageCollection::initializeBufferWithUserDataIntf(const std::string& id,
                                                                bool removeWhenDrained,
                                                                const IPtr<IInterface>& userData) {
  TCriticalSectionGuard guard(mainLock_);
  const std::string key = normalizeBufferID(id);
  if (findLocked(key))
    throw Exception(
        "(TBufferStorageCollection.initializeBufferWithUserDataIntf) Duplicate buffer ID: " + key);
  channels_.push_back(std::make_unique<TBufferStorage>(key, initialSize_, incrementSize_, userData));
  channels_.back()->setRemoveWhenDrained(removeWhenDrained);
}

void TBufferStorageCollection::setIsMuted(const std::string& id, bool muted) {
  TCriticalSectionGuard guard(mainLock_);
  const std::string key = normalizeBufferID(id);
  TBufferStorage* channel = findLocked(key);
  if (!channel)
    throw Exception("(TBufferStorageCollection.setIsMuted) Invalid buffer ID: " + key);
  channel->setIsMuted(muted);
}

// Channels to be removed when drained are not asked: a sound near its end may hold less than a
// full request and must not hold up the others. If all channels are of that kind the answer is
// true, while an empty collection gives false.
bool TBufferStorageCollection::isEnoughDataLocked(int32_t bytes) {
  if (channels_.empty()) return false;
  for (auto& channel : channels_)
    if (!channel->removeWhenDrained() && !channel->isEnoughData(bytes)) return false;
  return true;
}

bool TBufferStorageCollection::isEnoughData(int32_t bytes) {
  TCriticalSectionGuard guard(mainLock_);
  return isEnoughDataLocked(bytes);
}

bool TBufferStorageCollection::isDataReadyLocked(double sampleTime) {
  return isDefinitelyLessThan(lastTime_, sampleTime, 1e-5);
}

bool TBufferStorageCollection::isDataReady(double sampleTime) {
  TCriticalSectionGuard guard(mainLock_);
  return isDataReadyLocked(sampleTime);
}

// Tests the condition under the main lock and, if it fails, resets the event and notes the request
// before letting go of that lock. An add that comes after the test therefore sees the request, and
// its signal cannot be wiped by the reset. A wake-up proves nothing by itself, so the loop tests
// again.
template <class Condition>
bool TBufferStorageCollection::waitFor(const char* timeOutText, bool& shuttingDown,
                                       Condition condition, int32_t pendingBytes) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(streamingThread_);
  // Fixed once, so wake-ups that do not satisfy the condition cannot stretch the total wait.
  const plat::Ticks deadline = plat::deadlineAfter(BUFFER_COLLECTION_WAIT_MS);
  for (;;) {
    {
      TCriticalSectionGuard guard(mainLock_);
      shuttingDown = shuttingDown_;
      // Tested before the shutdown flag, so data that is already there is still served during a
      // shutdown.
      if (condition()) {
        pendingRequest_ = 0;
        return true;
      }
      if (shuttingDown_) return false;
      // Taken inside the main lock, following the order main, event, channel.
      TCriticalSectionGuard eventGuard(eventLock_);
      event_.ResetEvent();
      pendingRequest_ = pendingBytes;
    }
    const plat::Ticks now = plat::clock().ticks();
    // The first test also guards the subtraction: the wait is computed only while now is below
    // deadline. After a time-out the condition gets one last look, since data may have come in
    // between the wait's end and the lock.
    if (now >= deadline || event_.WaitFor(DWORD(deadline - now)) == wrTimeout) {
      TCriticalSectionGuard guard(mainLock_);
      shuttingDown = shuttingDown_;
      if (condition()) {
        pendingRequest_ = 0;
        return true;
      }
      if (!shuttingDown_)
        OutputDebugString(Format(timeOutText, {name_, int(BUFFER_COLLECTION_WAIT_MS)}));
      return false;
    }
  }
}

bool TBufferStorageCollection::isDataReadyOrBlock(bool& shuttingDown, double sampleTime) {
  if (blockStyle_ != bsbsDataReady)
    throw Exception(
        "(TBufferStorageCollection.isDataReadyOrBlock) This call can not be used with the "
        "current blocking style.");
  // No byte count is pending in this style, as the timed adds signal without one.
  return waitFor(
      "(TBufferStorageCollection.isDataReadyOrBlock::%s) Event time-out occurred with time-out "
      "value set to (%d) milliseconds.",
      shuttingDown, [&] { return isDataReadyLocked(sampleTime); }, 0);
}

bool TBufferStorageCollection::isEnoughDataOrBlock(int32_t bytes, bool& shuttingDown) {
  if (blockStyle_ != bsbsEnoughData)
    throw Exception(
        "(TBufferStorageCollection.isEnoughDataOrBlock) This call can not be used with the "
        "current blocking style.");
  // The byte count goes in twice: in the condition tested here, and as the pending request that
  // addDataLocked compares its counts with.
  return waitFor(
      "(TBufferStorageCollection.isEnoughDataOrBlock::%s) Event time-out occurred with time-out "
      "value set to (%d) milliseconds",
      shuttingDown, [&] { return isEnoughDataLocked(bytes); }, bytes);
}

// Only the bytes go; channels, mute flags, master ID and sample times stay.
void TBufferStorageCollection::flush() {
  TCriticalSectionGuard guard(mainLock_);
  for (auto& channel : channels_) channel->clear();
}

void TBufferStorageCollection::getBufStorCountExtended(TBufStorCountExtendedRec& record) {
  TCriticalSectionGuard guard(mainLock_);
  record = TBufStorCountExtendedRec();
  record.numActiveDataBuffers = int32_t(channels_.size());
  if (channels_.empty()) return;
  record.homogeneousDataBufferCounts = true;
  int32_t previous = 0;
  for (size_t i = 0; i < channels_.size(); ++i) {
    const int32_t count = channels_[i]->getCount();
    // Comparing neighbours is enough, since counts that each equal the one before are all equal.
    // Counts of 640, 640 and 320 clear the flag, with the third channel as the minimum and the
    // first as the maximum.
    if (i > 0 && count != previous) record.homogeneousDataBufferCounts = false;
    if (i == 0 || count < record.minDataBufferCount) {
      record.minDataBufferCount = count;
      record.channelIDOfMin = channels_[i]->getID();
    }
    if (count > record.maxDataBufferCount) {
      record.maxDataBufferCount = count;
      record.channelIDOfMax = channels_[i]->getID();
    }
    previous = count;
  }
}

void TBufferStorageCollection::prepareForShutdown() {
  {
    TCriticalSectionGuard guard(mainLock_);
    // Only the first call posts WM_QUIT, so the destructor can call this again after an explicit
    // shutdown.
    if (!shuttingDown_) {
      shuttingDown_ = true;
      // Behind the blocks already posted; a thread that has ended takes no more posts.
      PostThreadMessage(postingThread_->ThreadID(), WM_QUIT, 0, 0);
    }
  }
  // Wakes a waiting streaming thread, which then finds the flag set and returns.
  event_.SetEvent();
}

std::string TBufferStorageCollection::masterBufferID() {
  TCriticalSectionGuard guard(mainLock_);
  return masterID_;
}

// The time up to which the master's data has been taken, and so the start time of the next timed
// mix.
double TBufferStorageCollection::penultimateSampleTime() {
  TCriticalSectionGuard guard(mainLock_);
  return penultimateTime_;
}

double TBufferStorageCollection::lastSampleTime() {
  TCriticalSectionGuard guard(mainLock_);
  return lastTime_;
}

// Works in two passes under the main lock: first each channel adds its front bytes onto
// destination, then flagged channels that are now empty are removed. Adds from other threads wait
// meanwhile, so all channels are taken from one state.
bool TBufferStorageCollection::doMixData(void* destination, int32_t bytes, int bitsPerSample,
                                         bool zeroFill,
                                         std::vector<std::string>& removedBufferIDs) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(streamingThread_);
  removedBufferIDs.clear();
  if (!destination)
    throw Exception(
        "(TBufStorCollection_wavaudio.mixData) The destination buffer pointer is unassigned.");
  // Nothing is mixed and no drained channel is removed in this case.
  if (bytes <= 0) return true;
  TCriticalSectionGuard guard(mainLock_);
  // The channels add onto what destination holds; without the fill, its present content becomes
  // part of the mix.
  if (zeroFill) std::memset(destination, 0, size_t(bytes));
  bool result = true;
  for (auto& channel : channels_) {
    int32_t done = 0;
    if (!channel->mix(destination, done, bitsPerSample, bytes)) result = false;
  }
  for (auto it = channels_.begin(); it != channels_.end();) {
    TBufferStorage& channel = **it;
    // Emptiness is all that counts, so a flagged channel that has not had any data yet goes as
    // well.
    if (!channel.removeWhenDrained() || channel.getCount() != 0) {
      ++it;
      continue;
    }
    // The ID is stored and the notification sent before the erase, which destroys the channel
    // along with its user data reference. The result goes out while the main lock is held.
    removedBufferIDs.push_back(channel.getID());
    IPtr<IRequestStep> step;
    if (Supports<IRequestStep>(channel.userData(), step))
      step->sendResult(IPtr<IPostMessageUserData>(
          new TAudioFilterNotification(channel.getID(), AUDIO_FILTER_NOTIFICATION_DRAINED)));
    it = channels_.erase(it);
  }
  return result;
}

// ---------------------------------------------------------------------------------------------

TBufStorCollection_wavaudio::TBufStorCollection_wavaudio(TBufStorBlockStyle blockStyle,
                                                         const std::string& name,
                                                         const WAVEFORMATEX& waveFormat,
                                                         uint32_t initialSize,
                                                         uint32_t incrementSize)
    : TBufferStorageCollection(blockStyle, name, initialSize, incrementSize),
      waveFormat_(waveFormat) {}

bool TBufStorCollection_wavaudio::mixData(void* destination, int32_t bytes, bool zeroFill,
                                          std::vector<std::string>& removedBufferIDs) {
  return doMixData(destination, bytes, waveFormat_.wBitsPerSample, zeroFill, removedBufferIDs);
}

bool TBufStorCollection_wavaudio::mixData(void* destination, int32_t bytes, bool zeroFill) {
  std::vector<std::string> removed;
  return mixData(destination, bytes, zeroFill, removed);
}

// Holds the main lock throughout, so that the master's byte count, the mixed bytes and the times
// belong together. The bytes taken are turned into time by their share of what the master held.
bool TBufStorCollection_wavaudio::mixDataAndGetSampleTimes(
    void* destination, int32_t bytes, double& stopTime, double& startTime,
    std::vector<std::string>& removedBufferIDs) {
  const char* label = "(TBufStorCollection_wavaudio.mixDataAndGetSampleTimes) ";
  TCriticalSectionGuard guard(mainLock_);
  if (masterID_.empty())
    throw Exception(std::string(label) + "The master buffer ID has not been set yet.");
  TBufferStorage* master = getBufferByID(masterID_);  // the main lock is re-entrant
  if (!master)
    throw Exception(std::string(label) +
                    "The master buffer ID does not exist in the buffer collection.");
  // Read before the mix, which drops the bytes it takes.
  const int32_t masterBytes = master->getCount();
  // Has its own exception class, so a caller can tell an empty master from the other errors.
  if (masterBytes == 0)
    throw EBufferStorageNoData(std::string(label) +
                               "There is no data in the collection for the master channel.");
  const bool result = mixData(destination, bytes, true, removedBufferIDs);
  startTime = penultimateTime_;
  if (bytes < masterBytes) {
    // With 6400 bytes held between 10.0 and 10.2, taking 3200 moves the time by half of 0.2,
    // giving start 10.0 and stop 10.1.
    penultimateTime_ += double(bytes) / masterBytes * (lastTime_ - penultimateTime_);
    if (penultimateTime_ >= lastTime_)
      throw Exception(Format(std::string(label) +
                                 "The calculated penultimate sample time(%f) is greater than or "
                                 "equsl to the current(%f).",
                             {penultimateTime_, lastTime_}));
  } else {
    // The master has been used up, so the times meet and the next timed block must be later than
    // lastTime_.
    penultimateTime_ = lastTime_;
  }
  // Also the next call's startTime, so successive mixes join without a gap.
  stopTime = penultimateTime_;
  return result;
}
