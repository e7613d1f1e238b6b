/*
 * Builds the services object through which lower layers reach Skype. It hands out two things: a
 * shared, stateless view that forwards each request to whichever comm manager is global at that
 * moment, and a new stream collection per call. Because the lookup happens inside each view
 * method, the object can be built without touching the comm manager, but a view method needs one
 * to be there when it is called.
 */
#include "skype/skype_link_ports.h"

#include <memory>

#include "rtl/interfaces.h"
#include "skype/skype_comm_manager_interface.h"
#include "skype/skype_connection_collection.h"
#include "transport/skype_link_services.h"

namespace {

// The request machinery's view of the comm manager: each call goes to the process-wide comm
// manager of that moment; it holds no reference to it.
class TSkypeCommManagerView : public TInterfacedObject, public virtual ISkypeCommManagerServices {
 public:
  std::string getCurrentUserHandle() override {
    return getGlobalSkypeCommManager()->getCurrentUserHandle();
  }
  std::string sendAuthorizationRequestToUser(const std::string& userName,
                                             const std::string& message,
                                             const std::string& requestIdentity) override {
    // Filled by the comm manager with the command text, which becomes this method's return value.
    std::string sent;
    getGlobalSkypeCommManager()->addSkypeUserToContactList(userName, message, requestIdentity,
                                                           sent);
    return sent;
  }
  std::string sendChatMessage(const std::string& userName, const std::string& text,
                              const std::string& requestIdentity) override {
    std::string sent;
    getGlobalSkypeCommManager()->sendChatMessage(userName, text, requestIdentity, sent);
    return sent;
  }
  // Despite the name, this asks whether there is a call with the partner, not whether the partner
  // is in a contact list.
  bool getIsMemberPartnerHandle(const std::string& partnerHandle) override {
    return getGlobalSkypeCommManager()->hasCallWithPartner(partnerHandle);
  }
  // The command ID is the request ID.
  void connectToRemoteApplication(const std::string& applicationName,
                                  const std::string& partnerHandle, std::string& commandID,
                                  const std::string& requestID) override {
    std::string sent;
    // Set ahead of the send, so the ID is known to the caller even when the send raises.
    commandID = requestID;
    getGlobalSkypeCommManager()->connectToRemoteApplication(applicationName, partnerHandle,
                                                            requestID, sent);
  }
  void readApplicationStream(const TSkypeApplicationStreamIDRec& streamID,
                             const std::string& requestID, std::string& commandID) override {
    std::string sent;
    commandID = requestID;
    getGlobalSkypeCommManager()->readApplicationStream(streamID, requestID, sent);
  }
};

// The link's services: one view of the comm manager, and the Skype streams' collections.
class TSkypeLinkServices : public ISkypeLinkServices {
 public:
  // Each caller gets the same view; sharing it is harmless to its answers because it keeps no
  // state between calls.
  IPtr<ISkypeCommManagerServices> getCommManagerServices() override { return view_; }
  // Each call makes a separate collection, and the caller becomes its sole owner.
  std::unique_ptr<TSkypeConnectionCollection> newConnectionCollection() override {
    return std::make_unique<TSkypeStreamConnections>();
  }

 private:
  IPtr<ISkypeCommManagerServices> view_{new TSkypeCommManagerView};
};

}  // namespace

std::shared_ptr<ISkypeLinkServices> newSkypeLinkServices() {
  return std::make_shared<TSkypeLinkServices>();
}
