#pragma once
// TWSocket: an event-driven TCP socket (IPv4). A connect-out client, and the base of the
// listening server (socket_server.h) and of the clients it accepts.
//
// Threads: the object belongs to the thread that created it (its owner thread, which must pump
// messages); every method and property is for that thread only, and every event runs there, as
// a handler of a message posted to the socket's own hidden window. The operations (connect,
// listen, send, receive, close, abort, look-up, accept, the events and the destructor) check it:
// on another thread the program ends (plat/thread_checker.h). The process's one poller
// thread (plat/detail/socket_poller.h) watches the descriptor and only posts; a handler never
// runs on it. Never block in a handler waiting for the socket's own events.
//
// Errors: immediate failures of a call raise ESocketException (Winsock numbers); failures that
// come later arrive as the error argument of the event (a refused connect: OnSessionConnected
// and then OnSessionClosed with 10061; a reset by the peer: OnSessionClosed with 10054; a clean
// close by either side: OnSessionClosed with 0). An exception escaping an event handler goes to
// OnBgException (canClose starts true; true aborts the socket); without a handler, or when
// OnBgException itself raises, the exception goes to plat::HandleLoopException and the socket is
// aborted.
//
// Time: the layer has no time-outs of its own; under the virtual clock, time stands still while
// bytes or a close written between two sockets of this process have not yet reached the other
// end's queue as an event (plat/detail/socket_flight.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plat/socket_errors.h"
#include "plat/socket_state.h"
#include "plat/thread_checker.h"
#include "plat/types.h"
#include "rtl/object.h"

namespace plat::detail {
struct AsyncSocketCore;
}  // namespace plat::detail

class TWSocket;
// Events: error is 0 or a Winsock number.
using TSessionEvent = std::function<void(TWSocket* sender, WORD error)>;
using TSocketDataEvent = std::function<void(TWSocket* sender, WORD error)>;
using TSocketNotifyEvent = std::function<void(TWSocket* sender)>;
using TBgExceptionEvent = std::function<void(TWSocket* sender, const Exception& e, bool& canClose)>;

class TWSocket : public TObject {
 public:
  TWSocket();
  ~TWSocket() override;  // closes an open connection without events; queued events are dropped
  TWSocket(const TWSocket&) = delete;
  TWSocket& operator=(const TWSocket&) = delete;
  RTL_CLASS_NAME(TWSocket, TObject)

  // Where to connect to, or where to listen (dotted IPv4 or host name; listening: empty means
  // "127.0.0.1"). Port is decimal text.
  std::string Addr;
  std::string Port;

  TSocketState State() const { return state_; }
  // The last error of a call or event (Winsock number, 0 none) and its system text.
  int LastError() const { return lastError_; }
  std::string LastErrorText() const;
  // The end points of an open connection (dotted address, port); "" and 0 otherwise. GetXPort is
  // the local port.
  std::string GetPeerAddr() const;
  WORD GetPeerPort() const;
  std::string GetXAddr() const;
  WORD GetXPort() const;
  HWND Handle() const { return hwnd_; }

  // Starts a connection to Addr:Port (name resolution blocks briefly; a name that does not
  // resolve raises 11001). OnSessionConnected follows with 0 or the error.
  void Connect();
  // Listens on Addr:Port (port 0: the system chooses; GetXPort tells). Raises on failure
  // (10048 the port is taken). Only for a TWSocketServer, or a socket used as a plain listener.
  void Listen();

  // Buffered send: takes all bytes at once and writes them as the connection accepts them;
  // OnDataSent(0) when the buffer has drained. Returns the count taken, -1 when not connected
  // (LastError 10057).
  int Send(const void* data, int len);
  int SendStr(const std::string& text);
  // Bytes waiting in the send buffer.
  size_t BufferedByteCount() const;
  // What has arrived: Receive copies at most len bytes and returns the count, 0 at the end of the
  // stream, -1 with LastError 10035 when nothing is there. ReceiveStr takes all that is there.
  int Receive(void* buf, int len);
  std::string ReceiveStr();
  // Bytes that Receive would get now.
  int RcvdCount() const;

  // Close: graceful (what is buffered is still written), OnSessionClosed(0) follows.
  void Close();
  // As Close, but after the event being handled returns (posted to the own window).
  void CloseDelayed();
  // Drops the connection at once with a reset; OnSessionClosed does not follow (a server's
  // client still leaves its server).
  void Abort();

  // Resolves a host name; OnDnsLookupDone(0 or 11001...) follows with DnsResult set.
  void DnsLookup(const std::string& hostName);
  std::string DnsResult;

  TSessionEvent OnSessionConnected;
  TSessionEvent OnSessionClosed;
  TSocketDataEvent OnDataAvailable;
  TSocketDataEvent OnDataSent;
  TSessionEvent OnDnsLookupDone;
  TSocketNotifyEvent OnError;
  TBgExceptionEvent OnBgException;

 protected:
  // The triggers call the events; a derived class may override them (and call the base).
  virtual void TriggerSessionConnected(WORD error);
  virtual void TriggerSessionClosed(WORD error);
  virtual void TriggerDataAvailable(WORD error);
  virtual void TriggerDataSent(WORD error);
  virtual void TriggerDnsLookupDone(WORD error);
  virtual void TriggerError();
  // After Abort() of an open connection (posted; no OnSessionClosed follows).
  virtual void TriggerAborted();
  // A listening socket has connections to accept: take each with acceptCore() until it gives
  // none. The base closes them.
  virtual void TriggerSessionAvailable(WORD error);
  // An exception escaped an event handler (see above).
  virtual void HandleBackgroundException(const Exception& e);

  // The next accepted connection of a listening socket, or nullptr.
  std::shared_ptr<plat::detail::AsyncSocketCore> acceptCore();
  // Takes over an accepted connection (state wsConnected); its events start.
  void adoptAccepted(std::shared_ptr<plat::detail::AsyncSocketCore> core);
  // Runs fn as an event handler: what it raises goes to HandleBackgroundException.
  void runHandler(const std::function<void()>& fn);

 private:
  LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp);
  void dispatch(unsigned event, LPARAM generation);
  void deliverInput(bool draining);
  void handleClose(WORD error);

  plat::ThreadChecker owner_;  // the creating thread: its window and events are there
  std::shared_ptr<plat::detail::AsyncSocketCore> core_;
  HWND hwnd_ = 0;
  TSocketState state_ = wsClosed;
  int lastError_ = 0;
  bool closeEventDone_ = false;
  bool closeAfterFlush_ = false;
  int localCloseError_ = 0;
  int dnsError_ = 0;
  std::string dnsAnswer_;
  std::shared_ptr<bool> alive_;  // false once destroyed (a handler may delete the socket)
};
