/*
 * Holds the sockets of a listener in owned_ and indexes them by raw pointer in two collections
 * that do not own them, so a socket is added to and removed from both sides together. Statistics
 * take another path: they are posted to the hidden window, pass through windowProc and doWndProc
 * to handleStatistics, and are stored under their socket ID until getSocketStatistics asks for
 * them or removeSocket drops them.
 */
#include "transport/sock_srv_one_conn_per_listen.h"

#include <algorithm>

#include "plat/debug_output.h"
#include "plat/windows.h"
#include "rtl/exception.h"

TSockSrvOneConnPerListen::TSockSrvOneConnPerListen()
    : oneShotServers_(std::make_unique<TSocketCollection>(false)),
      persistentClients_(std::make_unique<TSocketCollection>(false)),
      statistics_(std::make_unique<TSocketStatisticsCollection>()) {
  if (SOCK_SRV_ONE_CONN_PER_LISTEN_TRACE)
    OutputDebugString(
        "(TSockSrvOneConnPerListen.Create) Creating one-shot Server and persistent Client socket "
        "collections.");
  // The window comes after the collections, which its messages use. The callback captures this, so
  // the window must not outlive the object.
  window_ = AllocateHWnd([this](TMessage& m) { windowProc(m); });
  SetWindowTextPlat(window_, Name + "_winhandlestable");
}

TSockSrvOneConnPerListen::~TSockSrvOneConnPerListen() {
  // The window goes first, so that no message reaches windowProc while the sockets are being
  // removed.
  if (window_) DeallocateHWnd(window_);
  // The collections do not own the sockets: they leave them before the sockets are freed.
  while (!owned_.empty()) removeSocket(owned_.back().get());
}

TWSocketComponent* TSockSrvOneConnPerListen::insertSocket(
    std::unique_ptr<TWSocketComponent> socket) {
  if (!socket) throw Exception("(TSockSrvOneConnPerListen.insertSocket) The socket is unassigned.");
  // Taken before the move into owned_, after which the parameter is empty.
  TWSocketComponent* inserted = socket.get();
  if (dynamic_cast<TOneShotServerSocket*>(inserted))
    oneShotServers_->add(inserted);
  else
    persistentClients_->add(inserted);
  owned_.push_back(std::move(socket));
  return inserted;
}

bool TSockSrvOneConnPerListen::removeSocket(TWSocketComponent* socket) {
  auto it =
      std::find_if(owned_.begin(), owned_.end(), [&](const auto& s) { return s.get() == socket; });
  if (it == owned_.end()) return false;
  // Moved out before the erase, so the socket stays alive to the end of the method: the
  // collections and the uniqueID() calls below still need it. It is freed on return.
  std::unique_ptr<TWSocketComponent> gone = std::move(*it);
  owned_.erase(it);
  // Not owning: remove() closes the socket and leaves it to us.
  if (!oneShotServers_->remove(socket)) persistentClients_->remove(socket);
  OutputDebugString("Removing the following client socket from the Statistics collection: " +
                    socket->uniqueID());
  statistics_->removeStatistics(socket->uniqueID());
  return true;
}

TWSocketClientDeluxe* TSockSrvOneConnPerListen::getSocketWithUniqueID(const std::string& id) {
  if (id.empty())
    throw Exception("(TSockSrvOneConnPerListen.getSocketWithUniqueID) The ID is empty.");
  std::vector<TWSocketComponent*> found;
  // Only the persistent clients are searched, so the ID of a one-shot server gives nullptr even
  // though the socket is owned here.
  persistentClients_->findByID(id, found);
  if (found.empty()) return nullptr;
  if (found.size() > 1)
    throw Exception(
        "(TSockSrvOneConnPerListen.getSocketWithUniqueID) There is more than one client socket "
        "with the ID: " +
        id);
  // insertSocket accepts any TWSocketComponent, so a match may be of another class.
  auto* deluxe = dynamic_cast<TWSocketClientDeluxe*>(found.front());
  if (!deluxe)
    throw Exception(
        "(TSockSrvOneConnPerListen.getSocketWithUniqueID) The client socket with the ID(" + id +
        ") is not a TWSocketClientDeluxe object or descendant.");
  return deluxe;
}

void TSockSrvOneConnPerListen::getSocketStatistics(const std::string& id,
                                                   TClientSocketDeluxeStatisticsRec& statistics) {
  IPtr<ISocketStatistics> entry;
  if (statistics_->findStatistics(id, entry))
    entry->getStatistics(statistics);
  else
    clearSocketStatistics(statistics);
}

void TSockSrvOneConnPerListen::handleStatistics(TMessage& message) {
  const IPtr<ISocketStatistics> statistics = takePostedInterface<ISocketStatistics>(
      message, WM_SOCKET_STATISTICS,
      "(TCustomControlExtended.doWndProc) The socket statistics interface object posted was "
      "unassigned.",
      "(TCustomControlExtended.doWndProc) The interface object posted was not a socket "
      "statistics object.");
  TClientSocketDeluxeStatisticsRec record;
  // The record is filled here to learn the socket ID that serves as the key; the posted object
  // itself is handed to the collection.
  statistics->getStatistics(record);
  // A false result is logged as a new entry, so later reports that replace an existing one stay
  // silent.
  if (!statistics_->ReplaceStatistics(record.socketID, statistics))
    OutputDebugString(
        "(" + Name +
        ") Adding the following client socket to the Statistics collection: " + record.socketID);
}

bool TSockSrvOneConnPerListen::doWndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_SOCKET_STATISTICS: handleStatistics(message); return true;
    case WM_RELEASE_POSTED_OBJECT: {
      // The message's reference is adopted here and released at once.
      takePostedObject(message, WM_RELEASE_POSTED_OBJECT, {});
      return true;
    }
    default: return false;
  }
}

// An Exception must not travel into the system's message dispatch, so it ends here in
// HandleBackgroundException. The message then counts as handled, with Result 1 just as after
// success; what doWndProc declines gets the default window handling.
void TSockSrvOneConnPerListen::windowProc(TMessage& message) {
  try {
    if (doWndProc(message)) {
      message.Result = 1;
      return;
    }
  } catch (const Exception& e) {
    message.Result = 1;
    HandleBackgroundException(e);
    return;
  }
  message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}
