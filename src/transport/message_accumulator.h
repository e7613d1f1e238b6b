#pragma once
// TMessageAccumulator: collects bytes that arrive in pieces and cuts them into messages at a
// delimiter ("?" in the delimiter matches any byte); or, without a delimiter, a bounded queue.
// It holds at most maxLength - 1 bytes and never grows: both buffers are allocated once.
//
// Threads: it does not lock by itself. Threads that share one bracket every use with
// lock/unlock (the mutex belongs to the thread that took it, which may take it again).
//
// The delimiter search resumes where the last one stopped, so each byte is looked at a bounded
// number of times however it is cut into pieces.
#include <cstdint>
#include <string>
#include <vector>

#include "plat/sync.h"
#include "transport/receive_buffer.h"

class TMessageAccumulator {
 public:
  // maxLength 0 or less raises; the delimiter may be empty until parsing is asked for.
  TMessageAccumulator(const std::string& delimiter, int32_t maxLength);
  TMessageAccumulator(const TMessageAccumulator&) = delete;
  TMessageAccumulator& operator=(const TMessageAccumulator&) = delete;

  // The data from position 1; the pointer holds until the next moveRemainderToFront.
  char* getBuffer() { return data_.data(); }
  int32_t getDataLength() const { return nextWrite_ - 1; }
  int32_t getRemainderLength() const { return remainderNextWrite_ - 1; }
  const char* getRemainder() const { return remainder_.data(); }
  int32_t getMaxLength() const { return maxLength_; }
  const std::string& getDelimiter() const { return delimiter_; }
  // An empty delimiter raises.
  void setDelimiter(const std::string& text);

  void clear();
  // After a found message has been used: the bytes that followed it become the data (the two
  // buffers change places; nothing is copied).
  void moveRemainderToFront();
  // Appends without parsing; bytes that do not fit raise EBufferOverflow and nothing is added.
  void addData(const void* data, int32_t count);

  // Append and look for the first message: the bytes before the first delimiter (with it,
  // unless strip); what follows goes to the remainder. A delimiter at the very start of the
  // data never ends a message.
  bool isMessage(IReceiveBufferForClientSocket* receiveBuffer, bool strip);
  // Append and keep only the newest complete message (the bytes between the last two
  // delimiters); skipped counts the complete messages dropped before it.
  bool isLastMessage(IReceiveBufferForClientSocket* receiveBuffer, bool strip, int32_t& skipped);
  bool isLastMessage(const void* data, int32_t count, bool strip, int32_t& skipped);

  // True when the mutex was taken within timeoutMs; abandonment and wait errors raise.
  bool lock(DWORD timeoutMs);
  void unlock();

 private:
  bool doIsMessage(const void* data, int32_t count, bool strip, bool findLast, int32_t& skipped);
  bool dodoIsMessage(bool strip, bool findLast, int32_t& skipped);
  // 1-based position of the first delimiter lying wholly in data[from .. nextWrite - 1], or 0.
  int32_t findDelimiter(int32_t from) const;
  bool waitForMutex(const std::string& caller, DWORD timeoutMs);

  std::string delimiter_;
  int32_t maxLength_;
  std::vector<char> data_;  // position p (1-based) is data_[p - 1]
  std::vector<char> remainder_;
  int32_t nextWrite_ = 1;
  int32_t remainderNextWrite_ = 1;
  int32_t searchStart_ = 1;
  // A delimiter stands at data position 1 (found by an earlier search): it ends no message, and
  // searchStart then tells where the search for the next one resumes.
  bool leadingDelimiter_ = false;
  TMutex mutex_;
};
