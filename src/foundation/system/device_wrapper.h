#pragma once
// TDevice: an owned object with open, close and readiness callbacks.
#include <functional>

#include "rtl/object.h"

using TDeviceOpenProc = std::function<void(TObject* ownedObject)>;
using TDeviceCloseProc = std::function<void()>;
using TDeviceIsReadyFunc = std::function<bool()>;

class TDevice : public TObject {
 public:
  // Takes ownership of ownedObject (may be null); a component is freed with Free().
  TDevice(TObject* ownedObject, TDeviceOpenProc onOpen, TDeviceCloseProc onClose,
          TDeviceIsReadyFunc onIsReady);
  TDevice(const TDevice&) = delete;
  TDevice& operator=(const TDevice&) = delete;
  // Closes an opened device, then frees the owned object. An exception of the close callback is
  // written to the debug output.
  ~TDevice() override;
  RTL_CLASS_NAME(TDevice, TObject)

  // Calls onOpen with the owned object and marks the device opened; without onOpen nothing.
  void open();
  // Calls onClose when set; the device is no longer opened, even when onClose raises.
  void close();
  // onIsReady's answer; true without it.
  bool isReady() const;
  bool opened() const { return opened_; }
  TObject* ownedObject() const { return ownedObject_; }

 private:
  TDeviceOpenProc onOpen_;
  TDeviceCloseProc onClose_;
  TObject* ownedObject_;
  TDeviceIsReadyFunc onIsReady_;
  bool opened_ = false;
};
