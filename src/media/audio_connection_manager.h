#pragma once
// TAudioConnectionManager (named TAudioQueueRepository in some of its texts): the sound routing
// layer. Broadcasters (named sources) and listeners (named sinks, each with its own format and
// queue) are registered by ID; connections join a broadcaster to a listener. Every buffer a
// broadcaster delivers (addBuffer) goes into the sub-mix buffer of each of its connections; each
// listener whose master connection (the first made into it, or the next one left when that one
// goes) comes from that broadcaster is then mixed: d seconds (the buffer's length) from every
// connection into it, resampled to its rate, summed, clamped to its PCM format and added to its
// queue, and its subscribers get message WM_AUDIO_BUFFER_NOTICE with a TAudioBufferRecordedMsg
// (or a TAudioOverflowErrorMsg when the queue overflowed). A consumer reads the mix with
// getBuffer. Volume meter frames bound to a broadcaster's ID are shown each block's peak on the
// GUI thread.
//
// The process has one instance, made on first use (audioConnectionManager()).
//
// Threads: any thread; every operation runs under the manager's lock. Producers (capture
// threads) call addBuffer, consumers getBuffer; subscriptions change on the GUI thread.
// Never: it never waits for a consumer; a full listener queue drops its oldest buffer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/audio/audio_formats.h"
#include "foundation/system/device_wrapper.h"
#include "media/audio_connection.h"
#include "plat/critical_section.h"
#include "plat/types.h"
#include "rtl/exception.h"

RTL_DECLARE_EXCEPTION(EInvalidBroadcasterID, Exception)
RTL_DECLARE_EXCEPTION(EInvalidListenerID, Exception)

class TAudioConnectionManager {
 public:
  TAudioConnectionManager() = default;
  ~TAudioConnectionManager();
  TAudioConnectionManager(const TAudioConnectionManager&) = delete;
  TAudioConnectionManager& operator=(const TAudioConnectionManager&) = delete;

  // --- the ends (an ID already taken raises) ---
  void addStreamingBroadcaster(const std::string& id, const TAudioFormatSimple& format,
                               TDevice* device = nullptr);
  // samples: the whole wave file, mono, in the format.
  void addWaveFileBroadcaster(const std::string& id, const TAudioFormatSimple& format,
                              const TDynamicExtendedArray& samples);
  // The queue holds queueSlots - 1 buffers of bufferMilliseconds each.
  void addListener(const std::string& id, const TAudioFormatSimple& format,
                   int32_t queueSlots, int32_t bufferMilliseconds, TDevice* device = nullptr);
  bool hasBroadcaster(const std::string& id);
  bool hasListener(const std::string& id);

  // --- connections ---
  void addConnection(const std::string& broadcasterID, const std::string& listenerID);
  // Marks the connections of the broadcaster, of the listener, or between the two deleted and
  // removes them.
  void disconnectBroadcaster(const std::string& broadcasterID);
  void disconnectListener(const std::string& listenerID);
  void disconnect(const std::string& broadcasterID, const std::string& listenerID);
  int32_t connectionCount();
  // The broadcaster of the listener's master connection ("" when it has none).
  std::string masterBroadcasterOf(const std::string& listenerID);

  // --- sound ---
  // PCM bytes of the broadcaster's format. Raises the designed texts: no such broadcaster, a
  // sub-mix overflow (after the buffer has been mixed: the oldest samples were dropped), a
  // listener without a master under the strictness switch.
  void addBuffer(const std::string& broadcasterID, const std::vector<uint8_t>& bytes);
  // The listener's next mixed buffer; false when its queue is empty.
  bool getBuffer(const std::string& listenerID, std::vector<uint8_t>& buffer, bool& overflowed);
  void clearListenerQueue(const std::string& listenerID);
  void startListenerQueueLog(const std::string& listenerID);
  // Ends the log and writes what it collected to the file.
  void stopListenerQueueLog(const std::string& listenerID, const std::string& fileName);

  // --- subscribers (GUI thread) ---
  void subscribeToListener(const std::string& listenerID, HWND window, const std::string& name);
  void unsubscribeFromListener(const std::string& listenerID, HWND window);

  // --- formats and thresholds ---
  TVolumeThresholds getBroadcasterVolumeThresholds(const std::string& broadcasterID);
  void setBroadcasterVolumeThresholds(const std::string& broadcasterID,
                                      const TVolumeThresholds& thresholds);
  TAudioFormatSimple getBroadcasterAudioFormat(const std::string& broadcasterID);
  TAudioFormatSimple getListenerAudioFormat(const std::string& listenerID);

  // A listener without a master connection raises in addBuffer while this is on (off by
  // default).
  static void setStrictMasterCheck(bool on);

 private:
  TAudioBroadcaster* findBroadcaster(const std::string& id, const char* caller);
  TAudioListener* findListener(const std::string& id, const char* caller);
  void removeDeletedConnections();
  void electMasters();
  // Mixes d seconds into the listener and notifies its subscribers.
  void mixSubMixBuffersIntoQueue(TAudioListener* listener, const std::string& broadcasterID,
                                 long double seconds);
  void updateVolumeMeters(const std::string& broadcasterID, int32_t sampleFrames,
                          const TAudioFormatSimple& format, int32_t peak);

  TCriticalSection lock_;
  std::vector<std::unique_ptr<TAudioBroadcaster>> broadcasters_;
  std::vector<std::unique_ptr<TAudioListener>> listeners_;
  std::vector<std::unique_ptr<TAudioConnection>> connections_;
};

// The process's manager, made on the first call.
TAudioConnectionManager& audioConnectionManager();
