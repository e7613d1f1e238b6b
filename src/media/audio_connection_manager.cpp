/*
 * Routes sound from broadcasters to listeners. Each arriving buffer is converted to samples and
 * stored in the sub-mix buffer of every connection of its broadcaster whose listener is ready. One
 * connection of each listener is the master, and only a buffer from the master's broadcaster makes
 * the listener's stored sound be mixed, queued and announced to its subscribers, who then fetch it
 * with getBuffer. The lists of ends and connections are shared state under one lock, which the
 * public operations take and the private helpers expect to be held already; the volume meters are
 * updated outside it.
 */
#include "media/audio_connection_manager.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "foundation/messaging/message_numbers.h"
#include "foundation/messaging/object_registry.h"
#include "media/audio_buffer_msg.h"
#include "plat/debug_output.h"
#include "plat/thread.h"
#include "rtl/sysutils.h"
#include "shellkit/volume_meter_frame.h"

namespace {

// One switch for the whole process, not for each manager. It is atomic because it is set without
// the lock while addBuffer may be reading it on another thread.
std::atomic<bool> gStrictMasterCheck{false};

// Returns null when no item has the ID. The pointer is to the heap object, not to the vector's
// slot, so it stays good when the vector grows; connections rely on this, as they keep such
// pointers to their ends.
template <class T>
T* findById(const std::vector<std::unique_ptr<T>>& items, const std::string& id) {
  for (const auto& item : items)
    if (item->id() == id) return item.get();
  return nullptr;
}

WAVEFORMATEX waveFormatOf(const TAudioFormatSimple& format) {
  WAVEFORMATEX wf{};
  waveFormatExBuilder(format.numChannels, format.bitsPerSample, format.sampleRate, wf);
  return wf;
}

}  // namespace

TAudioConnectionManager::~TAudioConnectionManager() = default;

void TAudioConnectionManager::setStrictMasterCheck(bool on) { gStrictMasterCheck = on; }

// Raises instead of returning null, so callers use the result unchecked. The caller's name opens
// the message, as in "(TAudioConnectionManager.disconnect) Invalid Broadcaster ID: x". The lock
// must be held.
TAudioBroadcaster* TAudioConnectionManager::findBroadcaster(const std::string& id,
                                                            const char* caller) {
  if (TAudioBroadcaster* b = findById(broadcasters_, id)) return b;
  throw EInvalidBroadcasterID(std::string("(") + caller + ")" + " Invalid Broadcaster ID: " + id);
}

TAudioListener* TAudioConnectionManager::findListener(const std::string& id, const char* caller) {
  if (TAudioListener* l = findById(listeners_, id)) return l;
  throw EInvalidListenerID(std::string("(") + caller + ")" + " Invalid Listener ID: " + id);
}

void TAudioConnectionManager::addStreamingBroadcaster(const std::string& id,
                                                      const TAudioFormatSimple& format,
                                                      TDevice* device) {
  // The lock covers both the search and the insertion, so two threads cannot add the same ID.
  // Broadcasters and listeners are kept in separate lists, so one ID may name one of each.
  TCriticalSectionGuard guard(lock_);
  if (findById(broadcasters_, id))
    throw Exception("(TAudioConnectionManager.addBroadcaster) Duplicate Broadcaster ID: " + id);
  broadcasters_.push_back(std::make_unique<TAudioBroadcasterStreaming>(id, format, device));
}

void TAudioConnectionManager::addWaveFileBroadcaster(const std::string& id,
                                                     const TAudioFormatSimple& format,
                                                     const TDynamicExtendedArray& samples) {
  TCriticalSectionGuard guard(lock_);
  if (findById(broadcasters_, id))
    throw Exception("(TAudioConnectionManager.addBroadcaster) Duplicate Broadcaster ID: " + id);
  broadcasters_.push_back(std::make_unique<TAudioBroadcasterWaveFile>(id, format, samples));
}

void TAudioConnectionManager::addListener(const std::string& id, const TAudioFormatSimple& format,
                                          int32_t queueSlots, int32_t bufferMilliseconds,
                                          TDevice* device) {
  TCriticalSectionGuard guard(lock_);
  if (findById(listeners_, id))
    throw Exception("(TAudioConnectionManager.addListener) Duplicate Listener ID: " + id);
  listeners_.push_back(
      std::make_unique<TAudioListener>(id, format, device, queueSlots, bufferMilliseconds));
}

bool TAudioConnectionManager::hasBroadcaster(const std::string& id) {
  TCriticalSectionGuard guard(lock_);
  return findById(broadcasters_, id) != nullptr;
}

bool TAudioConnectionManager::hasListener(const std::string& id) {
  TCriticalSectionGuard guard(lock_);
  return findById(listeners_, id) != nullptr;
}

void TAudioConnectionManager::addConnection(const std::string& broadcasterID,
                                            const std::string& listenerID) {
  TCriticalSectionGuard guard(lock_);
  TAudioBroadcaster* b = findBroadcaster(broadcasterID, "TAudioConnectionManager.addConnection");
  TAudioListener* l = findListener(listenerID, "TAudioConnectionManager.addConnection");
  // Joining the same pair again does nothing: a second connection would add the broadcaster's
  // sound to the listener's mix twice.
  for (const auto& c : connections_)
    if (!c->deleted && c->broadcaster() == b && c->listener() == l) return;
  connections_.push_back(std::make_unique<TAudioConnection>(b, l));
  // The new connection becomes the master only if the listener has none yet.
  electMasters();
}

// Gives each listener that has live connections but no master one, namely its earliest connection
// in the list. A present master is kept: if A joined before B, A stays master until its connection
// is removed, and then B takes over. It must run after each change to the connections, since a
// listener without a master gets no mixes.
void TAudioConnectionManager::electMasters() {
  for (const auto& l : listeners_) {
    TAudioConnection* first = nullptr;
    bool hasMaster = false;
    for (const auto& c : connections_) {
      if (c->deleted || c->listener() != l.get()) continue;
      if (!first) first = c.get();
      hasMaster = hasMaster || c->master;
    }
    if (!hasMaster && first) first->master = true;
  }
}

void TAudioConnectionManager::disconnectBroadcaster(const std::string& broadcasterID) {
  TCriticalSectionGuard guard(lock_);
  TAudioBroadcaster* b =
      findBroadcaster(broadcasterID, "TAudioConnectionManager.disconnectBroadcaster");
  // Connections are only marked here; removal is left to the shared step below, which also
  // corrects the counts and the masters.
  for (const auto& c : connections_)
    if (c->broadcaster() == b) c->deleted = true;
  removeDeletedConnections();
}

void TAudioConnectionManager::disconnectListener(const std::string& listenerID) {
  TCriticalSectionGuard guard(lock_);
  TAudioListener* l = findListener(listenerID, "TAudioConnectionManager.disconnectListener");
  for (const auto& c : connections_)
    if (c->listener() == l) c->deleted = true;
  removeDeletedConnections();
}

// Both IDs must exist, or it raises. Two known ends that are not connected are no error, and
// nothing changes.
void TAudioConnectionManager::disconnect(const std::string& broadcasterID,
                                         const std::string& listenerID) {
  TCriticalSectionGuard guard(lock_);
  TAudioBroadcaster* b = findBroadcaster(broadcasterID, "TAudioConnectionManager.disconnect");
  TAudioListener* l = findListener(listenerID, "TAudioConnectionManager.disconnect");
  for (const auto& c : connections_)
    if (c->broadcaster() == b && c->listener() == l) c->deleted = true;
  removeDeletedConnections();
}

// Erases the marked connections and uncounts each at both of its ends, undoing what the
// TAudioConnection constructor counted. The lock must be held.
void TAudioConnectionManager::removeDeletedConnections() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    TAudioConnection* c = it->get();
    if (!c->deleted) {
      ++it;
      continue;
    }
    // The counts go down before the erase, because erasing destroys the connection through which
    // the ends are reached. A count below zero means that counting and removal no longer match,
    // and raises.
    if (--c->broadcaster()->connectionCount < 0)
      throw Exception("(TAudioConnectionManager.removeDeletedConnections) Connection count for "
                      "Broadcaster(" + c->broadcaster()->id() + ") is less than 0.");
    if (--c->listener()->connectionCount < 0)
      throw Exception("(TAudioConnectionManager.removeDeletedConnections) Connection count for "
                      "Listener(" + c->listener()->id() + ") is less than 0.");
    it = connections_.erase(it);
  }
  // A removed connection may have been its listener's master, so a successor is chosen at once.
  electMasters();
}

int32_t TAudioConnectionManager::connectionCount() {
  TCriticalSectionGuard guard(lock_);
  return int32_t(connections_.size());
}

// Returns an empty string when the listener has no connections; an unknown listener raises.
std::string TAudioConnectionManager::masterBroadcasterOf(const std::string& listenerID) {
  TCriticalSectionGuard guard(lock_);
  TAudioListener* l = findListener(listenerID, "TAudioConnectionManager.masterBroadcasterOf");
  for (const auto& c : connections_)
    if (c->listener() == l && c->master && !c->deleted) return c->broadcaster()->id();
  return "";
}

// Takes one buffer through the whole route: convert, store for each connection, mix for the
// listeners this broadcaster is master of, drop the used-up wave files, then update the meters.
// Frame count, peak and format are declared outside the locked block because the meters need them
// after it.
void TAudioConnectionManager::addBuffer(const std::string& broadcasterID,
                                        const std::vector<uint8_t>& bytes) {
  std::string overflowText;
  int32_t frames = 0, peak = 0;
  TAudioFormatSimple format;
  {
    TCriticalSectionGuard guard(lock_);
    TAudioBroadcaster* b = findById(broadcasters_, broadcasterID);
    if (!b)
      throw EInvalidBroadcasterID(
          "(TAudioQueueRepository.addBuffer) Data arrived but there is no Broadcaster with the "
          "designated Broadcaster ID: " + broadcasterID);
    format = b->format();
    TDynamicExtendedArray samples;
    convertCharBufferToExtended(bytes, format, samples);
    // The buffer's length in time drives the mixing below: 320 bytes of mono 16-bit sound are 160
    // frames, which at 8000 Hz last 0.02 s. The lower limit of 1 prevents a division by zero
    // channels.
    frames = int32_t(samples.size()) / std::max<int32_t>(1, format.numChannels);
    const long double seconds = (long double)frames / format.sampleRate;
    // The peak is the largest distance from zero, so samples of -1200 and 900 give 1200.
    for (long double s : samples) peak = std::max<int32_t>(peak, int32_t(std::fabs(s)));

    // All connections are fed before any mixing starts, so that the master's mix already contains
    // the sound that triggered it.
    for (const auto& c : connections_) {
      if (c->deleted || c->broadcaster() != b || !c->listener()->isReady()) continue;
      // An overflow is noted rather than raised here, so the other connections still get their
      // samples and the mixing still runs.
      if (!c->subMixBuffer().addSamples(samples))
        overflowText = "(TAudioQueueRepository.addBuffer) Sub Mix buffer Overflow occurred for "
                       "Broadcaster ID: " + broadcasterID;
    }
    // With A as master and B as a second source, B's buffer is only stored; A's next buffer then
    // mixes both. The listener thus gets one mix for each buffer of its master, not one for each
    // source.
    for (const auto& l : listeners_) {
      bool hasMaster = false, fromHere = false;
      for (const auto& c : connections_) {
        if (c->deleted || c->listener() != l.get() || !c->master) continue;
        hasMaster = true;
        fromHere = c->broadcaster() == b;
      }
      if (fromHere) {
        // The mix covers the duration of the master's buffer, whatever sizes the other sources
        // deliver in.
        mixSubMixBuffersIntoQueue(l.get(), broadcasterID, seconds);
      } else if (!hasMaster && l->connectionCount > 0 && gStrictMasterCheck) {
        // Only the strict setting makes a missing master an error; otherwise the listener is
        // passed over. A listener without connections is never an error.
        throw Exception("(TAudioQueueRepository.addBuffer) No Master Broadcaster exists for "
                        "Listener ID: " + l->id());
      }
    }
    // Done after the mixing, since that is what uses up a wave file's samples. The sweep covers
    // the connections of all broadcasters, not just this one.
    for (const auto& c : connections_)
      if (c->exhausted()) c->deleted = true;
    removeDeletedConnections();
  }
  // Runs after the lock is released, on copied values, so looking through the meters does not hold
  // up other threads' routing.
  updateVolumeMeters(broadcasterID, frames, format, peak);
  // Raised last, so that the caller learns of the overflow although mixing and metering have been
  // carried out.
  if (!overflowText.empty()) throw Exception(overflowText);
}

// Takes the same length of time from each of the listener's connections, sums the samples, and
// queues the result in the listener's format. The lock must be held.
void TAudioConnectionManager::mixSubMixBuffersIntoQueue(TAudioListener* listener,
                                                        const std::string& broadcasterID,
                                                        long double seconds) {
  // Sized at the listener's rate: 0.02 s at 16000 Hz is 320 samples. The rounding matches that of
  // takeForListener, so that the parts fit. The mix starts as silence.
  const size_t mixSize = size_t(std::ceil(listener->format().sampleRate * seconds - 1e-9L));
  TDynamicExtendedArray mix(mixSize, 0.0L);
  bool connectionsEnded = false;
  for (const auto& c : connections_) {
    if (c->deleted || c->listener() != listener) continue;
    const TDynamicExtendedArray part = c->takeForListener(seconds);
    // A longer part would be added past the end of the mix, so it raises. A shorter one is allowed
    // and leaves the rest of the mix as it was.
    if (part.size() > mix.size())
      throw Exception("(TAudioQueueRepository.mixSubMixBuffersIntoQueue) Temporary buffer is "
                      "larger than the mixing buffer.");
    // A plain sum without scaling: 1000 and 500 give 1500.
    for (size_t i = 0; i < part.size(); ++i) mix[i] += part[i];
    // Asked after the take, so it reports a wave file that ended with this very mix. One ended
    // connection is enough to set it, even if others go on.
    connectionsEnded = connectionsEnded || c->exhausted();
  }
  std::vector<uint8_t> pcm;
  convertAudioAsExtendedToChar(mix, listener->format(), pcm);
  bool overflowed = false;
  // The mix is as long as the master's buffer, while the queue holds equal-sized buffers, so the
  // data goes in by way of the slop buffer.
  listener->queue().addDataViaSlopBuffer(pcm, false, overflowed);
  const std::string ids = "Listener ID (" + listener->id() + ")";
  IPtr<IPostMessageUserData> notice;
  // A full queue is reported to the subscribers by the kind of the notice, not raised to the
  // thread that delivered the sound.
  if (overflowed)
    notice = IPtr<IPostMessageUserData>(new TAudioOverflowErrorMsg(
        broadcasterID, connectionsEnded,
        "(TAudioConnectionManager.mixSubMixBuffersIntoQueue) Overflow condition for " + ids +
            " occurred while adding a buffer for Broadcaster ID: " + broadcasterID,
        listener->id()));
  else
    notice = IPtr<IPostMessageUserData>(new TAudioBufferRecordedMsg(
        broadcasterID, connectionsEnded,
        "(TAudioConnectionManager.mixSubMixBuffersIntoQueue) New audio data for " + ids +
            " from Broadcaster ID: " + broadcasterID,
        listener->id()));
  // Sent after the data is in the queue. The lock is still held, so a subscriber on another thread
  // that calls getBuffer at once waits until this addBuffer has left its locked block.
  listener->subscribers().doNotifySubscribers(int32_t(WM_AUDIO_BUFFER_NOTICE), notice);
  listener->lastMixTime = Now();
}

// Hands the figures to the meters whose deviceID equals the broadcaster's ID, without waiting for
// them to be drawn.
void TAudioConnectionManager::updateVolumeMeters(const std::string& broadcasterID,
                                                 int32_t sampleFrames,
                                                 const TAudioFormatSimple& format, int32_t peak) {
  bool anyFrame = false;
  for (const TRegFrameHolder& h : globalRegisteredFrames()) anyFrame = anyFrame || !h.unregistered;
  // Avoids queueing work for the main thread with each buffer when no frame is registered or the
  // buffer held no whole frame.
  if (!anyFrame || sampleFrames <= 0) return;
  // Runs later on the main thread, where the meters may be touched. Everything is captured by
  // copy, since the caller's variables may be gone by then.
  TThread::Queue(nullptr, [broadcasterID, sampleFrames, format, peak] {
    // The list is read afresh, because frames may have come or gone since the call was queued.
    // Frames of other kinds fail the cast and are skipped.
    for (const TRegFrameHolder& h : globalRegisteredFrames()) {
      auto* meter = h.unregistered ? nullptr : dynamic_cast<TframeVolumeMeter*>(h.frame);
      if (!meter || meter->deviceID != broadcasterID) continue;
      try {
        meter->updateMeter(sampleFrames, waveFormatOf(format), peak);
      } catch (const Exception& e) {
        // An error in one meter is only logged, so the remaining meters are still updated and
        // nothing escapes into the main thread's queue.
        OutputDebugString("(TAudioConnectionManager.updateVolumeMeters) " + e.Message);
      }
    }
  });
}

// The result and the overflow flag come straight from the listener's queue. An unknown listener
// raises rather than returning false.
bool TAudioConnectionManager::getBuffer(const std::string& listenerID,
                                        std::vector<uint8_t>& buffer, bool& overflowed) {
  TCriticalSectionGuard guard(lock_);
  return findListener(listenerID, "TAudioConnectionManager.getBuffer")
      ->queue()
      .getBuffer(buffer, overflowed);
}

void TAudioConnectionManager::clearListenerQueue(const std::string& listenerID) {
  TCriticalSectionGuard guard(lock_);
  TAudioListener* l = findListener(listenerID, "TAudioConnectionManager.clearListenerQueue");
  l->queue().clear();
  // The slop buffer is emptied too; otherwise sound left in it from before the clear would come
  // ahead of the next mix.
  l->queue().clearTheSlopBuffer();
}

void TAudioConnectionManager::startListenerQueueLog(const std::string& listenerID) {
  TCriticalSectionGuard guard(lock_);
  findListener(listenerID, "TAudioConnectionManager.startListenerQueueLog")->queue().startLogging();
}

void TAudioConnectionManager::stopListenerQueueLog(const std::string& listenerID,
                                                   const std::string& fileName) {
  // The lock is held until the queue's stopLogging returns, so addBuffer on other threads waits
  // that long.
  TCriticalSectionGuard guard(lock_);
  findListener(listenerID, "TAudioConnectionManager.stopListenerQueueLog")
      ->queue()
      .stopLogging(fileName);
}

// The window is registered under the message number that mixSubMixBuffersIntoQueue sends.
// Unsubscribing must name the same number.
void TAudioConnectionManager::subscribeToListener(const std::string& listenerID, HWND window,
                                                  const std::string& name) {
  TCriticalSectionGuard guard(lock_);
  findListener(listenerID, "TAudioConnectionManager.subscribeToListener")
      ->subscribers()
      .subscribe(window, name, int32_t(WM_AUDIO_BUFFER_NOTICE));
}

void TAudioConnectionManager::unsubscribeFromListener(const std::string& listenerID, HWND window) {
  TCriticalSectionGuard guard(lock_);
  findListener(listenerID, "TAudioConnectionManager.unsubscribeFromListener")
      ->subscribers()
      .unsubscribe(window, int32_t(WM_AUDIO_BUFFER_NOTICE));
}

// Returns a copy; a change to it takes effect only through setBroadcasterVolumeThresholds, which
// replaces the whole set.
TVolumeThresholds TAudioConnectionManager::getBroadcasterVolumeThresholds(
    const std::string& broadcasterID) {
  TCriticalSectionGuard guard(lock_);
  return findBroadcaster(broadcasterID, "TAudioConnectionManager.getBroadcasterVolumeThresholds")
      ->volumeThresholds;
}

void TAudioConnectionManager::setBroadcasterVolumeThresholds(const std::string& broadcasterID,
                                                             const TVolumeThresholds& thresholds) {
  TCriticalSectionGuard guard(lock_);
  findBroadcaster(broadcasterID, "TAudioConnectionManager.setBroadcasterVolumeThresholds")
      ->volumeThresholds = thresholds;
}

TAudioFormatSimple TAudioConnectionManager::getBroadcasterAudioFormat(
    const std::string& broadcasterID) {
  TCriticalSectionGuard guard(lock_);
  return findBroadcaster(broadcasterID, "TAudioConnectionManager.getBroadcasterAudioFormat")
      ->format();
}

TAudioFormatSimple TAudioConnectionManager::getListenerAudioFormat(const std::string& listenerID) {
  TCriticalSectionGuard guard(lock_);
  return findListener(listenerID, "TAudioConnectionManager.getListenerAudioFormat")->format();
}

// The manager is made on the first call, which the language makes safe even when several threads
// call at once. It is never destroyed, so a thread still delivering sound while the program exits
// finds it intact.
TAudioConnectionManager& audioConnectionManager() {
  static TAudioConnectionManager* manager = new TAudioConnectionManager;  // lives to the end
  return *manager;
}
