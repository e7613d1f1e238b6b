#pragma once
// ModelBridge: the model's side of the page. On a WebSocket's opening it sends a snapshot of
// every showing form (and the dialogs open now); then it follows the model through
// TControl::PropertyObserver() and TMenuItem::PropertyObserver() (the observers installed before
// it still run) and sends the changes gathered in one pass of the loop as one message, one
// change per property change. The page's input is posted to the GUI thread's queue and run
// there as the model's own user actions (control_input.h), so handlers, nested modal loops
// included, run as for input from a window system. Pictures go as JPEG, one in flight per
// picture and page: a newer picture replaces one not yet sent (counted as skipped). A page that
// does not read is bounded: once its unsent bytes would pass the server's pageBufferBytes, its
// changes are dropped and it gets one fresh snapshot when what waits has drained.
//
// Threads: made, used and destroyed on the GUI thread; it posts only to its own hidden window.
// It never blocks; dialogs' waits are the dialog service's (web_dialog_service.h).
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plat/clock.h"
#include "plat/thread_checker.h"
#include "plat/types.h"
#include "vcl/dialogs.h"
#include "webui/control_ids.h"
#include "webui/control_input.h"

class TControl;
class TCustomForm;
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
  // A picture waits to go to a page, or a page has not yet taken one sent to it.
  bool picturesPending() const;
  // Times a page was left behind (its changes dropped for a snapshot).
  int64_t droppedForSnapshot() const { return droppedForSnapshot_; }
  // Input messages the page sent that named no live control or no known event, or that no
  // person could have given then (a hidden or disabled form or control, a form under a modal
  // one or under a waiting dialog, an answer the dialog does not offer).
  int64_t unusedInputs() const { return unusedInputs_; }
  HWND window() const { return window_; }

 private:
  struct Session {
    uint64_t since = 0;              // the first change sequence number it did not get whole
    bool behind = false;             // its changes were dropped: a snapshot follows the drain
    std::set<int> picturesInFlight;  // sent, not yet acknowledged
    std::set<int> picturesDirty;     // changed since last sent
  };
  struct Change {
    uint64_t seq;
    std::string json;  // "" for a described change until the flush describes it
    int describedId = 0;
    std::string describedProperty;
  };
  struct OpenDialog {
    vcl::DialogRequest request;
    bool answered = false;
    vcl::DialogAnswer answer;
  };

  void controlChanged(TControl& c, const char* property);
  void menuItemChanged(TMenuItem& m);
  void queue(std::string json);
  // A property whose value is the control's whole text or state (a memo's lines): described once
  // per flush, as it stands then, however often it changed meanwhile. The change keeps its first
  // place among the others and takes the newest sequence number, so a page whose snapshot came
  // between gets it too.
  void queueDescribed(int id, std::string_view property);
  // The pending descriptions of control id go to the end of what is pending.
  void moveDescribedAfter(int id);
  // A description that came out large (a long log's text; the server's limits say how large)
  // is sent at most every limits.largeDescriptionMs: a change within that time waits for the
  // bridge's timer, which describes it then, as it stands.
  void describePending();
  void describeHeldBack();
  void pictureChanged(TControl& image);
  void opened(WebConnection& c);
  // The snapshot and the pictures of every showing form, from now on the changes after it.
  void startSession(WebConnection& c, Session& s);
  // A text for one page, unless it would leave more than the bound unsent for it: then the page
  // is behind, gets nothing more, and a snapshot once it drained.
  void sendTo(WebConnection& c, Session& s, const std::string& json);
  void drained(WebConnection& c);
  void closed(WebConnection& c);
  void received(WebConnection& c, const std::string& utf8);
  void windowMessage(TMessage& m);
  void runInput();
  // Input reaches a form only where a person could give it: the form shows and is enabled, no
  // dialog waits in the page, and no other modal form is over it.
  bool formTakesInput(TCustomForm* form) const;
  bool dialogWaits() const;
  // Only the newest dialog still waiting takes an answer, and only one it offers.
  bool isTopDialog(int dialog) const;
  static bool offers(const vcl::DialogRequest& request, int result);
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
  std::map<std::pair<int, std::string>, size_t> described_;  // (id, property) -> its pending_ index
  struct LastDescription {
    plat::Ticks at = 0;
    size_t bytes = 0;
  };
  std::map<std::pair<int, std::string>, LastDescription> lastDescribed_;
  std::set<std::pair<int, std::string>> heldBack_;  // waiting for the timer
  bool heldBackTimer_ = false;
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
  int64_t droppedForSnapshot_ = 0;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

}  // namespace webui
