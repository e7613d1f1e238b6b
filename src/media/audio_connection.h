#pragma once
// The ends and the joins of the sound routing: a broadcaster (a named sound source: a stream
// such as the local microphone, or one whole wave file), a listener (a named sink that receives,
// in its own format, the mix of what its broadcasters deliver, as equal-sized buffers in its
// queue, and tells its subscriber windows of each one), and the connection between the two,
// which holds a sub-mix buffer of the broadcaster's kind and the resampler between their rates.
//
// Threads: made and changed under the routing manager's lock (audio_connection_manager.h); a
// listener's queue and subscriber list carry their own locks.
// Never: a connection never joins rates its resampler cannot convert (equal, or a factor of two).
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/audio/audio_formats.h"
#include "foundation/messaging/subscriber_forms.h"
#include "foundation/system/device_wrapper.h"
#include "media/audio_queue.h"
#include "media/audio_resample.h"
#include "media/audio_sample_conversions.h"
#include "media/sub_mix_buffer.h"
#include "rtl/datetime.h"
#include "rtl/object.h"

class TAudioElement : public TObject {
 public:
  RTL_CLASS_NAME(TAudioElement, TObject)
  // device: may be null (the element is always ready); not owned.
  TAudioElement(const std::string& id, const TAudioFormatSimple& format, TDevice* device);
  ~TAudioElement() override = default;

  const std::string& id() const { return id_; }
  const TAudioFormatSimple& format() const { return format_; }
  TDevice* device() const { return device_; }
  bool isReady() const { return !device_ || device_->isReady(); }

  int32_t connectionCount = 0;
  bool deleted = false;

  virtual void open() {}
  virtual void close() {}

 private:
  std::string id_;
  TAudioFormatSimple format_;
  TDevice* device_;
};

class TAudioBroadcaster : public TAudioElement {
 public:
  RTL_CLASS_NAME(TAudioBroadcaster, TAudioElement)
  using TAudioElement::TAudioElement;
  // A sub-mix buffer of this broadcaster's kind for a new connection.
  virtual std::unique_ptr<TSubMixBuffer> makeSubMixBuffer() const = 0;

  TVolumeThresholds volumeThresholds;
};

class TAudioBroadcasterStreaming final : public TAudioBroadcaster {
 public:
  RTL_CLASS_NAME(TAudioBroadcasterStreaming, TAudioBroadcaster)
  using TAudioBroadcaster::TAudioBroadcaster;
  std::unique_ptr<TSubMixBuffer> makeSubMixBuffer() const override;
};

class TAudioBroadcasterWaveFile final : public TAudioBroadcaster {
 public:
  RTL_CLASS_NAME(TAudioBroadcasterWaveFile, TAudioBroadcaster)
  // samples: the whole file's sound in the format (mono).
  TAudioBroadcasterWaveFile(const std::string& id, const TAudioFormatSimple& format,
                            TDynamicExtendedArray samples);
  std::unique_ptr<TSubMixBuffer> makeSubMixBuffer() const override;

 private:
  TDynamicExtendedArray samples_;
};

class TAudioListener final : public TAudioElement {
 public:
  RTL_CLASS_NAME(TAudioListener, TAudioElement)
  // The queue holds queueSlots - 1 buffers of bufferMilliseconds of the listener's format.
  TAudioListener(const std::string& id, const TAudioFormatSimple& format, TDevice* device,
                 int32_t queueSlots, int32_t bufferMilliseconds);

  TAudioQueue& queue() { return *queue_; }
  TSubscriberForms& subscribers() { return subscribers_; }
  TDateTime lastMixTime = 0;

 private:
  std::unique_ptr<TAudioQueue> queue_;
  TSubscriberForms subscribers_;
};

class TAudioConnection final : public TObject {
 public:
  RTL_CLASS_NAME(TAudioConnection, TObject)
  // A sub-mix buffer of the broadcaster's kind and a resampler from its rate to the listener's.
  // Both ends must be mono 16-bit and their rates equal or a factor of two apart, else raises
  // "(TAudioConnection.Create) The broadcaster's format (…) cannot be converted to the
  // listener's format (…).". Counts itself in both ends (the manager uncounts it when it
  // removes it).
  TAudioConnection(TAudioBroadcaster* broadcaster, TAudioListener* listener);
  ~TAudioConnection() override = default;

  TAudioBroadcaster* broadcaster() const { return broadcaster_; }
  TAudioListener* listener() const { return listener_; }
  TSubMixBuffer& subMixBuffer() { return *subMix_; }
  // The samples of d seconds from the sub-mix buffer, at the listener's rate.
  TDynamicExtendedArray takeForListener(long double seconds);
  // A wave-file connection whose samples are all used up.
  bool exhausted() const;

  bool deleted = false;
  bool master = false;

 private:
  TAudioBroadcaster* broadcaster_;
  TAudioListener* listener_;
  std::unique_ptr<TSubMixBuffer> subMix_;
  TAudioResample resample_;
};
