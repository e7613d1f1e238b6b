#pragma once
// The record that tells the caller of a simulated procedural call that the called simulator has
// finished; it names the sending simulator. Made on any thread and posted or sent as a result;
// it never owns its sender.
#include "foundation/messaging/posted_objects.h"
#include "rtl/interfaces.h"
#include "rtl/object.h"

class IFinishedMySimulatedProceduralCall : public virtual IPostMessageUserData {
 public:
  RTL_INTERFACE(IFinishedMySimulatedProceduralCall, "{A8F8A7D3-CAA9-4834-B49A-930D1D59CA20}")
  virtual TObject* getSender() = 0;
};

class TFinishedMySimulatedProceduralCall : public TPostMessageUserData,
                                           public virtual IFinishedMySimulatedProceduralCall {
 public:
  RTL_CLASS_NAME(TFinishedMySimulatedProceduralCall, TPostMessageUserData)
  // No sender raises.
  explicit TFinishedMySimulatedProceduralCall(TObject* sender);
  TObject* getSender() override { return sender_; }

 protected:
  ~TFinishedMySimulatedProceduralCall() override = default;

 private:
  TObject* sender_;  // not owned
};
