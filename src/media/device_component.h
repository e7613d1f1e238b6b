#pragma once
// TDeviceComponent: the component a form places to get a TDevice: the form binds the start,
// stop and is-ready handlers and the component builds the device from them when the form has
// loaded. At run time it shows nothing.
//
// GUI thread only (a checker holds it to the thread that made it).
// Never: it never calls a handler by itself; the device does, when it is opened or closed.
#include <functional>

#include "foundation/system/device_wrapper.h"
#include "plat/thread_checker.h"
#include "vcl/component.h"

class TDeviceParameters;
using TStartDeviceProcedure = std::function<void(TObject* deviceParameters)>;
using TStopDeviceProcedure = std::function<void()>;
using TIsDeviceReadyFunction = std::function<bool()>;

class TDeviceComponent : public TComponent {
 public:
  RTL_CLASS_NAME(TDeviceComponent, TComponent)
  explicit TDeviceComponent(TComponent* AOwner) : TComponent(AOwner) {}
  ~TDeviceComponent() override;

  TStartDeviceProcedure startDeviceProc;
  TStopDeviceProcedure stopDeviceProc;
  TIsDeviceReadyFunction isDeviceReadyFunc;

  // Builds the device (no owned object) from the three handlers.
  void Loaded() override;
  // isDeviceReadyFunc's answer; true when it is not bound.
  bool isDeviceReady() const;
  // Frees the device.
  void cleanUp();
  // Nil until Loaded.
  TDevice* device() const { return device_; }

 private:
  plat::ThreadChecker thread_;
  TDevice* device_ = nullptr;
};
