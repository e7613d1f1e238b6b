#pragma once
// The account's application ("voxhub") and its streams: one per partner unless a second is
// forced, numbered by the connecting side's counter (from 1), each with the data waiting to be
// read, kept byte for byte. Main thread only; it never tells anyone (the account does).
#include <string>
#include <vector>

namespace skstandin {

struct Stream {
  std::string partner;
  int number = 0;
  std::string waiting;

  std::string name() const { return partner + ":" + std::to_string(number); }
};

class AppStreams {
 public:
  static constexpr const char* kApp = "voxhub";

  bool exists() const { return exists_; }
  void create() { exists_ = true; }
  // Drops the application and its streams; the partners that had one.
  std::vector<std::string> remove();

  int nextNumber() { return counter_++; }
  Stream* find(const std::string& partner, int number);
  // "<p>:<n>" as a program names a stream.
  Stream* find(const std::string& name);
  Stream* firstWith(const std::string& partner);
  Stream& add(const std::string& partner, int number);
  bool close(const std::string& partner, int number);
  // Closes the partner's streams; whether there were any.
  bool closeAll(const std::string& partner);
  const std::vector<Stream>& streams() const { return streams_; }

  // "APPLICATION voxhub STREAMS <p>:<n> ..." (no blank after STREAMS when empty).
  std::string listText() const;
  // "APPLICATION voxhub RECEIVED <p>:<n>=<waiting>".
  static std::string receivedText(const Stream& s);

 private:
  bool exists_ = false;
  int counter_ = 1;
  std::vector<Stream> streams_;
};

}  // namespace skstandin
