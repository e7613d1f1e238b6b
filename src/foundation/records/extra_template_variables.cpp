/*
 * Keeps one process-wide list behind a single mutex; readers copy it out and writers replace it
 * whole, both under the lock.
 */
#include "foundation/records/extra_template_variables.h"

#include <mutex>

namespace {

std::mutex& listLock() {
  static std::mutex lock;
  return lock;
}

TDynamicNameValuePairArray& theList() {
  static TDynamicNameValuePairArray list;
  return list;
}

}  // namespace

TDynamicNameValuePairArray globalExtraTemplateVariables() {
  std::lock_guard<std::mutex> guard(listLock());
  return theList();
}

void setGlobalExtraTemplateVariables(const TDynamicNameValuePairArray& pairs) {
  std::lock_guard<std::mutex> guard(listLock());
  theList() = pairs;
}

// Filtering and merging share one lock, so no other writer's change gets lost between them. With
// A=1, B=2 stored, putting a=3 leaves a=3, B=2.
void putInFrontOfGlobalExtraTemplateVariables(const TDynamicNameValuePairArray& pairs) {
  std::lock_guard<std::mutex> guard(listLock());
  TDynamicNameValuePairArray rest;
  for (const TNameValuePair& pair : theList())
    if (!isNameValuePairPresent(pair.name, pairs, false)) rest.push_back(pair);
  theList() = mergeNameValuePairArrays(pairs, rest);
}
