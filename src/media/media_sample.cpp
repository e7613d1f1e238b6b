/*
 * Settles a pin's buffer properties under a lock and makes samples of the agreed size.
 */
#include "media/media_sample.h"

#include <algorithm>

HRESULT TMemAllocator::SetProperties(const ALLOCATOR_PROPERTIES& request,
                                     ALLOCATOR_PROPERTIES& actual) {
  std::lock_guard<std::mutex> guard(lock_);
  // A refused request leaves the earlier properties and actual untouched.
  if (request.cbBuffer <= 0) return E_FAIL;
  properties_.cBuffers = std::max(request.cBuffers, 1);
  properties_.cbBuffer = request.cbBuffer;
  properties_.cbAlign = 1;
  properties_.cbPrefix = 0;
  actual = properties_;
  return S_OK;
}

ALLOCATOR_PROPERTIES TMemAllocator::properties() {
  std::lock_guard<std::mutex> guard(lock_);
  return properties_;
}

std::unique_ptr<TMediaSample> TMemAllocator::GetBuffer() {
  // Each call allocates a new sample; cBuffers sets no limit here. Before SetProperties succeeds
  // the size is 0.
  return std::make_unique<TMediaSample>(properties().cbBuffer);
}
