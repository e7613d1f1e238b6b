#pragma once
// The connections of a program over Skype application-to-application streams: one connection
// per open stream of the application, each with its own accumulator that reassembles the pipe
// messages Skype delivers in pieces, and the tiny-socket carrier through which the request
// machinery answers a remote client over Skype as it answers a program over TCP.
//
// Every operation holds the collection's lock (re-entrant) for its whole length. The sends call
// the process-wide comm manager, which accepts commands on the GUI thread only: call the sends
// there. The collection never keeps a reference to the comm manager (it fetches it at each use)
// and never sends outside a call. Interface references to it never free it: its owner does.
//
// Stream writes: Skype carries a write of at most SKYPE_STREAM_WRITE_LIMIT characters without
// slowing down; a longer pipe message goes out as several writes of at most that size, in
// order, and the far side's accumulator joins them again. A datagram holds at most
// SKYPE_DATAGRAM_LIMIT characters; a longer one is refused before anything is sent.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/records/identity_records.h"
#include "plat/critical_section.h"
#include "plat/thread_checker.h"
#include "rtl/sysutils.h"
#include "transport/pipes.h"
#include "transport/skype_interfaces.h"
#include "transport/tiny_socket_interfaces.h"

inline constexpr int32_t SKYPE_STREAM_WRITE_LIMIT = 950;
inline constexpr int32_t SKYPE_DATAGRAM_LIMIT = 1000;
// A pipe message of this length or more is logged as a long send (and sent all the same).
inline constexpr int32_t SKYPE_LONG_PIPE_MESSAGE_LENGTH = 700;
// The errors log suffix of failed error sends.
inline constexpr const char* SKYPE_CONNECTION_COLLECTION_LOG_SUFFIX = "skype-connection-collection";

// One application stream and the accumulator of what it received.
class TSkypeConnection {
 public:
  // Raises "(TSkypeConnection.Create) The Skype application stream ID is invalid." for an
  // invalid stream ID.
  explicit TSkypeConnection(const TSkypeApplicationStreamIDRec& streamID);
  TSkypeConnection(const TSkypeConnection&) = delete;
  TSkypeConnection& operator=(const TSkypeConnection&) = delete;

  const TSkypeApplicationStreamIDRec& streamID() const {
    HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
    return streamID_;
  }
  TAccumulatePipeMessage& accumulator() {
    HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
    return accumulator_;
  }

 private:
  TSkypeApplicationStreamIDRec streamID_;
  TAccumulatePipeMessage accumulator_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

class TSkypeStreamConnections : public TSkypeConnectionCollection {
 public:
  RTL_CLASS_NAME(TSkypeStreamConnections, TSkypeConnectionCollection)
  TSkypeStreamConnections() = default;
  ~TSkypeStreamConnections() override = default;

  // Not counted: the owner frees the collection.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  // The stream key: skypeStreamIDToString of the stream ID ("{application:partner:number}").
  // Raises "(TSkypeConnectionCollection.addConnection) Duplicate Skype application stream ID: "
  // + key, or the connection's invalid-ID error.
  void addConnection(const TSkypeApplicationStreamIDRec& streamID);
  // Raises "(TSkypeConnectionCollection.removeConnection) Unable to find a connection with the
  // ID: " + key.
  void removeConnection(const TSkypeApplicationStreamIDRec& streamID);
  // Nothing when absent. Keys are compared without regard to case.
  TSkypeConnection* findConnection(const std::string& key);
  int32_t count();

  // An absent stream raises "(TSkypeConnectionCollection.accumulateInput) Unable to find a
  // connection with the ID: " + key.
  void accumulateInput(const TSkypeApplicationStreamIDRec& streamID, const std::string& data,
                       TDynamicPipeMessageRecordArray& frames) override;
  void synchronizeWithStreamsList(const TDynamicSkypeAppStreamIDRecArray& streamIDs,
                                  TDynamicExtendedResourceIDArray& removed) override;
  // The handle is trimmed; a blank one raises "(TSkypeConnectionCollection.
  // getAppStreamIDsForPartnerHandle) The partner handle is blank".
  void getAppStreamIDsForPartnerHandle(const std::string& partnerHandle,
                                       TDynamicSkypeAppStreamIDRecArray& streamIDs) override;

  // The carrier's operations:
  // - disconnectRemoteClient cuts the named resource's stream only; the call and the other
  //   streams stay.
  // - sendErrorToRemoteClient sends the pipe message; when closeConnection is set, the
  //   resource's stream is cut after it. A failed send is logged to the errors log as well; the
  //   result is the send's.
  // - sendPipeMessageToRemoteClient answers False (logged) outside a call, without a stream for
  //   the resource, or when a write fails.
  // - sendBroadcastMessageToRemoteClient: a text over SKYPE_DATAGRAM_LIMIT raises
  //   "(TSkypeConnectionCollection.sendBroadcastMessageToRemoteClient) The pipe message is too
  //   long." before anything is sent.
  HUB_TINY_SOCKET_CARRIER_OPERATIONS

 private:
  struct KeyLess {
    bool operator()(const std::string& a, const std::string& b) const {
      return CompareText(a, b) < 0;
    }
  };
  // Nothing when absent; the lock is held by the caller.
  TSkypeConnection* findLocked(const std::string& key);
  TSkypeConnection& findOrRaise(const std::string& caller, const std::string& key);
  // The shared road of the two sends: datagram or stream writes.
  bool deliver(const std::string& caller, const TExtendedResourceID& resourceID,
               const std::string& text, bool asDatagram);

  TCriticalSection lock_;
  std::map<std::string, std::unique_ptr<TSkypeConnection>, KeyLess> connections_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};
