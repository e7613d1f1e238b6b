#pragma once
// TWSocketComponent: the layer's socket as the system's socket classes see it: a name, a unique
// ID text made at creation, and the change-state event (old and new state), which plat's socket
// does not raise itself. A change is noticed where it happens through this class (Connect,
// Listen, Close, Abort) and at the start of every event, so OnChangeState runs before the event
// that follows the change.
//
// Threads: the owner thread of the socket only, like every TWSocket. It never blocks.
#include <functional>
#include <string>

#include "plat/socket_server.h"
#include "plat/socket_state.h"

class TWSocketComponent;
using TChangeStateEvent =
    std::function<void(TWSocket* sender, TSocketState oldState, TSocketState newState)>;

class TWSocketComponent : public TWSocketClient {
 public:
  TWSocketComponent();
  RTL_CLASS_NAME(TWSocketComponent, TWSocketClient)

  std::string Name;
  const std::string& uniqueID() const { return uniqueID_; }

  void Connect();
  void Listen();
  void Close();
  void Abort();

  TChangeStateEvent OnChangeState;

 protected:
  // Calls OnChangeState.
  virtual void TriggerChangeState(TSocketState oldState, TSocketState newState);
  // Fires TriggerChangeState when State() differs from the state last seen.
  void noteStateChange();

  void TriggerSessionConnected(WORD error) override;
  void TriggerSessionClosed(WORD error) override;
  void TriggerDataAvailable(WORD error) override;
  void TriggerDataSent(WORD error) override;
  void TriggerDnsLookupDone(WORD error) override;
  void TriggerError() override;
  void TriggerAborted() override;
  void TriggerSessionAvailable(WORD error) override;

 private:
  std::string uniqueID_;
  TSocketState lastState_;
};
