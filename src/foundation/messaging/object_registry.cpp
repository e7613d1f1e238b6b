/*
 * Keeps two process-wide lists, one of objects and one of frames, and walks the object list when
 * the program shuts down. An entry is appended at registration and later only flagged, so readers
 * take a copy and skip flagged entries. One mutex guards both lists; it is held for list work but
 * not while a notification runs. Shutdown walks the copy first, rechecking entries against the
 * live list, and then goes through the components and controls of the forms.
 */
#include "foundation/messaging/object_registry.h"

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

#include "foundation/system/controls_windows.h"
#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/component.h"
#include "vcl/forms.h"

namespace {

// A local static is built at its first use, so registering from another file's static
// initialisation finds a constructed mutex and list.
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
TDynamicRegObjHolderArray& objectRegistry() {
  static TDynamicRegObjHolderArray r;
  return r;
}
TDynamicRegFrameHolderArray& frameRegistry() {
  static TDynamicRegFrameHolderArray r;
  return r;
}

// The registries hold plain references: the interface is found without touching the count,
// so an object whose count is still 0 is not freed by the query.
IShutdownNotification* shutdownInterfaceOf(TObject* obj) {
  return dynamic_cast<IShutdownNotification*>(obj);
}

std::string componentNameOf(const TObject* obj) {
  if (auto* c = dynamic_cast<const TComponent*>(obj)) return c->Name();
  return "(none)";
}

std::string describe(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const Exception& ex) {
    return ex.ClassName() + ": " + ex.Message;
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown exception";
  }
}

void notifyLogged(TObject* obj, IShutdownNotification* intf) {
  try {
    intf->notifyShutdown();
  } catch (...) {
    OutputDebugString("(cleanUpApplication) The shutdown notification of the object of class(" +
                      (obj ? obj->ClassName() : std::string("?")) + ") and named(" +
                      componentNameOf(obj) + ") raised: " + describe(std::current_exception()));
  }
}

}  // namespace

void globalRegisterObject(TObject* object) {
  if (!object) throw Exception("(globalRegisterObject) The object given is unassigned.");
  OutputDebugString(
      Format("(GLOBALREGISTEROBJECT) registering object of class name(%s) with address of : %x",
             {object->ClassName(), uint64_t(reinterpret_cast<uintptr_t>(object))}));
  if (auto* c = dynamic_cast<TComponent*>(object))
    OutputDebugString(Format("->> Component name: %s", {c->Name()}));
  // The duplicate scan and the append share one lock, or two threads could both pass the scan and
  // add the object twice.
  std::lock_guard lk(registryMutex());
  // Flagged entries don't count as duplicates: a new object may get the address of a freed one and
  // must still be able to register.
  for (const TRegObjHolder& h : objectRegistry())
    if (h.object == object && !h.unregistered)
      throw Exception(Format(
          "(globalRegisterObject) The object of class(%s) and named(%s) is already registered",
          {object->ClassName(), componentNameOf(object)}));
  objectRegistry().push_back({object, 0});
}

void globalUnregisterObject(TObject* object) {
  std::lock_guard lk(registryMutex());
  // At most one entry per address is live, so the walk stops at the first. An address that is not
  // found is ignored.
  for (TRegObjHolder& h : objectRegistry())
    if (h.object == object && !h.unregistered) {
      h.unregistered = 1;
      return;
    }
}

void globalRegisterFrame(TCustomFrame* frame) {
  if (!frame) throw Exception("(globalRegisterFrame) The frame given is unassigned.");
  std::lock_guard lk(registryMutex());
  for (const TRegFrameHolder& h : frameRegistry())
    if (h.frame == frame && !h.unregistered)
      throw Exception(
          Format("(globalRegisterFrame) The frame of class(%s) and named(%s) is already registered",
                 {frame->ClassName(), frame->Name()}));
  frameRegistry().push_back({frame, 0});
}

void globalUnregisterFrame(TCustomFrame* frame) {
  std::lock_guard lk(registryMutex());
  for (TRegFrameHolder& h : frameRegistry())
    if (h.frame == frame && !h.unregistered) {
      h.unregistered = 1;
      return;
    }
}

TDynamicRegObjHolderArray globalRegisteredObjects() {
  std::lock_guard lk(registryMutex());
  return objectRegistry();
}

TDynamicRegFrameHolderArray globalRegisteredFrames() {
  std::lock_guard lk(registryMutex());
  return frameRegistry();
}

namespace {
// Whether the global registry lists the object as unregistered now (it was freed, or taken out,
// since the copy being walked was made: an earlier notification may free other objects). An
// object the global registry never held is not.
bool isUnregisteredSince(const TObject* object) {
  // If an address has a flagged entry and a live one, the answer is false, since the address is in
  // use again; flagged alone gives true and no entry gives false.
  std::lock_guard lk(registryMutex());
  bool listed = false;
  for (const TRegObjHolder& h : objectRegistry()) {
    if (h.object != object) continue;
    if (!h.unregistered) return false;
    listed = true;
  }
  return listed;
}
}  // namespace

void cleanUpApplication(const TDynamicRegObjHolderArray& registry) {
  // By index: a notification may register further objects.
  for (size_t i = 0; i < registry.size(); ++i) {
    TRegObjHolder h = registry[i];
    // isUnregisteredSince compares addresses without reading the object, so it has to come before
    // the cast in shutdownInterfaceOf, which would read a freed one. Its lock is released before
    // the notification, because std::mutex isn't recursive and a notification may register or
    // unregister objects.
    if (!h.object || h.unregistered || isUnregisteredSince(h.object)) continue;
    if (IShutdownNotification* intf = shutdownInterfaceOf(h.object)) notifyLogged(h.object, intf);
  }
  // The forms' trees (each form first), then each form's own components; each object once.
  TDynamicObjectArray collected =
      findAllComponentsAndControlsByInterface(IShutdownNotification::IID);
  for (TObject* obj : collected) {
    IShutdownNotification* intf = shutdownInterfaceOf(obj);
    // This raise is outside notifyLogged, so it leaves the function and ends the walk.
    if (!intf)
      throw Exception(
          "(cleanUpApplication) Object found that does not support the shutdown notifications "
          "interface.");
    notifyLogged(obj, intf);
  }
}

void cleanUpApplication() { cleanUpApplication(globalRegisteredObjects()); }

TRegisteredObject::TRegisteredObject() { globalRegisterObject(this); }

// Runs after the derived destructors and flags the entry, so a shutdown walk working on an older
// copy skips this address.
TRegisteredObject::~TRegisteredObject() { globalUnregisterObject(this); }
