/*
 * Builds one TDevice from the bound handlers and frees it on reload or destruction.
 */
#include "media/device_component.h"

TDeviceComponent::~TDeviceComponent() { cleanUp(); }

void TDeviceComponent::Loaded() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  TComponent::Loaded();
  // Frees any device from an earlier Loaded, which the next line would otherwise leak.
  cleanUp();
  device_ = new TDevice(nullptr, startDeviceProc, stopDeviceProc, isDeviceReadyFunc);
}

bool TDeviceComponent::isDeviceReady() const {
  return isDeviceReadyFunc ? isDeviceReadyFunc() : true;
}

void TDeviceComponent::cleanUp() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(thread_);
  delete device_;
  device_ = nullptr;
}
