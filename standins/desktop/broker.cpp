/*
 * Serves the processes of one desktop from a single poll loop: run() accepts connections,
 * readFrom() cuts their bytes into messages, handle() changes the tables and queue() sends answers
 * and notices. The tables refer to a process by its client id, and client() finds nothing for one
 * that has gone. drop() only marks a connection; removeDead(), at the end of a pass, takes it off
 * the tables. windows_ and order_ have to change together, as do atoms_ and numbers_.
 */
#include "broker.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "rtl/sysutils.h"

namespace broker {

namespace {

using plat::desktop::DataKind;
using plat::desktop::FrameReader;
using plat::desktop::kBroadcastToSender;
using plat::desktop::kClipboardHasText;
using plat::desktop::kFirstAtom;
using plat::desktop::kLastAtom;
using plat::desktop::kMaxClipboardBytes;
using plat::desktop::kProtocolVersion;
using plat::desktop::Message;
using plat::desktop::Op;
using plat::desktop::SendStatus;
using plat::desktop::WindowEntry;

constexpr size_t kMaxPendingOut = 256u << 20;  // a process that stops reading is dropped
constexpr size_t kMaxAtomsFile = 16u << 20;    // far more than every number's name

// Writes all of `bytes`; false on an error.
bool writeAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

Message atomRecord(const std::string& key, uint32_t number) {
  Message m;
  m.op = Op::Registered;
  m.text1 = key;
  m.result = number;
  return m;
}

uint64_t nowMs() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// The clock a process stamps its windows with.
int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The window comes as auto because DesktopBroker::Window is private and cannot be named here. The
// parent travels in wParam, where WindowAdd carries it too.
Message windowMessage(Op op, uint64_t hwnd, const auto& w) {
  Message m;
  m.op = op;
  m.hwnd = hwnd;
  m.pid = w.pid;
  m.tid = w.tid;
  m.wParam = w.parent;
  m.text1 = w.className;
  m.text2 = w.title;
  return m;
}

}  // namespace

DesktopBroker::DesktopBroker(int listenFd, unsigned lingerMs, const std::string& atomsPath)
    : listenFd_(listenFd), lingerMs_(lingerMs) {
  if (!atomsPath.empty()) loadAtoms(atomsPath);
}

DesktopBroker::~DesktopBroker() {
  for (auto& [id, c] : clients_) ::close(c->fd);
  if (listenFd_ >= 0) ::close(listenFd_);
  if (atomsFd_ >= 0) ::close(atomsFd_);
}

void DesktopBroker::loadAtoms(const std::string& path) {
  // The file is a run of Registered frames (text1 the name in lower case, result the number).
  bool clean = true;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    FrameReader reader;
    char buf[65536];
    size_t total = 0;
    ssize_t n = 0;
    Message m;
    FrameReader::Result r = FrameReader::Result::NeedMore;
    while (r != FrameReader::Result::Bad && total < kMaxAtomsFile &&
           (n = ::read(fd, buf, sizeof buf)) > 0) {
      total += size_t(n);
      reader.feed(buf, size_t(n));
      while ((r = reader.next(m)) == FrameReader::Result::Message) {
        const std::string key = LowerCase(m.text1);
        // The range is checked before the number is narrowed to 32 bits, and remember() comes last
        // so that a bad record is not kept. The first record of a name or number wins.
        if (m.op != Op::Registered || key.empty() || key != m.text1 || m.result < kFirstAtom ||
            m.result > kLastAtom || !remember(key, uint32_t(m.result)))
          clean = false;
      }
    }
    // Sound only when the end was reached and no part of a frame is left over. A read error leaves
    // n at -1, and stopping at the size limit leaves it above 0.
    clean = clean && n == 0 && r == FrameReader::Result::NeedMore && reader.empty();
    ::close(fd);
  } else if (errno != ENOENT) {
    clean = false;
  }
  if (!clean) {
    // Keep what could be read, in a sound file from here on.
    std::string all;
    for (const auto& [key, number] : atoms_)
      plat::desktop::appendFrame(all, atomRecord(key, number));
    // Written beside the old file and renamed over it, so that a write that fails midway leaves
    // the old one in place.
    const std::string fresh = path + ".new";
    int out = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    const bool written = out >= 0 && writeAll(out, all);
    if (out >= 0) ::close(out);
    if (!written || ::rename(fresh.c_str(), path.c_str()) != 0) ::unlink(fresh.c_str());
  }
  // Opened after the rename: an earlier descriptor would go on appending to the replaced file. If
  // this fails, store() writes nothing and new numbers live in memory only.
  atomsFd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool DesktopBroker::remember(const std::string& key, uint32_t number) {
  if (atoms_.count(key) || numbers_.count(number)) return false;
  atoms_.emplace(key, number);
  numbers_.insert(number);
  return true;
}

void DesktopBroker::store(const std::string& key, uint32_t number) {
  std::string frame;
  plat::desktop::appendFrame(frame, atomRecord(key, number));
  // A number that could not be kept is still this broker's to give; rejoining processes
  // declare it to the next one.
  if (atomsFd_ >= 0) writeAll(atomsFd_, frame);
}

uint32_t DesktopBroker::atomFor(const std::string& key, int64_t held) {
  if (auto it = atoms_.find(key); it != atoms_.end()) return it->second;
  uint32_t number = 0;
  // A declared number counts only for a new name; a known one has returned above with its own
  // number. If another name has the declared number, the next free one is given.
  if (held >= kFirstAtom && held <= kLastAtom && !numbers_.count(uint32_t(held))) {
    number = uint32_t(held);
  } else {
    while (nextAtom_ <= kLastAtom && numbers_.count(nextAtom_)) ++nextAtom_;
    if (nextAtom_ > kLastAtom) return 0;
    number = nextAtom_++;
  }
  remember(key, number);
  store(key, number);
  return number;
}

DesktopBroker::Client* DesktopBroker::client(uint64_t id) {
  auto it = clients_.find(id);
  return it == clients_.end() || it->second->dead ? nullptr : it->second.get();
}

void DesktopBroker::run() {
  uint64_t idleSince = nowMs();
  std::vector<pollfd> fds;
  std::vector<uint64_t> ids;
  for (;;) {
    int timeout = -1;
    if (clients_.empty()) {
      const uint64_t now = nowMs();
      if (now - idleSince >= lingerMs_) break;
      // Only the rest of the linger time: with 5000 ms to linger and 2000 gone, poll waits 3000.
      timeout = int(lingerMs_ - (now - idleSince));
    }
    fds.assign(1, pollfd{listenFd_, POLLIN, 0});
    ids.assign(1, 0);
    for (auto& [id, c] : clients_) {
      // POLLOUT is asked for only while output waits; an idle socket is writable nearly all the
      // time, and poll would return at once.
      fds.push_back(pollfd{c->fd, short(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
      ids.push_back(id);
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) accept();
    // Connections accepted just now are not in fds and get their turn in the next pass. Each one
    // is looked up again by id, as handling an earlier one may have dropped it.
    for (size_t i = 1; i < fds.size(); ++i) {
      Client* c = client(ids[i]);
      if (!c) continue;
      // A hang-up goes to readFrom() as well, which handles the bytes still unread before it meets
      // the end.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) readFrom(*c);
      if (!c->dead && (fds[i].revents & POLLOUT)) writeTo(*c);
    }
    answerPutOff();
    removeDead();
    if (!clients_.empty()) idleSince = nowMs();
  }
  // Refuse new processes from here on: they start a new broker.
  ::close(listenFd_);
  listenFd_ = -1;
}

void DesktopBroker::accept() {
  // Ends only when accept4 fails, so the listening socket has to be non-blocking; otherwise the
  // whole broker would stand still here.
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    ucred peer{};
    socklen_t len = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) {
      ::close(fd);  // only processes of this user are on its desktop
      continue;
    }
    auto c = std::make_unique<Client>();
    c->fd = fd;
    c->id = nextClient_++;
    clients_.emplace(c->id, std::move(c));
  }
}

bool DesktopBroker::readFrom(Client& c) {
  char buf[65536];
  bool read = false;
  for (;;) {
    ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n > 0) {
      read = true;
      c.in.feed(buf, size_t(n));
      Message m;
      for (;;) {
        auto r = c.in.next(m);
        if (r == FrameReader::Result::NeedMore) break;
        if (r == FrameReader::Result::Bad) {
          drop(c);
          return read;
        }
        handle(c, m);
        // Handling a message can drop its own sender, by a wrong operation or by output that
        // fails.
        if (c.dead) return read;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return read;
    if (n < 0 && errno == EINTR) continue;
    drop(c);  // end of stream or error: the process has gone
    return true;
  }
}

// Handling what is read can lead back here through a broadcast. The flag stops that inner call,
// which could otherwise read a connection again while its own readFrom() is still running.
void DesktopBroker::takeInEverything(const Client* busy) {
  if (takingIn_) return;  // the outer pass goes on until nothing is left
  takingIn_ = true;
  // Ends after a whole pass in which no connection gave anything, since a process may write while
  // another is being read.
  for (bool more = true; more;) {
    more = false;
    for (auto& [id, c] : clients_)
      if (c.get() != busy && !c->dead && readFrom(*c)) more = true;
  }
  takingIn_ = false;
}

void DesktopBroker::answerPutOff() {
  if (putOff_.empty()) return;
  // A question read from one connection may follow what another process wrote before it, still
  // unread in that connection: the answer waits until it is taken in. Lists and pings answer
  // the same however late they come, so the others' later words may pass them.
  takeInEverything();
  std::vector<std::pair<uint64_t, Message>> questions;
  // Swapped after the intake, so that questions found during it are answered now too.
  questions.swap(putOff_);
  for (auto& [id, m] : questions)
    if (Client* c = client(id)) answerQuestion(*c, m);
}

void DesktopBroker::answerQuestion(Client& c, const Message& m) {
  Message r;
  r.id = m.id;
  if (m.op == Op::Ping) {
    r.op = Op::Pong;
  } else {  // List
    r.op = Op::Windows;
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
      // operator[] would add an empty window for an unknown handle, so order_ must hold only
      // handles that windows_ has.
      const Window& w = windows_[it->second];
      if (w.parent) continue;
      r.windows.push_back(WindowEntry{it->second, w.pid, w.tid, w.className, w.title});
    }
  }
  queue(c, r);
}

void DesktopBroker::writeTo(Client& c) {
  while (!c.out.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE that would end the
    // broker.
    ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c.out.erase(0, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    drop(c);
    return;
  }
}

// Can drop c, so a caller that goes on reading from it has to look at dead. Writing at once is
// tried only when nothing was waiting; otherwise the socket was full, and the new frame goes out
// behind the older ones when poll reports room.
void DesktopBroker::queue(Client& c, const Message& m) {
  if (c.dead) return;
  const bool wasEmpty = c.out.empty();
  plat::desktop::appendFrame(c.out, m);
  if (c.out.size() > kMaxPendingOut) {
    drop(c);
    return;
  }
  if (wasEmpty) writeTo(c);
}

void DesktopBroker::toOthers(const Client& except, const Message& m) {
  for (auto& [id, c] : clients_)
    if (id != except.id && c->welcomed && !c->dead) queue(*c, m);
}

void DesktopBroker::handle(Client& c, Message& m) {
  if (!c.welcomed && m.op != Op::Hello) {
    drop(c);
    return;
  }
  switch (m.op) {
    case Op::Hello: {
      c.pid = m.pid;
      // The table goes out before the Welcome, so that a process has all of it once it reads that.
      // Nothing can change in between, as one thread does it all.
      for (auto& [place, hwnd] : order_)
        queue(c, windowMessage(Op::WindowAdded, hwnd, windows_[hwnd]));
      Message w;
      w.op = Op::Welcome;
      w.id = kProtocolVersion;
      queue(c, w);
      // The Welcome is queued before this test, so that a process of another version is sent the
      // broker's version and then dropped.
      c.welcomed = m.id == kProtocolVersion;
      if (!c.welcomed) drop(c);
      break;
    }
    case Op::Register: {
      Message r;
      r.op = Op::Registered;
      r.id = m.id;
      // The lower-case key makes "Abc" and "ABC" one name; the answer carries the asker's own
      // spelling.
      const std::string key = LowerCase(m.text1);
      r.result = key.empty() ? 0 : atomFor(key, m.result);
      r.text1 = std::move(m.text1);
      queue(c, r);
      break;
    }
    case Op::WindowAdd: {
      if (!m.hwnd || windows_.count(m.hwnd)) break;  // announced twice while joining
      Window w;
      // The sequence number keeps two windows with the same time apart. With times 500 and 300
      // read in that order, the second stands first in order_.
      w.place = {m.lParam > 0 ? m.lParam : steadyNs(), nextSeq_++};
      w.owner = c.id;
      w.pid = c.pid;
      w.tid = m.tid;
      w.parent = m.wParam;
      w.className = std::move(m.text1);
      w.title = std::move(m.text2);
      order_.emplace(w.place, m.hwnd);
      auto& stored = windows_.emplace(m.hwnd, std::move(w)).first->second;
      toOthers(c, windowMessage(Op::WindowAdded, m.hwnd, stored));
      break;
    }
    case Op::WindowText: {
      auto it = windows_.find(m.hwnd);
      if (it == windows_.end() || it->second.owner != c.id) break;
      it->second.title = m.text2;
      Message t;
      t.op = Op::WindowTextChanged;
      t.hwnd = m.hwnd;
      t.text2 = std::move(m.text2);
      toOthers(c, t);
      break;
    }
    case Op::WindowRemove: {
      auto it = windows_.find(m.hwnd);
      if (it == windows_.end() || it->second.owner != c.id) break;
      order_.erase(it->second.place);
      windows_.erase(it);
      Message t;
      t.op = Op::WindowRemoved;
      t.hwnd = m.hwnd;
      toOthers(c, t);
      break;
    }
    case Op::List:
    case Op::Ping: putOff_.emplace_back(c.id, std::move(m)); break;
    case Op::Post: {
      auto it = windows_.find(m.hwnd);
      Client* owner = it == windows_.end() ? nullptr : client(it->second.owner);
      if (!owner) break;
      m.op = Op::Posted;
      m.pid = c.pid;
      queue(*owner, m);
      break;
    }
    case Op::Send: {
      auto it = windows_.find(m.hwnd);
      Client* owner = it == windows_.end() ? nullptr : client(it->second.owner);
      if (!owner) {
        Message r;
        r.op = Op::Answered;
        r.id = m.id;
        r.status = SendStatus::NoWindow;
        queue(c, r);
        break;
      }
      // Two senders may use the same id, so each send travels under a route number: send 7 of one
      // and send 7 of another go out as 1 and 2, and the answer to 2 returns to the second as 7.
      const uint64_t route = nextRoute_++;
      routes_.emplace(route, Route{c.id, m.id, owner->id});
      m.op = Op::Sent;
      m.id = route;
      m.pid = c.pid;
      queue(*owner, m);
      break;
    }
    case Op::Answer: {
      auto it = routes_.find(m.id);
      // Only the process the send went to may answer, and only once, as the route is then erased.
      if (it == routes_.end() || it->second.target != c.id) break;
      const Route route = it->second;
      routes_.erase(it);
      if (Client* sender = client(route.sender)) {
        Message r;
        r.op = Op::Answered;
        r.id = route.sendId;
        r.status = m.status;
        r.result = m.result;
        queue(*sender, r);
      }
      break;
    }
    case Op::Broadcast: {
      // Its posts keep their place among the sender's: the windows are taken in first instead.
      takeInEverything(&c);
      Message p;
      p.op = Op::Posted;
      p.msg = m.msg;
      p.wParam = m.wParam;
      p.lParam = m.lParam;
      p.pid = c.pid;
      int64_t count = 0;
      for (auto& [place, hwnd] : order_) {
        const Window& w = windows_[hwnd];
        // Child windows get no broadcast, and the sender's own windows get it only when the flag
        // asks for it.
        if (w.parent || (w.owner == c.id && !(m.flags & kBroadcastToSender))) continue;
        Client* owner = client(w.owner);
        if (!owner) continue;
        p.hwnd = hwnd;
        queue(*owner, p);
        ++count;
      }
      Message r;
      r.op = Op::Broadcasted;
      r.id = m.id;
      r.result = count;
      queue(c, r);
      break;
    }
    case Op::ClipboardSet:
    case Op::ClipboardGet: {
      Message r;
      r.op = Op::Clipboard;
      r.id = m.id;
      r.result = 1;
      if (m.op == Op::ClipboardSet) {
        if (m.data.size() > kMaxClipboardBytes)
          r.result = 0;  // refused: the clipboard keeps what it holds
        else if (m.flags & kClipboardHasText)
          clipboard_ = std::move(m.data);
        else
          clipboard_.reset();
      }
      // Tells the state after the operation: a refused set still reports the text held before. The
      // flag also tells an empty text from none.
      r.flags = clipboard_ ? kClipboardHasText : 0;
      if (clipboard_ && m.op == Op::ClipboardGet) r.data = *clipboard_;
      queue(c, r);
      break;
    }
    default:  // an operation of the broker's own direction
      drop(c);
      break;
  }
}

void DesktopBroker::drop(Client& c) {
  if (c.dead) return;
  // The descriptor stays open until removeDead(), so its number cannot go to a new connection
  // while this pass still uses it.
  c.dead = true;  // cleaned up by removeDead(), never while a table is being walked
  ::shutdown(c.fd, SHUT_RDWR);
}

// Called when c is off clients_, so client() and toOthers() no longer reach it.
void DesktopBroker::cleanUp(Client& c) {
  // Its windows go.
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (it->second.owner != c.id) {
      ++it;
      continue;
    }
    Message t;
    t.op = Op::WindowRemoved;
    t.hwnd = it->first;
    order_.erase(it->second.place);
    it = windows_.erase(it);
    toOthers(c, t);
  }
  // Sends waiting on it fail; its own sends are forgotten.
  for (auto it = routes_.begin(); it != routes_.end();) {
    const Route r = it->second;
    if (r.target == c.id) {
      it = routes_.erase(it);
      if (Client* sender = client(r.sender)) {
        Message a;
        a.op = Op::Answered;
        a.id = r.sendId;
        a.status = SendStatus::NoWindow;
        queue(*sender, a);
      }
    } else if (r.sender == c.id) {
      it = routes_.erase(it);
    } else {
      ++it;
    }
  }
}

void DesktopBroker::removeDead() {
  // Telling the others may find more that have gone.
  for (bool again = true; again;) {
    again = false;
    for (auto it = clients_.begin(); it != clients_.end();) {
      if (!it->second->dead) {
        ++it;
        continue;
      }
      // Taken out of the map before the cleaning, so that the client lives on for cleanUp() but
      // gets none of its notices.
      std::unique_ptr<Client> c = std::move(it->second);
      it = clients_.erase(it);
      cleanUp(*c);
      ::close(c->fd);
      again = true;
    }
  }
}

}  // namespace broker
