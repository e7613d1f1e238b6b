#include "plat/guid_create.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace plat {
namespace {

std::mutex& sourceMutex() {
  static std::mutex m;
  return m;
}

std::function<bool(TGUID&)>& guidSource() {
  static std::function<bool(TGUID&)> source;
  return source;
}

bool randomGuid(TGUID& g) {
  uint8_t bytes[16];
  size_t have = 0;
  while (have < sizeof bytes) {
    ssize_t n = getrandom(bytes + have, sizeof bytes - have, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    have += size_t(n);
  }
  std::memcpy(&g.D1, bytes, 4);
  std::memcpy(&g.D2, bytes + 4, 2);
  std::memcpy(&g.D3, bytes + 6, 2);
  std::memcpy(g.D4.data(), bytes + 8, 8);
  g.D3 = uint16_t((g.D3 & 0x0FFF) | 0x4000);   // version 4
  g.D4[0] = uint8_t((g.D4[0] & 0x3F) | 0x80);  // variant 10xxxxxx
  return true;
}

}  // namespace

void setGuidSource(std::function<bool(TGUID&)> source) {
  std::lock_guard lk(sourceMutex());
  guidSource() = std::move(source);
}

}  // namespace plat

HRESULT CoCreateGuid(TGUID* guid) {
  if (!guid) return E_POINTER;
  std::function<bool(TGUID&)> source;
  {
    std::lock_guard lk(plat::sourceMutex());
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
