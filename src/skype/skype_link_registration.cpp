/*
 * Installs and clears two process-wide hooks: a factory for stream collections and a view of the
 * comm manager. The view has no logic of its own; its methods pass straight to the skypelink
 * functions, which find the real comm manager at call time. Registering therefore stores no
 * pointer to the comm manager, yet calls through the view work only while one exists.
 */
#include "skype/skype_link_registration.h"

#include <memory>

#include "rtl/interfaces.h"
#include "skype/skype_connection_collection.h"
#include "skype/skype_link_forwarding.h"
#include "transport/skype_link_services.h"

namespace {

// The request machinery's view of the comm manager; holds no reference to it.
class TSkypeCommManagerView : public TInterfacedObject, public virtual ISkypeCommManager {
 public:
  std::string getCurrentUserHandle() override { return skypelink::currentUserHandle(); }
  std::string sendAuthorizationRequestToUser(const std::string& userName,
                                             const std::string& message,
                                             const std::string& requestIdentity) override {
    return skypelink::sendAuthorizationRequest(userName, message, requestIdentity);
  }
  std::string sendChatMessage(const std::string& userName, const std::string& text,
                              const std::string& requestIdentity) override {
    return skypelink::sendChatMessage(userName, text, requestIdentity);
  }
  // True when there is a call with this partner; contact lists play no part.
  bool getIsMemberPartnerHandle(const std::string& partnerHandle) override {
    return skypelink::hasCallWithPartner(partnerHandle);
  }
  void connectToRemoteApplication(const std::string& applicationName,
                                  const std::string& partnerHandle, std::string& commandID,
                                  const std::string& requestID) override {
    skypelink::connectToRemoteApplication(applicationName, partnerHandle, commandID, requestID);
  }
  void readApplicationStream(const TSkypeApplicationStreamIDRec& streamID,
                             const std::string& requestID, std::string& commandID) override {
    // The last two arguments stand in the opposite order to connectToRemoteApplication, where
    // commandID comes before requestID.
    skypelink::readApplicationStream(streamID, requestID, commandID);
  }
};

}  // namespace

void registerSkypeLinkServices() {
  // The lambda captures nothing, so it can run any number of times, each run giving its caller a
  // new collection to own.
  setSkypeConnectionCollectionFactory(
      [] { return std::unique_ptr<TSkypeConnectionCollection>(new TSkypeStreamConnections); });
  setGlobalSkypeCommManager(IPtr<ISkypeCommManager>(new TSkypeCommManagerView));
}

void unregisterSkypeLinkServices() {
  // Empties both hooks; a collection already handed out belongs to its holder and is not affected.
  setSkypeConnectionCollectionFactory(nullptr);
  setGlobalSkypeCommManager(nullptr);
}
