#include "plat/guid_create.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace plat {
namespace {

std::mutex& guidSourceMutex() {
  static std::mutex m;
  return m;
}

std::function<bool(TGUID&)>& guidSource() {
  static std::function<bool(TGUID&)> source;
  return source;
}

// Each thread draws its GUIDs' bytes from a pool of its own that one call of the kernel's random
// source fills for 256 GUIDs. A forked child starts a new pool: it shares none of its parent's.
constexpr size_t kPoolBytes = 4096;
std::atomic<uint64_t> poolGeneration{0};

struct RandomPool {
  uint8_t bytes[kPoolBytes];
  size_t used = kPoolBytes;
  uint64_t generation = 0;
};

bool fillPool(RandomPool& pool) {
  static const bool registered = [] {
    pthread_atfork(nullptr, nullptr, [] { poolGeneration.fetch_add(1); });
    return true;
  }();
  (void)registered;
  size_t have = 0;
  while (have < kPoolBytes) {
    const ssize_t n = getrandom(pool.bytes + have, kPoolBytes - have, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    have += size_t(n);
  }
  pool.used = 0;
  pool.generation = poolGeneration.load();
  return true;
}

bool randomGuid(TGUID& g) {
  thread_local RandomPool pool;
  if (pool.used + 16 > kPoolBytes || pool.generation != poolGeneration.load()) {
    pool.used = kPoolBytes;
    if (!fillPool(pool)) return false;
  }
  uint8_t* bytes = pool.bytes + pool.used;
  pool.used += 16;
  std::memcpy(&g.D1, bytes, 4);
  std::memcpy(&g.D2, bytes + 4, 2);
  std::memcpy(&g.D3, bytes + 6, 2);
  std::memcpy(g.D4.data(), bytes + 8, 8);
  g.D3 = uint16_t((g.D3 & 0x0FFF) | 0x4000);   // version 4
  g.D4[0] = uint8_t((g.D4[0] & 0x3F) | 0x80);  // variant 10xxxxxx
  std::memset(bytes, 0, 16);                   // a GUID's bytes are not kept once given out
  return true;
}

}  // namespace

std::atomic<bool> sourceReplaced{false};

void setGuidSource(std::function<bool(TGUID&)> source) {
  std::lock_guard lk(guidSourceMutex());
  sourceReplaced.store(bool(source));
  guidSource() = std::move(source);
}

}  // namespace plat

HRESULT CoCreateGuid(TGUID* guid) {
  if (!guid) return E_POINTER;
  std::function<bool(TGUID&)> source;
  if (plat::sourceReplaced.load()) {
    std::lock_guard lk(plat::guidSourceMutex());
    source = plat::guidSource();
  }
  TGUID g;
  bool ok = false;
  try {
    ok = source ? source(g) : plat::randomGuid(g);
  } catch (...) {
    ok = false;
  }
  if (!ok) return E_FAIL;
  *guid = g;
  return S_OK;
}
