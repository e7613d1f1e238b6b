#pragma once
// The desktop broker: one process per desktop that keeps the desktop's registered message
// numbers and its table of windows (the top-level ones and their children), and routes posts,
// sends and broadcasts between the processes connected to it. Single-threaded: run() polls the
// listening socket and every connection. A connecting process of another user is closed at
// once, unheard. A connection that closes takes its windows with it, and the sends waiting on it
// are answered "no window". A process does not wait for its window records to be taken: it
// writes them and goes on, so before the broker answers a question (a list, a ping, a broadcast)
// it takes in every byte its connections hold; what a process wrote before another asked is in
// the answer. run() returns when no process has been connected for `lingerMs`.
// Registered numbers outlive the broker: each new one is appended to the atoms file before it is
// given out, and a broker that takes over the desktop starts from that file, so a name keeps its
// number however often the broker is replaced. A process that rejoins declares the numbers it
// holds; a declared number is kept when its name is new and the number is free.
// The desktop's clipboard (one text, any bytes, at most kMaxClipboardBytes) lives here only: a
// broker starts with an empty clipboard, so its text is gone when the broker is replaced.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plat/desktop_protocol.h"

namespace broker {

class DesktopBroker {
 public:
  // `atomsPath`: the file of registered numbers ("" for none).
  DesktopBroker(int listenFd, unsigned lingerMs, const std::string& atomsPath = {});
  ~DesktopBroker();
  DesktopBroker(const DesktopBroker&) = delete;
  DesktopBroker& operator=(const DesktopBroker&) = delete;

  // Serves until idle for the linger time; closes the listening socket before it returns.
  void run();

 private:
  using Message = plat::desktop::Message;

  struct Client {
    int fd = -1;
    uint64_t id = 0;
    uint32_t pid = 0;
    bool welcomed = false;
    bool dead = false;
    plat::desktop::FrameReader in;
    std::string out;
  };
  // A window's place among the others: when its process made it, then when it was heard of.
  // Processes write their windows without waiting, so one made after another may be read first.
  using Place = std::pair<int64_t, uint64_t>;
  struct Window {
    Place place;
    uint64_t owner = 0;  // client id
    uint32_t pid = 0;
    uint32_t tid = 0;
    uint64_t parent = 0;  // 0: a top-level window
    std::string className;
    std::string title;
  };
  struct Route {
    uint64_t sender = 0;  // client id
    uint64_t sendId = 0;  // the sender's id of the send
    uint64_t target = 0;  // client id
  };

  void accept();
  bool readFrom(Client& c);  // true when it read anything
  // Takes in what every connection holds now, until none holds more; `busy`, being read
  // already, keeps its order.
  void takeInEverything(const Client* busy = nullptr);
  // Answers the questions put off until everything was taken in.
  void answerPutOff();
  void answerQuestion(Client& c, const Message& m);
  void writeTo(Client& c);
  void handle(Client& c, Message& m);
  void queue(Client& c, const Message& m);
  void toOthers(const Client& except, const Message& m);
  void drop(Client& c);     // marks it gone
  void cleanUp(Client& c);  // takes its windows and sends off the tables
  void removeDead();
  Client* client(uint64_t id);
  // The number of a name (lower case), given now when it has none (`held` when that is free);
  // 0 when none is left.
  uint32_t atomFor(const std::string& key, int64_t held);
  void loadAtoms(const std::string& path);                 // and rewrites a damaged file
  bool remember(const std::string& key, uint32_t number);  // false when name or number is taken
  void store(const std::string& key, uint32_t number);     // appends to the file

  int listenFd_;
  unsigned lingerMs_;
  uint64_t nextClient_ = 1;
  uint64_t nextSeq_ = 1;
  uint64_t nextRoute_ = 1;
  uint32_t nextAtom_ = uint32_t(plat::desktop::kFirstAtom);
  std::map<uint64_t, std::unique_ptr<Client>> clients_;
  std::map<uint64_t, Window> windows_;     // by handle
  std::map<Place, uint64_t> order_;        // place -> handle, oldest first
  std::map<std::string, uint32_t> atoms_;  // lower-case name -> number
  std::set<uint32_t> numbers_;             // the numbers given
  int atomsFd_ = -1;
  std::map<uint64_t, Route> routes_;
  std::optional<std::string> clipboard_;              // nullopt: no text (an empty one is a text)
  std::vector<std::pair<uint64_t, Message>> putOff_;  // client id, its list or ping
  bool takingIn_ = false;
};

}  // namespace broker
