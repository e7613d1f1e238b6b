#pragma once
// What the request result manager needs of the Skype link, as a port: the Skype subsystem
// implements ISkypeLinkServices (its comm manager's services and the maker of Skype connection
// collections), and the program's main hands it down with setSkypeLinkServices when it builds
// the program, before it makes any request result manager; tests that build the same objects
// hand down the same (or a fake). Hand it down on the GUI thread; any thread may read it.
// Nothing here sends anything itself.
#include <memory>
#include <string>

#include "foundation/records/identity_records.h"
#include "rtl/interfaces.h"
#include "transport/skype_interfaces.h"

// The operations of the Skype comm manager that the layers below the Skype link call.
class ISkypeCommManagerServices : public virtual IInterface {
 public:
  RTL_INTERFACE(ISkypeCommManagerServices, "{14F9BD40-DD45-49E7-9323-8B0B66911EB3}")
  // The Skype user the program is signed in as; empty before the client reported it.
  virtual std::string getCurrentUserHandle() = 0;
  virtual std::string sendAuthorizationRequestToUser(const std::string& userName,
                                                     const std::string& message,
                                                     const std::string& requestIdentity) = 0;
  virtual std::string sendChatMessage(const std::string& userName, const std::string& text,
                                      const std::string& requestIdentity) = 0;
  // True when an active call with that partner exists.
  virtual bool getIsMemberPartnerHandle(const std::string& partnerHandle) = 0;
  // "ALTER APPLICATION <application> CONNECT <partner>" under the request ID.
  virtual void connectToRemoteApplication(const std::string& applicationName,
                                          const std::string& partnerHandle, std::string& commandID,
                                          const std::string& requestID) = 0;
  // "ALTER APPLICATION <application> READ <partner>:<stream number>".
  virtual void readApplicationStream(const TSkypeApplicationStreamIDRec& streamID,
                                     const std::string& requestID, std::string& commandID) = 0;
};

// The Skype link's side of the request machinery, handed down by the program's main.
class ISkypeLinkServices {
 public:
  virtual ~ISkypeLinkServices() = default;
  // The comm manager's services; nil while the link has none.
  virtual IPtr<ISkypeCommManagerServices> getCommManagerServices() = 0;
  // A new, empty collection of the link's application-stream connections.
  virtual std::unique_ptr<TSkypeConnectionCollection> newConnectionCollection() = 0;
};

// The program's main hands the link's services down; nil takes them back.
void setSkypeLinkServices(std::shared_ptr<ISkypeLinkServices> services);

// What main handed down. Raises "(getGlobalSkypeCommManager) The global Skype Communications
// Manager object is not assigned.  Did you add a Skype frame to the application?" while there
// is none.
void getGlobalSkypeCommManagerServices(IPtr<ISkypeCommManagerServices>& manager);
// A new collection from what main handed down; raises "(newSkypeConnectionCollection) No Skype
// connection collection maker has been registered." while nothing is handed down.
std::unique_ptr<TSkypeConnectionCollection> newSkypeConnectionCollection();
