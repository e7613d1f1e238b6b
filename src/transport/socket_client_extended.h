#pragma once
// TSocketClientExtended: one connection of the job-server socket server. It makes the remote
// program identify itself within the countdown (3 ticks of a 1000 ms timer, dropped at the
// fourth), cuts the received stream into pipe-message frames and hands each frame to its owner:
// to the frame handler it is given (a direct call), else by posting it to the window it is given
// (message 1201, wParam 3). Before identification only the identity frames pass; the identity a
// peer introduces itself with is deciphered and decoded here, and nowhere after. An accepted peer
// that identifies itself must run as the user of this program: the identity of a peer of another
// user (or of a user that cannot be found) is handed on to be refused, and nothing it sends
// afterwards, in the same write or later, is; its countdown runs on.
//
// Threads: the thread that owns the server (the main thread) only, like every socket of the
// layer; its events, its timer (a plat timer of its own hidden window), its frame handler and its
// posts all run there. It never blocks. An exception of the frame handler is the handler's own:
// the handler must not let one escape into the socket's event (it would close the connection).
//
// Errors of its events are reported (errors log, the server's log event), close the socket and
// are raised as ESocketExtendedError. While the application is closing every handler does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/records/identity_records.h"
#include "foundation/text/vigenere_cipher.h"
#include "plat/socket_server.h"
#include "plat/types.h"
#include "transport/job_server_identification.h"
#include "transport/pipe_message_header.h"
#include "transport/pipes.h"
#include "transport/received_frame.h"

class TSocketServerExtended;

// The report of a socket error, laid out as the errors log shows it. The address line appears
// for error code 10049 and on Outgoing connections.
std::string socketErrorReportText(TConnectionType connectionType, const std::string& address,
                                  const std::string& port,
                                  const TApplicationIdentityRec& remoteIdentity,
                                  const std::string& message, const std::string& exceptionClassName,
                                  int32_t errorCode);

class TSocketClientExtended : public TWSocketClient {
 public:
  TSocketClientExtended();
  ~TSocketClientExtended() override;
  RTL_CLASS_NAME(TSocketClientExtended, TWSocketClient)

  // Where frames go, set by the owner (the server's OnClientCreate): the handler when it is
  // set, else posted to the window; neither set: frames are dropped.
  std::function<void(const IPtr<INewPipeMessageFromDataLink>&)> onFrame;
  HWND windowHandle = 0;
  // Ticks the remote program has to identify itself.
  int32_t countdownStart = 3;

  const std::string& resourceID() const { return resourceID_; }
  TConnectionType connectionType() const { return connectionType_; }
  // The remote identity plus this connection's resource ID.
  void getExtendedResourceID(TExtendedResourceID& resourceID) const;
  // A copy of the remote identity (cleared until identification).
  void getProcessIDOfRemoteClient(TApplicationIdentityRec& identity) const;
  bool isIdentified() const { return !remoteIdentity_.applicationTemporaryID.empty(); }

  // Whether the process at the other end runs as the same user as this program, asked of the
  // socket at the other end (its whole address and port pair) when the peer's identity arrived.
  // False before that, when it runs as another user, and when its user could not be found.
  // remoteUid() is meaningful only when remoteUidKnown().
  bool isSameUserAsThisProgram() const { return sameUser_; }
  bool remoteUidKnown() const { return remoteUidKnown_; }
  uint32_t remoteUid() const { return remoteUid_; }

  // The bytes of the text on the connection (buffered send).
  void sendText(const std::string& text);

  // Builds the received-frame object over the server's carrier and hands it to onFrame, or posts
  // it to windowHandle with 1201 and wParam 3.
  virtual void postFrame(const IPtr<IPipeMessageHeaderHelper>& header, const std::string& body);

  // Appends the report to the errors log, hands it to the server's log event, closes the socket
  // after the current event when closeSocket, and raises ESocketExtendedError with it.
  [[noreturn]] void reportSocketError(const std::string& message,
                                      const std::string& exceptionClassName, bool closeSocket,
                                      int32_t errorCode);

  // The start step of an accepted connection: Incoming, the identity request sent, the countdown
  // started.
  void StartConnection() override;

  // The countdown's tick (the timer calls it every 1000 ms while it runs).
  void onTimer();

 protected:
  void fpSocketDataAvailable(WORD error);
  void fpSessionClosed(WORD error);
  void fpSessionConnected(WORD error);
  void fpDataSent(WORD error);
  void fpDnsLookupDone(WORD error);
  void fpError();
  void fpBgException(const Exception& e, bool& canClose);

 private:
  TSocketServerExtended* extendedServer() const;
  void logLine(const std::string& text);
  void startCountdown();
  void stopCountdown();
  void setTimerEnabled(bool enabled);
  void handleFrame(TPipeMessageRecord& record);
  void checkRemoteUser();

  std::string resourceID_;
  std::unique_ptr<TJvVigenereCipher> cipher_;
  TApplicationIdentityRec remoteIdentity_;
  HWND timerWindow_ = 0;  // its timer ticks every 1000 ms while the countdown runs
  int32_t countdown_ = 0;
  TConnectionType connectionType_ = ctNone;
  TAccumulatePipeMessage accumulator_;
  bool sameUser_ = false;
  bool refused_ = false;  // identified as a peer of another user (Incoming only)
  bool remoteUidKnown_ = false;
  uint32_t remoteUid_ = 0;
};
