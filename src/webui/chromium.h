#pragma once
// TChromium: the embedded browser control. A real browser engine (the program's own headless
// chromium, webui/devtools_browser.h) shows the page; the control is drawn as the pictures the
// browser sends of it (its screencast, one JPEG per change, as the control's picture), and the
// person's mouse and keys on the control go back to the page as the browser's input.
//
// Its events: OnBeforeBrowse before each document request of a frame (the main frame's among
// them; cancelling fails the request and the page stays), OnAddressChange when the main frame
// has navigated, OnLoadEnd when the main frame's page has loaded, OnAuthCredentials when a host
// asks for a login (HTTP authentication): the handler fills in the user and password only for
// a host it trusts, and they go to the browser as the answer to that one challenge, nowhere
// else. The page's document is read with evaluate(); addClickListener calls back on a click of
// an element of the page.
//
// GUI thread only, as every control; its browser starts at the first LoadURL. It never blocks
// and never logs an address, a page's text or a login.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "plat/thread_checker.h"
#include "vcl/extctrls.h"

namespace webui {
class DevToolsBrowser;
struct DevToolsMessage;
}  // namespace webui

class TChromium;

// A host's request for a login.
struct TChromiumAuthChallenge {
  std::string url;     // the request's address
  std::string origin;  // "scheme://host[:port]" of the host that asks
  std::string scheme;  // "basic", "digest"...
  std::string realm;
  bool fromProxy = false;
};

// What evaluate() hands back: the expression's value as texts. A text value gives one item; an
// array gives one item per element (null, undefined and a missing element: no value; numbers
// and Booleans as their text). ok false (with the error) when the expression raised or the
// browser is gone.
struct TChromiumValues {
  bool ok = false;
  std::string error;
  std::vector<std::optional<std::string>> items;
};

using TChromiumBeforeBrowse =
    std::function<void(TChromium* Sender, const std::string& url, bool isMainFrame, bool& cancel)>;
using TChromiumAddressEvent = std::function<void(TChromium* Sender, const std::string& url)>;
using TChromiumAuthCredentials =
    std::function<bool(TChromium* Sender, const TChromiumAuthChallenge& challenge,
                       std::string& userName, std::string& password)>;
using TChromiumEvaluated = std::function<void(const TChromiumValues& values)>;

class TChromium : public TImage {
 public:
  explicit TChromium(TComponent* AOwner);
  ~TChromium() override;
  RTL_CLASS_NAME(TChromium, TImage)

  // Loads the address in the main frame (OnBeforeBrowse sees it as every navigation).
  void LoadURL(const std::string& url);
  void Reload();
  // The main frame's address ("" before the first navigation).
  const std::string& URL() const { return url_; }
  // The browser runs and its page is attached.
  bool Ready() const;
  // Why the browser stopped ("" while it works).
  std::string Failure() const;

  // Runs the JavaScript expression in the main frame's page (a promise is awaited).
  void evaluate(const std::string& expression, TChromiumEvaluated done);
  // Calls onClick on each click of the element with this id in the page now shown; another page
  // drops the listeners.
  void addClickListener(const std::string& elementId, std::function<void()> onClick);

  // Pictures of the page shown so far.
  int PicturesShown() const { return picturesShown_; }
  // The private profile folder of its browser ("" while none runs).
  std::string ProfileFolder() const;

  TChromiumBeforeBrowse OnBeforeBrowse;
  TChromiumAddressEvent OnAddressChange;
  TChromiumAddressEvent OnLoadEnd;
  TChromiumAuthCredentials OnAuthCredentials;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Resize() override;

 private:
  void ensureBrowser();
  void event(const webui::DevToolsMessage& m);
  void requestPaused(const webui::DevToolsMessage& m);
  void authRequired(const webui::DevToolsMessage& m);
  void screencastFrame(const webui::DevToolsMessage& m);
  // Shows a JPEG given in Base64 as the control's picture; false (the last one stays) when it
  // is none.
  bool showPicture(const std::string& base64);
  // The picture shown is at the size of the page's view.
  bool pictureFitsTheView();
  // Asks the browser for a picture of the page's view as it is now, shown unless the screencast
  // brings one at the view's size first.
  void askForPicture();
  void mouse(const char* type, TMouseButton button, TShiftState shift, int x, int y);
  void key(const char* type, WORD key, TShiftState shift, const std::string& text);
  void sizeViewport();
  void startScreencast(int width, int height);
  // A command of the page in the order of the person's input and the readings.
  void queue(const char* method, nlohmann::json params,
             std::function<void(const webui::DevToolsMessage&)> answer = nullptr);
  void nextInput();

  plat::ThreadChecker ownerThread_;
  std::unique_ptr<webui::DevToolsBrowser> browser_;
  std::string url_;
  std::map<std::string, std::vector<std::function<void()>>> clickListeners_;
  std::map<std::string, int> authAnswered_;  // requests answered with a login, by id
  struct PendingInput {
    std::string method;
    nlohmann::json params;
    std::function<void(const webui::DevToolsMessage&)> answer;
  };
  std::deque<PendingInput> inputs_;  // input and readings not yet sent to the page
  bool inputInFlight_ = false;
  int picturesShown_ = 0;
  int screencastWidth_ = 0, screencastHeight_ = 0;  // the size its pictures are started at
  static constexpr int kSizeRetries = 5;
  int sizeRetries_ = 0;      // pictures of the view asked for at this size
  int fittingPictures_ = 0;  // pictures shown at the view's size
  double scrollX_ = 0, scrollY_ = 0;  // the view's place in the page, from the last picture
  int buttonsDown_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
