#pragma once
// TMovieStorFrameLenAdapter: cuts the records of a sound store into chunks of one fixed byte
// size, through an accumulator of 50000 bytes; the last chunk may be padded with zeros.
//
// Threads: one thread at a time (the movie maker's job run), with its source reader; no lock.
// Never owns the source.
#include <cstdint>
#include <vector>

#include "transport/receive_buffer.h"

class TMovieStorageBase_reader;

class TMovieStorFrameLenAdapter {
 public:
  // A missing source raises "(TMovieStorFrameLenAdapter.Create) The source stream is
  // unassigned.".
  explicit TMovieStorFrameLenAdapter(TMovieStorageBase_reader* source);
  ~TMovieStorFrameLenAdapter();

  // The next count bytes of the store's data; empty once the store and the accumulator are
  // both exhausted. When fewer than count bytes remain: with errorIfShort a raise, otherwise
  // the rest followed by zeros up to count.
  std::vector<uint8_t> getNextChunk(int32_t count, bool errorIfShort);
  // Empties the accumulator.
  void clear();

  static constexpr int32_t kAccumulatorSize = 50000;

 private:
  TMovieStorageBase_reader* source_;
  IPtr<IReceiveBufferForClientSocket> accumulator_;
};
