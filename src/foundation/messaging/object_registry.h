#pragma once
// The global registries of long-lived objects and of frames, the self-registering
// TRegisteredObject, and the shut-down notification of a program (cleanUpApplication).
//
// Registries only grow while the program runs: unregistering flags the entry, readers skip
// flagged entries. They hold plain (not counted) references. Registration, unregistration and
// cleanUpApplication belong to the GUI thread; the lists are still guarded, so a counted object
// freed on another thread may unregister safely.
#include <cstdint>
#include <vector>

#include "foundation/messaging/window_messages.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"

class TCustomFrame;

struct TRegObjHolder {
  TObject* object = nullptr;
  uint8_t unregistered = 0;
};
using TDynamicRegObjHolderArray = std::vector<TRegObjHolder>;

struct TRegFrameHolder {
  TCustomFrame* frame = nullptr;
  uint8_t unregistered = 0;
};
using TDynamicRegFrameHolderArray = std::vector<TRegFrameHolder>;

// Already registered (and not flagged) raises "(globalRegisterObject) The object of class(%s)
// and named(%s) is already registered"; nothing is added then.
void globalRegisterObject(TObject* object);
void globalUnregisterObject(TObject* object);
void globalRegisterFrame(TCustomFrame* frame);
void globalUnregisterFrame(TCustomFrame* frame);

// Copies of the registries, entries in registration order (flagged ones included).
TDynamicRegObjHolderArray globalRegisteredObjects();
TDynamicRegFrameHolderArray globalRegisteredFrames();

// Notifies, in order: the registry's live objects that implement IShutdownNotification, then
// every implementing control of the application's forms (each form's tree depth first) and each
// form's implementing owned components, each once. An exception from one notification goes to
// the debug output and the others are still notified.
void cleanUpApplication(const TDynamicRegObjHolderArray& registry);
// The same with the global object registry.
void cleanUpApplication();

// A counted object that is in the object registry for its whole life.
class TRegisteredObject : public TInterfacedObject, public TObject {
 public:
  RTL_CLASS_NAME(TRegisteredObject, TObject)
  TRegisteredObject();

 protected:
  ~TRegisteredObject() override;
};
