#pragma once
// INeedsGlobalInitialization: a component that takes part in the start-up barrier. It answers
// whether its own start-up (the frame start-up message) has reached it.
//
// GUI thread only. isInitialized must never block, pump messages or raise.
#include "rtl/interfaces.h"

class INeedsGlobalInitialization : public virtual IInterface {
 public:
  RTL_INTERFACE(INeedsGlobalInitialization, "{48D5B3A2-762E-44AB-B283-6033734854B5}")
  virtual bool isInitialized() = 0;
};
