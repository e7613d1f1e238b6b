/*
 * Recuts a store's records into chunks of the size the caller asks for. getNextChunk moves whole
 * records into an accumulator until it holds enough, hands out the requested bytes and keeps the
 * rest for the next call.
 */
#include "moviemaker/movie_stor_frame_len_adapter.h"

#include <cstring>

#include "moviemaker/movie_storage_reader.h"
#include "rtl/exception.h"

// The source is not owned and is never deleted here, so it must outlive the adapter.
TMovieStorFrameLenAdapter::TMovieStorFrameLenAdapter(TMovieStorageBase_reader* source)
    : source_(source) {
  if (!source_)
    throw Exception("(TMovieStorFrameLenAdapter.Create) The source stream is unassigned.");
  accumulator_ = newReceiveBufferForClientSocket(kAccumulatorSize);
}

TMovieStorFrameLenAdapter::~TMovieStorFrameLenAdapter() = default;

std::vector<uint8_t> TMovieStorFrameLenAdapter::getNextChunk(int32_t count, bool errorIfShort) {
  std::vector<uint8_t> result;
  if (count <= 0)
    throw Exception(
        "(TMovieStorFrameLenAdapter.getNextChunk) The number of bytes requested is less than or "
        "equal to 0.");
  if (!source_)
    throw Exception("(TMovieStorFrameLenAdapter.getNextChunk) The source stream is unassigned.");
  // The result is empty only when store and accumulator are both used up; bytes left over are
  // still served after the store's end.
  if (source_->getIsEOF() && accumulator_->getByteCount() == 0) return result;

  result.resize(size_t(count));
  int32_t recordNumber = 0;
  TDateTime timestamp = 0;
  std::vector<uint8_t> data;
  while (accumulator_->getByteCount() < count && !source_->getIsEOF()) {
    source_->readNextRecord(recordNumber, timestamp, data);
    accumulator_->addBuffer(data);
  }
  if (accumulator_->getByteCount() >= count) {
    accumulator_->extract(result.data(), count);
    return result;
  }
  if (errorIfShort)
    throw Exception(
        "(TMovieStorFrameLenAdapter.getNextChunk) The source stream does not have enough bytes to "
        "satisfy the request and error reporting was requested.");
  // The last chunk keeps its full length: with 300 bytes left and 800 requested, 500 zeros follow
  // the data.
  std::memset(result.data(), 0, result.size());
  accumulator_->extract(result.data(), accumulator_->getByteCount());
  return result;
}

// Drops the buffered bytes without moving the source, so the next chunk begins with the next
// unread record.
void TMovieStorFrameLenAdapter::clear() {
  if (!accumulator_)
    throw Exception("(TMovieStorFrameLenAdapter.clear) The accumulator buffer is not assigned.");
  accumulator_->clear();
}
