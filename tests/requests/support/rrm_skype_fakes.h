/*
 * SkypeLinkFakes registers a service object that hands out the fake comm manager and makes fake
 * connection collections, so code asking for the Skype link gets these instead. Commands are
 * collected in the comm manager, and outgoing frames in the collection's `sent`. Incoming traffic
 * is built by the test: a FakeSkypeData descendant carries the content and FakeSkypeEvent wraps
 * it. A stream has to be entered with addStream() before its input can be accumulated into frames.
 */
#pragma once
// Stand-ins for the Skype link in the result manager's tests: a comm manager that records what
// it was asked, a connection collection with one real accumulator per stream that records what
// it sent, and the Skype notifications the manager reads. Test thread only.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "foundation/records/identity_records.h"
#include "rtl/interfaces.h"
#include "transport/pipes.h"
#include "transport/skype_interfaces.h"
#include "transport/skype_link_services.h"

namespace rrmtest {

// Commands are recorded as text and never answered. The command IDs are constants, so two connects
// both get "1" and cannot be told apart by ID.
class FakeSkypeCommManager : public TInterfacedObject, public virtual ISkypeCommManagerServices {
 public:
  std::string getCurrentUserHandle() override { return "pilot.self"; }
  std::string sendAuthorizationRequestToUser(const std::string&, const std::string&,
                                             const std::string&) override {
    return "";
  }
  std::string sendChatMessage(const std::string&, const std::string&, const std::string&) override {
    return "";
  }
  bool getIsMemberPartnerHandle(const std::string& partnerHandle) override {
    // A partner counts as a member exactly while the test keeps the handle in activeCalls.
    return activeCalls.count(partnerHandle) > 0;
  }
  void connectToRemoteApplication(const std::string& applicationName,
                                  const std::string& partnerHandle, std::string& commandID,
                                  const std::string& requestID) override {
    // Application "voxhub" and partner "bob" give "ALTER APPLICATION voxhub CONNECT bob".
    commands.push_back("ALTER APPLICATION " + applicationName + " CONNECT " + partnerHandle);
    // Only connects add a request ID, so after a recorded read the indexes of this list no longer
    // match those of `commands`.
    commandRequestIDs.push_back(requestID);
    commandID = "1";
  }
  void readApplicationStream(const TSkypeApplicationStreamIDRec& streamID, const std::string&,
                             std::string& commandID) override {
    // Stream 3 of partner "bob" in "voxhub" gives "ALTER APPLICATION voxhub READ bob:3".
    commands.push_back("ALTER APPLICATION " + streamID.applicationName + " READ " +
                       streamID.partnerHandle + ":" + std::to_string(streamID.streamNumber));
    commandID = "2";
  }

  std::set<std::string> activeCalls;
  std::vector<std::string> commands;
  std::vector<std::string> commandRequestIDs;
};

// What a fake carrier was asked to do, in order.
struct SentFrame {
  std::string kind;  // "pipe", "error", "broadcast", "disconnect"
  TExtendedResourceID to;
  std::string frame;
  std::string logText;
  bool closeConnection = false;
};

// The list of streams decides which peers are connected, while the accumulators, keyed by the
// stream's text form, hold input that is not yet a whole frame. Sends to an ID without a stream
// return false and leave no trace in `sent`.
class FakeSkypeConnectionCollection : public TSkypeConnectionCollection {
 public:
  // Not counted: the manager owns it.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    *obj = nullptr;
    IInterface* self = static_cast<ITinySocketInterface*>(this);
    if (iid == IInterface::IID || iid == ITinySocketInterface::IID) {
      *obj = static_cast<ITinySocketInterface*>(this);
      // Has no effect on lifetime here, as _AddRef returns a constant; it keeps to the COM rule
      // that a granted interface is referenced.
      self->_AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  // Call it once per stream: a second call would list the stream twice and replace its
  // accumulator, losing a partly received frame.
  void addStream(const TSkypeApplicationStreamIDRec& stream) {
    streams_.push_back(stream);
    accumulators_[skypeStreamIDToString(stream)] = std::make_unique<TAccumulatePipeMessage>();
  }

  // Only records the request. The stream stays listed, so hasConnectionForResourceID remains true
  // until synchronizeWithStreamsList drops it.
  void disconnectRemoteClient(const TExtendedResourceID& id) override {
    sent.push_back({"disconnect", id, "", "", true});
  }
  bool sendErrorToRemoteClient(const std::string& pipeMessage, const std::string& errorLogText,
                               const TExtendedResourceID& id, bool closeConnection) override {
    if (!hasConnectionForResourceID(id)) return false;
    sent.push_back({"error", id, pipeMessage, errorLogText, closeConnection});
    // An error that closes the connection therefore leaves two entries in `sent`, "error" and then
    // "disconnect".
    if (closeConnection) disconnectRemoteClient(id);
    return true;
  }
  bool sendPipeMessageToRemoteClient(const TExtendedResourceID& id,
                                     const std::string& pipeMessage) override {
    if (!hasConnectionForResourceID(id)) return false;
    sent.push_back({"pipe", id, pipeMessage, "", false});
    return true;
  }
  bool sendBroadcastMessageToRemoteClient(const TExtendedResourceID& id,
                                          const std::string& message) override {
    if (!hasConnectionForResourceID(id)) return false;
    sent.push_back({"broadcast", id, message, "", false});
    return true;
  }
  // Streams are stored by their Skype ID, so each is converted first and only the resourceID texts
  // are compared.
  bool hasConnectionForResourceID(const TExtendedResourceID& id) override {
    for (const auto& stream : streams_) {
      TExtendedResourceID own;
      skypeStreamIDToExtendedResourceID(stream, own);
      if (own.resourceID == id.resourceID) return true;
    }
    return false;
  }

  void accumulateInput(const TSkypeApplicationStreamIDRec& streamID, const std::string& data,
                       TDynamicPipeMessageRecordArray& frames) override {
    // Cleared before the lookup, so a stream without an accumulator yields no frames instead of
    // the caller's old ones.
    frames.clear();
    auto it = accumulators_.find(skypeStreamIDToString(streamID));
    if (it == accumulators_.end()) return;
    // Each stream has its own accumulator, so pieces from one partner cannot mix with those from
    // another, and a frame may arrive over several calls.
    it->second->accumulateData("TSkypeConnectionCollection.accumulateInput", int32_t(data.size()),
                               data, frames);
  }
  // Makes the stream list match `listed` and reports what disappeared. With streams A and B and a
  // list of B and C, the first loop keeps B and puts A in `removed`; the second adds C, leaving B
  // and C.
  void synchronizeWithStreamsList(const TDynamicSkypeAppStreamIDRecArray& listed,
                                  TDynamicExtendedResourceIDArray& removed) override {
    removed.clear();
    std::vector<TSkypeApplicationStreamIDRec> kept;
    for (const auto& stream : streams_) {
      bool stays = false;
      for (const auto& l : listed) stays = stays || isSameSkypeStreamID(l, stream);
      if (stays) {
        kept.push_back(stream);
      } else {
        TExtendedResourceID id;
        skypeStreamIDToExtendedResourceID(stream, id);
        removed.push_back(id);
      }
    }
    for (const auto& l : listed) {
      bool known = false;
      // Compares with `kept`, which grows during the loop, so a new stream that is listed twice is
      // added once.
      for (const auto& k : kept) known = known || isSameSkypeStreamID(l, k);
      if (!known) kept.push_back(l);
    }
    streams_ = kept;
  }
  void getAppStreamIDsForPartnerHandle(const std::string& partnerHandle,
                                       TDynamicSkypeAppStreamIDRecArray& streamIDs) override {
    // Results replace the caller's content; a partner without streams gives an empty list.
    streamIDs.clear();
    for (const auto& stream : streams_)
      if (stream.partnerHandle == partnerHandle) streamIDs.push_back(stream);
  }

  std::vector<SentFrame> sent;

 private:
  std::vector<TSkypeApplicationStreamIDRec> streams_;
  std::map<std::string, std::unique_ptr<TAccumulatePipeMessage>> accumulators_;
};

// Hands the fake link's services down, as the program's main hands the link's, for as long as
// it lives; `last` is the collection it made last.
class SkypeLinkFakes {
 public:
  // Services keeps a reference to this object, which is why copying is forbidden; commManager is
  // declared earlier and so exists before the services are registered.
  SkypeLinkFakes() : commManager(new FakeSkypeCommManager), services_(new Services(*this)) {
    setSkypeLinkServices(services_);
  }
  // Withdraws the registration before the members go, because the services refer back to them.
  ~SkypeLinkFakes() { setSkypeLinkServices(nullptr); }
  SkypeLinkFakes(const SkypeLinkFakes&) = delete;
  SkypeLinkFakes& operator=(const SkypeLinkFakes&) = delete;

  // From now on the services have no comm manager (as a link whose comm manager went).
  void dropCommManager() { commManagerGone_ = true; }

  // Still held after dropCommManager(), so a test can go on reading the commands recorded until
  // then.
  IPtr<FakeSkypeCommManager> commManager;
  // Not owned, and null until a collection has been requested. It is valid only while the receiver
  // of the collection keeps it, so do not use it after the manager is freed.
  FakeSkypeConnectionCollection* last = nullptr;

 private:
  class Services : public ISkypeLinkServices {
   public:
    explicit Services(SkypeLinkFakes& fakes) : fakes_(fakes) {}
    IPtr<ISkypeCommManagerServices> getCommManagerServices() override {
      // Checked at each request, so dropping takes effect for the next caller; a pointer obtained
      // earlier stays usable.
      if (fakes_.commManagerGone_) return nullptr;
      return IPtr<ISkypeCommManagerServices>(fakes_.commManager.get());
    }
    std::unique_ptr<TSkypeConnectionCollection> newConnectionCollection() override {
      auto collection = std::make_unique<FakeSkypeConnectionCollection>();
      // Noted before ownership passes to the caller; a further request overwrites it.
      fakes_.last = collection.get();
      return collection;
    }

   private:
    SkypeLinkFakes& fakes_;
  };
  bool commManagerGone_ = false;
  std::shared_ptr<Services> services_;
};

// --- Skype notifications ---

template <class Intf>
class FakeSkypeData : public TPostMessageUserData, public virtual Intf {
 public:
  // The name is chosen by the descendant and returned by ClassName(), so a fake reports the name
  // given here instead of its own C++ type.
  explicit FakeSkypeData(const std::string& className)
      : TPostMessageUserData(className), className_(className) {}
  std::string ClassName() const override { return className_; }
  std::string getSourceString() override { return source_; }
  void setSourceString(const std::string& text) override { source_ = text; }
  std::string getRegularExpression() override { return ""; }
  std::string getDescription() override { return className_; }
  std::string getCommandID() override { return ""; }
  std::string getID() override { return TPostMessageUserData::getID(); }
  // Nothing is parsed in the fakes: descendants get their content ready-made through the
  // constructor.
  bool parseNewData(const std::string&, const TDynamicStringArray&) override { return false; }

 private:
  std::string className_;
  std::string source_;
};

// Carries one piece of stream input, which may be part of a frame, as the collection's accumulator
// joins the pieces.
class FakeStreamDataReceived : public FakeSkypeData<ISKD_NewStreamDataReceived> {
 public:
  FakeStreamDataReceived(TSkypeApplicationStreamIDRec stream, std::string data)
      : FakeSkypeData("TSKD_NewStreamDataReceived"),
        stream_(std::move(stream)),
        data_(std::move(data)) {}
  TSkypeApplicationStreamIDRec getStreamID() override { return stream_; }
  std::string getStreamData() override { return data_; }

 private:
  TSkypeApplicationStreamIDRec stream_;
  std::string data_;
};

// Like the stream data fake, but the text is exposed as a datagram through getDatagramText().
class FakeDatagramReceived : public FakeSkypeData<ISKD_NewDatagramReceived> {
 public:
  FakeDatagramReceived(TSkypeApplicationStreamIDRec stream, std::string text)
      : FakeSkypeData("TSKD_NewDatagramReceived"),
        stream_(std::move(stream)),
        text_(std::move(text)) {}
  TSkypeApplicationStreamIDRec getStreamID() override { return stream_; }
  std::string getDatagramText() override { return text_; }

 private:
  TSkypeApplicationStreamIDRec stream_;
  std::string text_;
};

// Carries the complete list of streams; a stream that is left out is one that
// synchronizeWithStreamsList would report as removed.
class FakeStreamsListUpdate : public FakeSkypeData<ISKD_StreamsListUpdate> {
 public:
  explicit FakeStreamsListUpdate(TDynamicSkypeAppStreamIDRecArray streams)
      : FakeSkypeData("TSKD_StreamsListUpdate"), streams_(std::move(streams)) {}
  std::string getApplicationName() override { return "voxhub"; }
  TDynamicSkypeAppStreamIDRecArray getStreams() override { return streams_; }
  // Derived from the list, so count and content cannot disagree.
  int32_t getStreamCount() override { return int32_t(streams_.size()); }

 private:
  TDynamicSkypeAppStreamIDRecArray streams_;
};

// Names the streams that have data waiting but carries none of it; the data itself comes in a
// FakeStreamDataReceived.
class FakeStreamDataAvailable : public FakeSkypeData<ISKD_NewStreamDataAvailable> {
 public:
  explicit FakeStreamDataAvailable(TDynamicSkypeAppStreamIDRecArray streams)
      : FakeSkypeData("TSKD_NewStreamDataAvailable"), streams_(std::move(streams)) {}
  TDynamicSkypeAppStreamIDRecArray getStreams() override { return streams_; }
  std::string getApplicationName() override { return "voxhub"; }
  int32_t getStreamCount() override { return int32_t(streams_.size()); }

 private:
  TDynamicSkypeAppStreamIDRecArray streams_;
};

// The envelope around one notification; it shares ownership of the data, so a test may post it and
// let go of its own pointer.
class FakeSkypeEvent : public TPostMessageUserData, public virtual ISkypeEvent {
 public:
  explicit FakeSkypeEvent(IPtr<ISkypeData> data)
      : TPostMessageUserData("TSkypeEvent"), data_(std::move(data)) {}
  IPtr<ISkypeData> getSkypeData() override { return data_; }
  // A default-constructed call: these events speak through getSkypeData() alone.
  TSkypeCall getSkypeCall() override { return {}; }
  std::string getDescription() override { return "fake"; }

 private:
  IPtr<ISkypeData> data_;
};

// Uses the same application name that the stream list fakes report, so IDs built here fit the
// notifications that carry them.
inline TSkypeApplicationStreamIDRec skypeStream(const std::string& partner, int32_t number) {
  TSkypeApplicationStreamIDRec s;
  s.applicationName = "voxhub";
  s.partnerHandle = partner;
  s.streamNumber = number;
  return s;
}

}  // namespace rrmtest
