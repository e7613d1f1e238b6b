#pragma once
// What the telepresence operations of the global dataset manager reach outside the data store:
// the Skype link that carries the access exchange (installed by the layer that owns the Skype
// comm manager) and the server's alerts window. Install and use on the GUI thread. The
// operations handed to them never carry an access key.
#include <functional>
#include <memory>
#include <string>

#include "foundation/text/text_splitting.h"

// The Skype comm manager's operations the access exchange uses, with their meanings.
class ITelepresenceSkypeLink {
 public:
  virtual ~ITelepresenceSkypeLink() = default;
  // The Skype user the program is signed in as; empty before the client reported it.
  virtual std::string getCurrentUserHandle() = 0;
  // "SET USER <user> BUDDYSTATUS 2 <message>" under the request identity.
  virtual std::string sendAuthorizationRequestToUser(const std::string& userName,
                                                     const std::string& message,
                                                     const std::string& requestIdentity) = 0;
  // "MESSAGE <user> <text>" under the request identity (empty for none).
  virtual std::string sendChatMessage(const std::string& userName, const std::string& text,
                                      const std::string& requestIdentity) = 0;
};

// nullptr clears it.
void setTelepresenceSkypeLink(std::shared_ptr<ITelepresenceSkypeLink> link);
// Raises "(getGlobalSkypeCommManager) The global Skype Communications Manager object is not
// assigned.  Did you add a Skype frame to the application?" while none is installed.
std::shared_ptr<ITelepresenceSkypeLink> getTelepresenceSkypeLink();

// Shows a text in the alerts window (the server shell's TfrmAlerts.showNewAlerts). nullptr
// clears it; while none is installed alerts are not shown.
using TTelepresenceAlertsFunction = std::function<void(const std::string& text)>;
void setTelepresenceAlertsFunction(TTelepresenceAlertsFunction function);
// A text empty after trimming raises "(TfrmAlerts.showNewAlerts) The alerts parameter is empty.".
void showTelepresenceAlerts(const std::string& text);
// An empty array raises "(TfrmAlerts.showNewAlerts) The alerts array parameter is empty.";
// otherwise the texts joined with CR LF.
void showTelepresenceAlerts(const TDynamicStringArray& texts);
