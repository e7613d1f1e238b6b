/*
 * Wraps an object in open, close and readiness callbacks and tracks in opened_ whether the
 * destructor still has to close it.
 */
#include "foundation/system/device_wrapper.h"

#include <exception>
#include <string>
#include <utility>

#include "plat/debug_output.h"
#include "rtl/exception.h"
#include "vcl/component.h"

TDevice::TDevice(TObject* ownedObject, TDeviceOpenProc onOpen, TDeviceCloseProc onClose,
                 TDeviceIsReadyFunc onIsReady)
    : onOpen_(std::move(onOpen)),
      onClose_(std::move(onClose)),
      ownedObject_(ownedObject),
      onIsReady_(std::move(onIsReady)) {}

TDevice::~TDevice() {
  if (opened_) {
    // An exception leaving a destructor would end the program, so each kind is caught and logged.
    // The owned object is still alive during the close.
    try {
      close();
    } catch (const Exception& e) {
      OutputDebugString("(TDevice.Destroy) " + e.ClassName() + ": " + e.Message);
    } catch (const std::exception& e) {
      OutputDebugString(std::string("(TDevice.Destroy) ") + e.what());
    } catch (...) {
      OutputDebugString("(TDevice.Destroy) unknown exception");
    }
  }
  TObject* owned = ownedObject_;
  ownedObject_ = nullptr;
  if (auto* component = dynamic_cast<TComponent*>(owned))
    component->Free();
  else
    delete owned;
}

void TDevice::open() {
  if (!onOpen_) return;
  onOpen_(ownedObject_);
  // Not reached when onOpen_ raises, so the destructor does not close a first open that failed.
  opened_ = true;
}

void TDevice::close() {
  opened_ = false;
  if (onClose_) onClose_();
}

bool TDevice::isReady() const { return onIsReady_ ? onIsReady_() : true; }
