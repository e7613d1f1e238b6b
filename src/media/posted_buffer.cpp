/*
 * Builds a posted sound block by copying the caller's bytes in the initialiser list, since the
 * const members cannot be filled later.
 */
#include "media/posted_buffer.h"

namespace {

std::vector<uint8_t> copyOf(const void* data, int32_t length) {
  // Null data or a length of 0 or less gives an empty block, whose getDataLength is 0.
  if (!data || length <= 0) return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + length);
}

}  // namespace

TPostBufferToCollection::TPostBufferToCollection(const std::string& bufferID, const void* data,
                                                 int32_t length, double sampleTime,
                                                 bool removeWhenDrained, uint8_t postType)
    : TPostMessageUserData("TPostBufferToCollection"),
      bufferID_(bufferID),
      data_(copyOf(data, length)),
      sampleTime_(sampleTime),
      removeWhenDrained_(removeWhenDrained),
      postType_(postType) {}
