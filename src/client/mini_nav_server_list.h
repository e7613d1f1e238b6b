#pragma once
// TMiniNavServerList: the driving screen's list of remote servers with their Skype online
// status. A refresh reads the server names from the client's datasets, disables the call
// controls and asks Skype for each server's ONLINESTATUS, one run of statemServerStatus_ per
// server, as one batch of smcServerStatuses_ (5 s). When the batch has finished, the call
// controls come back and the list box shows the names. A batch whose status query fails, or that
// runs past its time, brings the call controls back too (and shows the names), so the user can
// always call or add a server.
//
// Where the names come from and where the statuses go are given by the owner (the client's
// dataset manager and server info collection). It is handed the driving screen's ports
// (mini_nav_ports.h): the batch runs with their skypeRequestResultManager and each status is
// asked of their skypeCommManager.
//
// GUI thread only. It never shows a box and never blocks.
#include <functional>
#include <string>
#include <vector>

#include "client/mini_nav_ports.h"
#include "plat/thread_checker.h"
#include "requests/state_machine_controller.h"
#include "requests/vsi_state_machine.h"
#include "requests/vsi_state_machine_step.h"

inline constexpr int32_t MINI_NAV_SERVER_STATUS_SECONDS = 3;
inline constexpr uint32_t MINI_NAV_SERVER_BATCH_SECONDS = 5;

// What the server list needs of the form.
class TMiniNavServerListFace {
 public:
  virtual void setCallControlsEnabled(bool enabled) = 0;
  // The list box shows these names (and is repainted).
  virtual void fillServerList(const std::vector<std::string>& names) = 0;

 protected:
  ~TMiniNavServerListFace() = default;
};

class TMiniNavServerList {
 public:
  // The server names, in list order (the client datasets' remote server list).
  using TReadServerNames = std::function<std::vector<std::string>()>;
  // The server info collection: emptied, a name added, a status stored.
  struct TServerInfo {
    std::function<void()> clear;
    std::function<void(const std::string& name)> add;
    std::function<void(const std::string& name, const std::string& status)> setOnlineStatus;
  };

  // The ports are the form's and outlive this.
  TMiniNavServerList(TComponent* owner, TWinControl* parent, TMiniNavServerListFace& face,
                     const TMiniNavPorts& ports);
  TMiniNavServerList(const TMiniNavServerList&) = delete;
  TMiniNavServerList& operator=(const TMiniNavServerList&) = delete;

  TVSI_StateMachine* statemServerStatus_;
  TVSI_StateMachineStep* stepGetOnlineStatus_svrstatus_;
  TVSI_StateMachineStep* stepSuccess_svrstatus_;
  TVSI_StateMachineController* smcServerStatuses_;

  TReadServerNames readServerNames;
  TServerInfo serverInfo;

  // The names last read.
  const std::vector<std::string>& serverNames() const { return serverNames_; }
  // Reads the names and starts the status batch (nothing to ask without names). An exception
  // re-enables the call controls and goes on to the caller.
  void refreshServerList();

 private:
  void bindHandlers();
  void batchEnded();

  TMiniNavServerListFace& face_;
  const TMiniNavPorts& ports_;
  std::vector<std::string> serverNames_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
