/*
 * Collects bytes in one buffer, cuts a message off at a delimiter and parks the bytes behind it in
 * a second buffer. The isMessage and isLastMessage calls append through doIsMessage and then parse
 * in dodoIsMessage, which leaves the message as the data. The caller uses it and then calls
 * moveRemainderToFront before feeding more bytes. Between calls, searchStart_ and
 * leadingDelimiter_ remember how far the search has come.
 */
#include "transport/message_accumulator.h"

#include <algorithm>
#include <cstring>

#include "foundation/records/exception_classes.h"
#include "plat/errors.h"
#include "rtl/sysutils.h"

TMessageAccumulator::TMessageAccumulator(const std::string& delimiter, int32_t maxLength)
    : delimiter_(delimiter), maxLength_(maxLength) {
  if (maxLength <= 0)
    throw Exception(
        "(TMessageAccumulator.Create) The maximum length can not be less than or equal to 0.");
  data_.resize(size_t(maxLength));
  remainder_.resize(size_t(maxLength));
  clear();
}

// The data stays, but the search restarts at position 1 because the saved state was worked out for
// the old delimiter and its length.
void TMessageAccumulator::setDelimiter(const std::string& text) {
  if (text.empty())
    throw Exception("(TMessageAccumulator.setDelimiter) The delimiter can not be empty.");
  delimiter_ = text;
  searchStart_ = 1;
  leadingDelimiter_ = false;
}

void TMessageAccumulator::clear() {
  nextWrite_ = 1;
  remainderNextWrite_ = 1;
  searchStart_ = 1;
  leadingDelimiter_ = false;
}

void TMessageAccumulator::moveRemainderToFront() {
  // Without a remainder the used message is simply dropped and the accumulator is empty again.
  if (remainderNextWrite_ <= 1) {
    clear();
    return;
  }
  // Both buffers hold maxLength bytes: the remainder's becomes the data's, nothing is copied.
  data_.swap(remainder_);
  nextWrite_ = remainderNextWrite_;
  remainderNextWrite_ = 1;
  searchStart_ = 1;
  leadingDelimiter_ = false;
}

void TMessageAccumulator::addData(const void* data, int32_t count) {
  if (count <= 0) return;
  // The sum is taken in 64 bits so that a huge count cannot wrap. With maxLength 10 and no data, 9
  // bytes give 1 + 9 = 10 and fit, while 10 bytes give 11 and raise.
  if (int64_t(nextWrite_) + count > maxLength_)
    throw EBufferOverflow(
        "(TMessageAccumulator.addData) Maximum length for request exceeded. Number of bytes in "
        "message accumulator buffer = " +
        IntToStr(getDataLength()) + ". Number of bytes incoming = " + IntToStr(count) + ".");
  if (!data) throw Exception("(TMessageAccumulator.addData) The data pointer is unassigned.");
  std::memcpy(data_.data() + nextWrite_ - 1, data, size_t(count));
  nextWrite_ += count;
}

bool TMessageAccumulator::isMessage(IReceiveBufferForClientSocket* receiveBuffer, bool strip) {
  int32_t skipped = 0;
  // A null receive buffer becomes a null data pointer, which doIsMessage answers with an
  // exception.
  return doIsMessage(receiveBuffer ? receiveBuffer->getBuffer() : nullptr,
                     receiveBuffer ? receiveBuffer->getByteCount() : 0, strip, false, skipped);
}

bool TMessageAccumulator::isLastMessage(IReceiveBufferForClientSocket* receiveBuffer, bool strip,
                                        int32_t& skipped) {
  return doIsMessage(receiveBuffer ? receiveBuffer->getBuffer() : nullptr,
                     receiveBuffer ? receiveBuffer->getByteCount() : 0, strip, true, skipped);
}

bool TMessageAccumulator::isLastMessage(const void* data, int32_t count, bool strip,
                                        int32_t& skipped) {
  return doIsMessage(data, count, strip, true, skipped);
}

bool TMessageAccumulator::doIsMessage(const void* data, int32_t count, bool strip, bool findLast,
                                      int32_t& skipped) {
  // Tested before the count, so a null pointer raises here even with count 0, whereas addData
  // returns quietly for that.
  if (!data) throw Exception("(TMessageAccumulator.doIsMessage) The data pointer is unassigned.");
  skipped = 0;
  // Without new bytes there is no search: a whole message brought in by moveRemainderToFront is
  // reported by the next call that adds at least one byte.
  if (count <= 0) return false;
  if (int64_t(nextWrite_) + count > maxLength_)
    throw Exception(
        "(TMessageAccumulator.isLastMessage) Maximum length for request exceeded. Number of in "
        "message accumulator buffer = " +
        IntToStr(getDataLength()) + ". Number of bytes incoming = " + IntToStr(count) + ".");
  std::memcpy(data_.data() + nextWrite_ - 1, data, size_t(count));
  nextWrite_ += count;
  return dodoIsMessage(strip, findLast, skipped);
}

int32_t TMessageAccumulator::findDelimiter(int32_t from) const {
  const int32_t length = int32_t(delimiter_.size());
  // With 10 bytes held and a delimiter of 2, nextWrite_ is 11 and the last start is 9, covering
  // bytes 9 and 10.
  const int32_t lastStart = nextWrite_ - length;  // the last position a whole delimiter fits at
  const char* data = data_.data();
  const char lead = delimiter_[0];
  for (int32_t p = std::max(from, 1); p <= lastStart; ++p) {
    // A fixed first byte lets memchr jump to the next candidate; its range ends at lastStart, so a
    // hit has room for the whole delimiter. A leading '?' matches anything, so each position is
    // tried.
    if (lead != '?') {
      const void* hit = std::memchr(data + p - 1, lead, size_t(lastStart - p + 1));
      if (!hit) return 0;
      p = int32_t(static_cast<const char*>(hit) - data) + 1;
    }
    int32_t i = 1;
    while (i < length && (delimiter_[size_t(i)] == '?' || delimiter_[size_t(i)] == data[p - 1 + i]))
      ++i;
    if (i == length) return p;
  }
  return 0;
}

bool TMessageAccumulator::dodoIsMessage(bool strip, bool findLast, int32_t& skipped) {
  if (delimiter_.empty())
    throw Exception(
        "(TMessageAccumulator.dodoIsMessage) Message parsing can not be used if the message "
        "delimiter is empty.");
  skipped = 0;
  const int32_t length = int32_t(delimiter_.size());

  int32_t first = 1;
  if (!leadingDelimiter_) {
    first = findDelimiter(searchStart_);
    if (first == 0) {
      // The tail may hold the beginning of a delimiter, so the next search steps back by length -
      // 1 bytes. With nextWrite_ 11 and length 2 it resumes at 10, the last byte held.
      searchStart_ = std::max(1, nextWrite_ - length + 1);
      return false;
    }
    if (first == 1) {
      leadingDelimiter_ = true;
      searchStart_ = 1 + length;
    }
  }
  // A delimiter at the start ends no message: the first form has nothing to report while it
  // stands there.
  if (first == 1 && !findLast) return false;

  int32_t last = first, previous = 1, hits = 0;
  if (findLast) {
    // Each search starts behind the whole previous delimiter, so matches never overlap. For
    // "|a|b|" with delimiter "|", first is 1 and the hits are 3 and 5, which leaves previous 3,
    // last 5 and hits 2.
    int32_t from = first == 1 ? searchStart_ : first + length;
    for (int32_t hit; (hit = findDelimiter(from)) != 0; from = hit + length) {
      previous = last;
      last = hit;
      ++hits;
    }
    // Nothing but the delimiter at the start was found; the search resumes behind it, again
    // keeping a possibly split delimiter in view.
    if (last == 1) {
      searchStart_ = std::max(1 + length, nextWrite_ - length + 1);
      return false;
    }
  }
  // The empty lead-in before a delimiter at the start is no dropped message.
  skipped = hits - (first == 1 ? 1 : 0);

  // The bytes behind the last delimiter overwrite the remainder, or empty it when there are none,
  // so an earlier remainder must have been moved to the front by now.
  const int32_t after = last + length;
  const int32_t following = nextWrite_ - after;
  if (following > 0) {
    std::memcpy(remainder_.data(), data_.data() + after - 1, size_t(following));
    remainderNextWrite_ = following + 1;
    nextWrite_ = after;
  } else {
    remainderNextWrite_ = 1;
  }
  if (strip) {
    nextWrite_ -= length;
    if (nextWrite_ < 1)
      throw Exception(
          "(TMessageAccumulator.isLastMessage) The data \"next write\" index is less than 1.");
  }
  // Dropped messages and the delimiter before the newest one are cut off by sliding the data down;
  // memmove is needed because the ranges can overlap. For "a|b|c" with strip, previous is 2 and
  // nextWrite_ is 4, so one byte, "b", moves to position 1 and "c" is the remainder.
  if (hits > 0) {
    const int32_t from = previous + length;
    const int32_t count = nextWrite_ - from;
    std::memmove(data_.data(), data_.data() + from - 1, size_t(count));
    nextWrite_ = count + 1;
  }
  searchStart_ = 1;
  leadingDelimiter_ = false;
  return true;
}

bool TMessageAccumulator::lock(DWORD timeoutMs) {
  return waitForMutex("TMessageAccumulator.lock", timeoutMs);
}

void TMessageAccumulator::unlock() {
  // ReleaseMutex fails when the calling thread does not own the mutex, so an unpaired unlock
  // raises.
  if (!ReleaseMutex(mutex_.Handle()))
    throw Exception(
        "(TMessageAccumulator.unlock) The release of the mutex failed with error code: " +
        IntToStr(GetLastError()));
}

bool TMessageAccumulator::waitForMutex(const std::string& caller, DWORD timeoutMs) {
  // Only a timeout is reported as false; the other results that are not a success raise, naming
  // the caller.
  switch (mutex_.WaitFor(timeoutMs)) {
    case wrSignaled: return true;
    case wrTimeout: return false;
    case wrAbandoned:
      throw Exception(
          "(TMessageAccumulator.waitForMutex) The mutex was abandoned while trying to acquire "
          "ownership of it on behalf of caller: " +
          caller);
    case wrError:
      throw Exception(
          "(TMessageAccumulator.waitForMutex) Error(" + IntToStr(mutex_.LastError()) +
          ") occurred while attempting to acquire the Mutex on behalf of caller: " + caller);
    case wrIOCompletion:
      throw Exception(
          "(TMessageAccumulator.waitForMutex) IO completion wait result received while attempting "
          "to acquire the Mutex on behalf of caller: " +
          caller);
  }
  throw Exception(
      "(TMessageAccumulator.waitForMutex) Received an unknown wait result while   attempting to "
      "acquire the Mutex on behalf of caller: " +
      caller);
}
