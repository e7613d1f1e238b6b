#pragma once
// Helpers shared by the fuzz targets: strict value comparison for round-trip checks, a reader
// that takes small numbers off the front of the input, and the check that ends a run on a
// broken property. Single-threaded: libFuzzer calls a target from one thread.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/records/name_value_pairs.h"
#include "rtl/exception.h"
#include "rtl/variant.h"

namespace fuzz {

// A new folder of the run's own under TMPDIR (or /tmp), removed with what it holds when the
// process ends; the path has no final "/". Its name is the prefix and the process ID in seven
// digits: the same length and the same kinds of characters on every run, so code that walks the
// path takes the same course each time (a random name's letters and digits would not). Aborts
// when none can be made.
inline std::string temporaryFolder(const char* prefix) {
  static std::vector<std::string> made;
  const char* base = std::getenv("TMPDIR");
  char pid[16];
  std::snprintf(pid, sizeof pid, "%07ld", long(::getpid()) % 10000000);
  const std::string path = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-" + pid;
  std::error_code failed;
  std::filesystem::remove_all(path, failed);  // left by an earlier process of the same ID
  if (!std::filesystem::create_directory(path, failed) || failed) std::abort();
  if (made.empty())
    std::atexit([] {
      std::error_code ignored;
      for (const auto& folder : made) std::filesystem::remove_all(folder, ignored);
    });
  made.push_back(path);
  return path;
}

// Ends the run as a finding when a property does not hold.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

// Runs f; true when it raised the project's exception (a parser's refusal, not a fault).
// Anything else it throws escapes and is a finding.
template <class F>
bool raises(F&& f) {
  try {
    f();
    return false;
  } catch (const Exception&) {
    return true;
  }
}

// Same type tag and same value; doubles compare as numbers (NaN equal to NaN), arrays element
// by element with the same bounds.
inline bool sameVariant(const Variant& a, const Variant& b) {
  if (a.VType() != b.VType()) return false;
  if (VarIsArray(a)) {
    if (VarArrayDimCount(a) != 1 || VarArrayDimCount(b) != 1) return false;
    const int low = VarArrayLowBound(a, 1), high = VarArrayHighBound(a, 1);
    if (low != VarArrayLowBound(b, 1) || high != VarArrayHighBound(b, 1)) return false;
    for (int i = low; i <= high; ++i)
      if (!sameVariant(VarArrayGet(a, i), VarArrayGet(b, i))) return false;
    return true;
  }
  switch (a.VType()) {
    case varEmpty:
    case varNull: return true;
    case varSingle:
    case varDouble:
    case varDate: {
      const double x = a.AsDouble(), y = b.AsDouble();
      return x == y || (std::isnan(x) && std::isnan(y));
    }
    case varString:
    case varOleStr:
    case varUString: return a.AsString() == b.AsString();
    case varUInt64: return a.AsUInt64() == b.AsUInt64();
    case varError:
    case varBoolean:
    case varCurrency:
    case varShortInt:
    case varSmallint:
    case varInteger:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return VarSameValue(a, b);
    default: return false;
  }
}

// Same names, values and masks in the same order.
inline bool samePairs(const TDynamicNameVariantPairArray& a,
                      const TDynamicNameVariantPairArray& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].xmask != b[i].xmask || !sameVariant(a[i].value, b[i].value))
      return false;
  return true;
}

// Takes bytes off the front of the input; the rest is the parser's text.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : text_(reinterpret_cast<const char*>(data), size) {}

  // One byte (0 when the input is used up).
  uint8_t byte() {
    if (text_.empty()) return 0;
    const uint8_t b = static_cast<uint8_t>(text_.front());
    text_.remove_prefix(1);
    return b;
  }
  // Up to n bytes.
  std::string_view take(size_t n) {
    const std::string_view part = text_.substr(0, n);
    text_.remove_prefix(part.size());
    return part;
  }
  std::string_view rest() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string_view text_;
};

}  // namespace fuzz
