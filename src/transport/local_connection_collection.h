#pragma once
// The registry of the tiny sockets that live in this program (local windows that answer
// requests), by the resourceID part of their extended resource ID. Any thread may use it.
#include <string>

#include "foundation/records/identity_records.h"
#include "foundation/records/keyed_containers.h"
#include "rtl/interfaces.h"
#include "transport/tiny_socket_interfaces.h"

class TLocalConnectionCollection : public TStringListForInterfaces {
 public:
  RTL_CLASS_NAME(TLocalConnectionCollection, TStringListForInterfaces)
  TLocalConnectionCollection() = default;

  // connection := the entry of the key, or nil when there is none; an entry that is not an
  // ITinySocketInterface raises.
  void findConnection(const std::string& key, IPtr<ITinySocketInterface>& connection);
  // By the resourceID part; nil for an empty one.
  void findConnectionByResourceID(const TExtendedResourceID& resourceID,
                                  IPtr<ITinySocketInterface>& connection);
  bool hasConnectionForResourceID(const TExtendedResourceID& resourceID);
};
