// Helper program of the shared-memory tests: the other process that opens the test's named
// objects. argv[1] names its part; the exit code tells how it went (0: as expected).
//   write-frames    writes "hello from the child" at offset 500 of "frames" (1000 bytes, made by
//                   the test) and sets the event "frames_event"
//   orphan          makes "orphan" (100 bytes of 0x5A) and ends without closing it
//   die-holding     takes the mutex "kinetrove_ipcam" and ends at once, still holding it
//   exit-holding    takes the mutex "mx", drops its object and ends through exit()
//   exclude         holds "mx", sets "held", waits for "let_go", releases
//   go-back         waits for the auto-reset event "go", then sets "back"
//   wait-forever    sets "waiting", then waits for "killed_waiter" until killed
//   own-objects     makes the section "own" (64 bytes, "other user's" at its start), the mutex
//                   "own" and the event "own_event", none of them there before; writes one byte
//                   to stdout and holds them until stdin ends
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "plat/shared_event.h"
#include "plat/shared_memory.h"
#include "plat/shared_mutex.h"
#include "plat/sync.h"

namespace {

int writeFrames() {
  plat::SharedMemory m("frames", 10);
  if (!m.valid() || !m.alreadyExisted() || m.size() != 1000) return 1;
  std::strcpy(static_cast<char*>(m.data()) + 500, "hello from the child");
  plat::SharedEvent e("frames_event", true, false);
  if (!e.alreadyExisted()) return 2;
  return e.set() ? 0 : 3;
}

int orphan() {
  plat::SharedMemory m("orphan", 100);
  if (!m.valid() || m.alreadyExisted()) return 1;
  std::memset(m.data(), 0x5A, 100);
  _exit(0);  // never closes it
}

int dieHolding() {
  plat::SharedMutex c("kinetrove_ipcam");
  if (!c.alreadyExisted()) return 2;
  if (c.wait(5000) != WAIT_OBJECT_0) return 3;
  _exit(0);  // dies holding it
}

int exitHolding() {
  {
    plat::SharedMutex c("mx");
    if (c.wait(5000) != WAIT_OBJECT_0) return 3;
  }  // its object goes while the mutex is owned
  std::exit(0);
}

int exclude() {
  plat::SharedMutex c("mx");
  if (c.wait(5000) != WAIT_OBJECT_0) return 2;
  plat::SharedEvent("held", true, false).set();
  if (plat::SharedEvent("let_go", true, false).wait(10000) != WAIT_OBJECT_0) return 3;
  return c.release() ? 0 : 4;
}

int goBack() {
  plat::SharedEvent g("go", false, false);
  if (g.wait(10000) != WAIT_OBJECT_0) return 2;
  if (g.wait(0) != WAIT_TIMEOUT) return 3;  // auto reset: taken by this wait
  return plat::SharedEvent("back", false, false).set() ? 0 : 4;
}

int waitForever() {
  plat::SharedEvent("waiting", true, false).set();
  plat::SharedEvent("killed_waiter", false, false).wait(INFINITE);
  return 0;
}

int ownObjects() {
  plat::SharedMemory section("own", 64);
  plat::SharedMutex mutex("own");
  plat::SharedEvent event("own_event", true, false);
  if (!section.valid() || !mutex.valid() || !event.valid()) return 2;
  if (section.alreadyExisted() || mutex.alreadyExisted() || event.alreadyExisted()) return 3;
  std::strcpy(static_cast<char*>(section.data()), "other user's");
  if (::write(1, "1", 1) != 1) return 4;
  char byte;
  while (::read(0, &byte, 1) > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  const std::string part = argv[1];
  if (part == "write-frames") return writeFrames();
  if (part == "orphan") return orphan();
  if (part == "die-holding") return dieHolding();
  if (part == "exit-holding") return exitHolding();
  if (part == "exclude") return exclude();
  if (part == "go-back") return goBack();
  if (part == "wait-forever") return waitForever();
  if (part == "own-objects") return ownObjects();
  return 101;
}
