#pragma once
// TPostBufferToCollection: one sound block on its way to a buffer store's posting thread: the
// channel's buffer ID, a private copy of the bytes, the sample time and how it is to be added
// (post type 0 plain, 1 with the sample time of the master channel).
//
// Threads: made on the producer's thread (a capture callback that must not block), read on the
// posting thread; nothing changes it after it is made.
// Never: it never refers to the producer's memory (the bytes are copied once, at creation).
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"

inline constexpr uint8_t POST_TYPE_ADD = 0;
inline constexpr uint8_t POST_TYPE_ADD_WITH_SAMPLE_TIME = 1;

class IPostBufferToCollection : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IPostBufferToCollection, "{C8A82EEC-BECC-4F60-94D0-F11BD426DD68}")
  virtual std::string getBufferID() = 0;
  virtual double getSampleTime() = 0;
  virtual const uint8_t* getData() = 0;
  virtual int32_t getDataLength() = 0;
  virtual bool getRemoveWhenDrained() = 0;
  virtual uint8_t getPostType() = 0;
};

class TPostBufferToCollection : public TPostMessageUserData,
                                public virtual IPostBufferToCollection {
 public:
  RTL_CLASS_NAME(TPostBufferToCollection, TPostMessageUserData)
  // Copies length bytes of data (none for a length of 0 or less).
  TPostBufferToCollection(const std::string& bufferID, const void* data, int32_t length,
                          double sampleTime, bool removeWhenDrained, uint8_t postType);

  std::string getBufferID() override { return bufferID_; }
  double getSampleTime() override { return sampleTime_; }
  const uint8_t* getData() override { return data_.data(); }
  int32_t getDataLength() override { return int32_t(data_.size()); }
  bool getRemoveWhenDrained() override { return removeWhenDrained_; }
  uint8_t getPostType() override { return postType_; }

 private:
  const std::string bufferID_;
  const std::vector<uint8_t> data_;
  const double sampleTime_;
  const bool removeWhenDrained_;
  const uint8_t postType_;
};
