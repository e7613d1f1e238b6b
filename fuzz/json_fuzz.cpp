// The associative array's JSON reader. What reads writes a text that reads again, and from
// there writing and reading no longer change anything.
#include <cstdint>

#include "foundation/associative_array.h"
#include "fuzz_support.h"

namespace {

IPtr<IAssociativeArray> newArray() { return IPtr<IAssociativeArray>(new TAssociativeArray(true, 10, false)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  IPtr<IAssociativeArray> first = newArray();
  if (fuzz::raises([&] { first->setObjectFromJson(text); })) return 0;
  std::string written;
  if (fuzz::raises([&] { first->getObjectAsJson(written); })) return 0;  // refused, and said so
  IPtr<IAssociativeArray> second = newArray();
  fuzz::require(!fuzz::raises([&] { second->setObjectFromJson(written); }), "the writer's text reads");
  std::string again;
  second->getObjectAsJson(again);
  fuzz::require(again == written, "writing what was read gives the same text");
  IPtr<IAssociativeArray> third = newArray();
  third->setObjectFromJson(again);
  fuzz::require(third->isEqual(second), "reading the same text gives an equal array");
  return 0;
}
