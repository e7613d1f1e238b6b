#pragma once
// ModelBridge: the model's side of the page. On a WebSocket's opening it sends a snapshot of
// every showing form (and the dialogs open now); then it follows the model through
// TControl::PropertyObserver() and TMenuItem::PropertyObserver() (the observers installed before
// it still run) and sends the changes gathered in one pass of the loop as one message, one
// change per property change. The page's input is posted to the GUI thread's queue and run
// there as the model's own user actions (control_input.h), so handlers, nested modal loops
// included, run as for input from a window system. Pictures go as JPEG, one in flight per
// picture and page: a newer picture replaces one not yet sent (counted as skipped).
//
// Threads: made, used and destroyed on the GUI thread; it posts only to its own hidden window.
// It never blocks; dialogs' waits are the dialog service's (web_dialog_service.h).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "plat/thread_checker.h"
#include "plat/types.h"
#include "vcl/dialogs.h"
#include "webui/control_ids.h"
#include "webui/control_input.h"

class TControl;
class TMenuItem;

namespace webui {

class WebServer;
class WebConnection;

class ModelBridge {
 public:
  explicit ModelBridge(WebServer& server);
  ~ModelBridge();
  ModelBridge(const ModelBridge&) = delete;
  ModelBridge& operator=(const ModelBridge&) = delete;

  // The snapshot message: {"t":"snapshot","forms":[...],"dialogs":[...]}.
  std::string snapshot();
  // Sends what is gathered now (the posted flush does it at the end of a pass).
  void flush();

  // Dialogs shown in the page (the web dialog service's part; GUI thread). open() returns the
  // dialog's number; the page's answer makes answered() true.
  int openDialog(const vcl::DialogRequest& request);
  bool answered(int dialog) const;
  // Takes the answer and tells the page the dialog is gone.
  vcl::DialogAnswer closeDialog(int dialog);

  // Pictures replaced before the page took them.
  int64_t skippedPictures() const { return skippedPictures_; }
  // Input messages the page sent that named no live control or no known event.
  int64_t unusedInputs() const { return unusedInputs_; }
  HWND window() const { return window_; }

 private:
  struct Session {
    uint64_t since = 0;              // the first change sequence number it did not get whole
    std::set<int> picturesInFlight;  // sent, not yet acknowledged
    std::set<int> picturesDirty;     // changed since last sent
  };
  struct Change {
    uint64_t seq;
    std::string json;
  };
  struct OpenDialog {
    vcl::DialogRequest request;
    bool answered = false;
    vcl::DialogAnswer answer;
  };

  void controlChanged(TControl& c, const char* property);
  void menuItemChanged(TMenuItem& m);
  void queue(std::string json);
  void pictureChanged(TControl& image);
  void opened(WebConnection& c);
  void closed(WebConnection& c);
  void received(WebConnection& c, const std::string& utf8);
  void windowMessage(TMessage& m);
  void runInput();
  void sendPictures();
  std::string dialogJson(int id, const OpenDialog& d);
  void markPictures(TControl& root, Session& s);
  void toAll(const std::string& json);

  WebServer& server_;
  ControlIds ids_;
  HWND window_ = 0;
  std::function<void(TControl&, const char*)> previousControlObserver_;
  std::function<void(TMenuItem&, const char*)> previousMenuObserver_;
  std::vector<Change> pending_;
  uint64_t nextSeq_ = 1;
  bool flushPosted_ = false;
  std::map<WebConnection*, Session> sessions_;
  struct PendingInput {
    bool menu = false;
    InputEvent event;
  };
  std::deque<PendingInput> inputs_;
  std::map<int, OpenDialog> dialogs_;
  int nextDialog_ = 1;
  int64_t skippedPictures_ = 0;
  int64_t unusedInputs_ = 0;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

}  // namespace webui
