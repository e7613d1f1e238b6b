/*
 * Keeps one entry per simulator in a map that owns it. The pointers handed out stay valid while
 * other entries are added, and end with clear.
 */
#include "crossthread/pcs_per_instance_data.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

// Every lookup and insertion uses this key: " Sim1 " and "SIM1" both become "SIM1".
std::string TPCSPerInstanceDataCollection::keyOf(const std::string& simulatorName) {
  return AnsiUpperCase(Trim(simulatorName));
}

TPCSPerInstanceData* TPCSPerInstanceDataCollection::find(const std::string& simulatorName) const {
  auto it = entries_.find(keyOf(simulatorName));
  return it == entries_.end() ? nullptr : it->second.get();
}

TPCSPerInstanceData* TPCSPerInstanceDataCollection::add(const std::string& simulatorName) {
  // A null placeholder goes in first, so one search both detects a duplicate and reserves the
  // place.
  auto [it, added] = entries_.emplace(keyOf(simulatorName), nullptr);
  if (!added)
    throw Exception("(TPCSPerInstanceDataCollection.add) String list does not allow duplicates");
  it->second = std::make_unique<TPCSPerInstanceData>();
  return it->second.get();
}

TPCSPerInstanceData* TPCSPerInstanceDataCollection::findOrAdd(const std::string& simulatorName) {
  if (TPCSPerInstanceData* entry = find(simulatorName)) return entry;
  return add(simulatorName);
}

void TPCSPerInstanceDataCollection::clear() {
  // Entries leave the map before they go, so a step released here finds a consistent list.
  auto old = std::move(entries_);
  // A moved-from map has unspecified contents; this makes it surely empty.
  entries_.clear();
  old.clear();
}
