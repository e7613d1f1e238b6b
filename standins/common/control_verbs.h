#pragma once
// A stand-in's control channel with the verbs every stand-in knows, and the stand-in's own verbs
// registered on top:
//   PING                 "OK" (or the stand-in's own pong text)
//   JOURNAL since=<seq>  "OK n" and the journal lines from seq (1 unless told)
//   FAULT <kind> ...     "OK <id>", or "ERR <why>" (the stand-in reads the line)
//   FAULTS               "OK n" and one line an armed fault
//   CLEAR-FAULTS         "OK"
//   RELEASE [id]         "OK released=<n>" (or "OK <n>"): what fault id holds, all for none or 0
//   QUIT                 "OK", then the stand-in ends
// and "ERR unknown verb <verb>" for a verb no one knows. Which control lines go to the journal is
// the stand-in's choice: every line and its answer, those that change something (not PING,
// JOURNAL, FAULTS nor the reading verbs it names), or none.
//
// Main thread only (the channel's sockets live there); a verb must never block: the stand-in's
// windows and connections wait meanwhile.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control_channel.h"
#include "control_line.h"
#include "fault_list.h"
#include "journal.h"
#include "plat/thread_checker.h"

namespace standin {

// The answers a verb gives: "OK [text]", "ERR text", "OK n" and the n lines.
ControlReply controlOk(const std::string& text = "");
ControlReply controlError(const std::string& text);
ControlReply controlLines(std::vector<std::string> lines);

// Which control lines the journal gets ("in", the line as it came; "out", the answer's head).
enum class ControlJournalling { every, changes, none };

// What the shared verbs act on: the stand-in's journal, its faults, its held replies, its end.
struct SharedVerbs {
  Journal& journal;
  FaultList& faults;
  // FAULT: arms the line's fault (the kind is its first word); the ID, or 0 with error set.
  std::function<int(const ControlLine& line, std::string& error)> arm;
  // RELEASE: lets go what the fault with that ID holds (0: all that is held); how many.
  std::function<int(int id)> release;
  // QUIT: ends the stand-in's loop once the answer is written.
  std::function<void()> quit;
  ControlJournalling journalling = ControlJournalling::changes;
  std::string pingReply = "OK";
  std::string releasedPrefix = "released=";  // RELEASE's answer: "OK " + prefix + count
};

class ControlVerbs {
 public:
  using Verb = std::function<ControlReply(const ControlLine& line)>;
  // Whether a line of a verb only reads (not journalled when only changes are).
  using Reads = std::function<bool(const ControlLine& line)>;

  explicit ControlVerbs(SharedVerbs shared);
  ~ControlVerbs();
  ControlVerbs(const ControlVerbs&) = delete;
  ControlVerbs& operator=(const ControlVerbs&) = delete;

  // The stand-in's own verb (one of the shared names: it replaces that one).
  void add(const std::string& verb, Verb answer, Reads reads = {});
  // Listens on 127.0.0.1:port (0: chosen); false when the port cannot be taken.
  bool listen(int port);
  int port() const;

  // The answer to a line read from the channel (raw: the line as it came).
  ControlReply answer(const ControlLine& line, const std::string& raw);

 private:
  struct Entry {
    Verb answer;
    Reads reads;
  };
  void addShared();
  bool journalled(const ControlLine& line) const;

  SharedVerbs shared_;
  std::map<std::string, Entry> verbs_;
  std::unique_ptr<ControlChannel> channel_;
  plat::ThreadChecker ownerThread_;
};

// RELEASE's fault ID: its first word or id=; 0 for none (everything held); -1 for one that is
// not a number (nothing is released).
int releaseId(const ControlLine& line);

}  // namespace standin
