#pragma once
// What the request result manager needs of the Skype link, reached through hooks that the Skype
// subsystem sets at start-up: the process-wide Skype comm manager and the maker of Skype
// connection collections. Set the hooks on the GUI thread before any manager is made; any
// thread may read them. Nothing here sends anything itself.
#include <functional>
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

// Raises "(getGlobalSkypeCommManager) The global Skype Communications Manager object is not
// assigned.  Did you add a Skype frame to the application?" while none is set.
void getGlobalSkypeCommManagerServices(IPtr<ISkypeCommManagerServices>& manager);
// nullptr clears it.
void setGlobalSkypeCommManagerServices(const IPtr<ISkypeCommManagerServices>& manager);

using TSkypeConnectionCollectionFactory =
    std::function<std::unique_ptr<TSkypeConnectionCollection>()>;
// nullptr clears it.
void setSkypeConnectionCollectionFactory(TSkypeConnectionCollectionFactory factory);
// A new collection from the factory; raises "(newSkypeConnectionCollection) No Skype connection
// collection maker has been registered." while none is set.
std::unique_ptr<TSkypeConnectionCollection> newSkypeConnectionCollection();
