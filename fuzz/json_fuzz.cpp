// The associative array's JSON reader. What reads writes a text that reads again to an equal
// array (equal as the array compares: a number written as text equals the number), twice.
#include <cstdint>

#include "foundation/records/associative_array.h"
#include "fuzz_support.h"

namespace {

IPtr<IAssociativeArray> newArray() {
  return IPtr<IAssociativeArray>(new TAssociativeArray(true, 10, false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  IPtr<IAssociativeArray> first = newArray();
  if (fuzz::raises([&] { first->setObjectFromJson(text); })) return 0;
  std::string written;
  if (fuzz::raises([&] { first->getObjectAsJson(written); })) return 0;  // refused, and said so
  IPtr<IAssociativeArray> second = newArray();
  fuzz::require(!fuzz::raises([&] { second->setObjectFromJson(written); }),
                "the writer's text reads");
  fuzz::require(second->isEqual(first), "what was read writes and reads equal");
  std::string again;
  second->getObjectAsJson(again);
  IPtr<IAssociativeArray> third = newArray();
  fuzz::require(!fuzz::raises([&] { third->setObjectFromJson(again); }), "the writer's text reads");
  fuzz::require(third->isEqual(second), "a second pass reads equal");
  return 0;
}
