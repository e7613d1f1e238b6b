#include "webui/chromium.h"

#include <nlohmann/json.hpp>

#include "rtl/exception.h"
#include "rtl/windows_1252.h"
#include "vcl/jpeg_image.h"
#include "webui/devtools_browser.h"
#include "webui/json_text.h"

namespace {

// The binding through which the page reports a click of a listened-to element.
constexpr const char* kClickBinding = "hubChromiumClicked";

std::string toWire(const std::string& text) { return rtl::windows1252ToUtf8(text); }

std::string textOf(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? webui::textFromUtf8(it->get<std::string>())
                                          : std::string();
}

std::optional<std::string> itemOf(const nlohmann::json& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) return webui::textFromUtf8(v.get<std::string>());
  return webui::textFromUtf8(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

int modifiersOf(TShiftState shift) {
  // The protocol's bits: Alt 1, Ctrl 2, Meta 4, Shift 8.
  return (shift & ssAlt ? 1 : 0) | (shift & ssCtrl ? 2 : 0) | (shift & ssShift ? 8 : 0);
}

const char* buttonName(TMouseButton b) {
  return b == mbRight ? "right" : b == mbMiddle ? "middle" : "left";
}

int buttonBit(TMouseButton b) { return b == mbRight ? 2 : b == mbMiddle ? 4 : 1; }

}  // namespace

TChromium::TChromium(TComponent* AOwner) : TImage(AOwner) {
  SetStretch(true);
  SetProportional(true);
}

TChromium::~TChromium() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  *alive_ = false;
  browser_.reset();  // ends the browser and removes its profile folder
}

bool TChromium::Ready() const { return browser_ && browser_->ready() && !browser_->failed(); }

std::string TChromium::Failure() const { return browser_ ? browser_->failure() : std::string(); }

std::string TChromium::ProfileFolder() const {
  return browser_ ? browser_->profileFolder() : std::string();
}

void TChromium::ensureBrowser() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (browser_) return;
  browser_ = std::make_unique<webui::DevToolsBrowser>();
  browser_->onEvent = [this](const webui::DevToolsMessage& m) { event(m); };
  browser_->start(Width(), Height());
  browser_->sendCommand("Page.enable");
  browser_->sendCommand("Runtime.enable");
  browser_->sendCommand("Runtime.addBinding", {{"name", kClickBinding}});
  browser_->sendCommand(
      "Fetch.enable",
      {{"patterns",
        nlohmann::json::array(
            {{{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}}})},
       {"handleAuthRequests", true}});
  sizeViewport();
}

void TChromium::sizeViewport() {
  if (!browser_) return;
  if (Width() > 0 && Height() > 0)
    browser_->sendCommand(
        "Emulation.setDeviceMetricsOverride",
        {{"width", Width()}, {"height", Height()}, {"deviceScaleFactor", 1}, {"mobile", false}});
  const int width = Width() > 0 ? Width() : 800, height = Height() > 0 ? Height() : 600;
  // The pictures are at most the size the screencast was started with: a control resized after
  // its browser started would show the page shrunk into the old size and stretched, and the
  // person's clicks would land beside what the picture shows. The screencast starts again at
  // the new size.
  if (screencastWidth_ == width && screencastHeight_ == height) return;
  sizeRetries_ = 0;
  startScreencast(width, height);
}

void TChromium::startScreencast(int width, int height) {
  if (screencastWidth_ > 0) browser_->sendCommand("Page.stopScreencast");
  screencastWidth_ = width;
  screencastHeight_ = height;
  browser_->sendCommand("Page.startScreencast", {{"format", "jpeg"},
                                                 {"quality", 80},
                                                 {"maxWidth", width},
                                                 {"maxHeight", height}});
}

void TChromium::Resize() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TImage::Resize();
  sizeViewport();
}

void TChromium::LoadURL(const std::string& url) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  ensureBrowser();
  browser_->sendCommand("Page.navigate", {{"url", toWire(url)}});
}

void TChromium::Reload() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (browser_) browser_->sendCommand("Page.reload");
}

void TChromium::evaluate(const std::string& expression, TChromiumEvaluated done) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  auto finish = [done](TChromiumValues v) {
    if (done) done(v);
  };
  if (!browser_ || browser_->failed()) {
    finish(TChromiumValues{false, "The browser is not running", {}});
    return;
  }
  // After the input given before it: what it reads is the page as that input left it.
  queue("Runtime.evaluate",
        {{"expression", toWire(expression)}, {"returnByValue", true}, {"awaitPromise", true}},
        [finish](const webui::DevToolsMessage& a) {
          TChromiumValues v;
          if (a.failed) {
            v.error = webui::textFromUtf8(a.errorText);
          } else if (a.body.contains("exceptionDetails")) {
            const auto& d = a.body["exceptionDetails"];
            v.error = textOf(d, "text");
            if (d.is_object() && d.contains("exception"))
              v.error += " " + textOf(d["exception"], "description");
          } else {
            v.ok = true;
            const auto r = a.body.find("result");
            if (r != a.body.end() && r->is_object()) {
              const auto value = r->find("value");
              if (value != r->end()) {
                if (value->is_array())
                  for (const auto& item : *value) v.items.push_back(itemOf(item));
                else
                  v.items.push_back(itemOf(*value));
              }
            }
          }
          finish(v);
        });
}

void TChromium::addClickListener(const std::string& elementId, std::function<void()> onClick) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  clickListeners_[elementId].push_back(std::move(onClick));
  const std::string id = nlohmann::json(toWire(elementId)).dump();
  evaluate("(() => { const e = document.getElementById(" + id +
               "); if (!e) return false; e.addEventListener(\"click\", () => " + kClickBinding +
               "(" + id + ")); return true; })()",
           nullptr);
}

void TChromium::event(const webui::DevToolsMessage& m) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const auto& p = m.body;
  if (m.method == "Fetch.requestPaused") {
    requestPaused(m);
  } else if (m.method == "Fetch.authRequired") {
    authRequired(m);
  } else if (m.method == "Page.screencastFrame") {
    screencastFrame(m);
  } else if (m.method == "Page.frameNavigated") {
    const auto f = p.find("frame");
    if (f == p.end() || !f->is_object() || f->contains("parentId")) return;
    url_ = textOf(*f, "url") + textOf(*f, "urlFragment");
    clickListeners_.clear();
    authAnswered_.clear();
    if (OnAddressChange) OnAddressChange(this, url_);
  } else if (m.method == "Page.navigatedWithinDocument") {
    if (textOf(p, "frameId") != browser_->mainFrameId()) return;
    url_ = textOf(p, "url");
    if (OnAddressChange) OnAddressChange(this, url_);
  } else if (m.method == "Page.loadEventFired") {
    // A picture of the loaded page as it is now: its screencast may have drawn it only before
    // the view had the control's size, or not at all, and a page that does not change sends no
    // other.
    askForPicture();
    if (OnLoadEnd) OnLoadEnd(this, url_);
  } else if (m.method == "Runtime.bindingCalled") {
    if (textOf(p, "name") != kClickBinding) return;
    auto it = clickListeners_.find(textOf(p, "payload"));
    if (it == clickListeners_.end()) return;
    const std::vector<std::function<void()>> listeners = it->second;
    std::weak_ptr<bool> alive = alive_;
    for (const auto& l : listeners) {
      if (alive.expired() || !*alive.lock()) return;
      if (l) l();
    }
  }
}

void TChromium::requestPaused(const webui::DevToolsMessage& m) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const auto& p = m.body;
  const auto id = p.find("requestId");
  if (id == p.end() || !id->is_string()) return;
  const nlohmann::json requestId = *id;
  const std::string url = p.contains("request") ? textOf(p["request"], "url") : std::string();
  const bool isMainFrame = textOf(p, "frameId") == browser_->mainFrameId();
  bool cancel = false;
  std::weak_ptr<bool> alive = alive_;
  if (OnBeforeBrowse) OnBeforeBrowse(this, url, isMainFrame, cancel);
  if (alive.expired() || !*alive.lock() || !browser_) return;
  if (cancel)
    browser_->sendCommand("Fetch.failRequest",
                          {{"requestId", requestId}, {"errorReason", "Aborted"}});
  else
    browser_->sendCommand("Fetch.continueRequest", {{"requestId", requestId}});
}

void TChromium::authRequired(const webui::DevToolsMessage& m) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const auto& p = m.body;
  const auto id = p.find("requestId");
  if (id == p.end() || !id->is_string()) return;
  const std::string requestId = id->get<std::string>();
  TChromiumAuthChallenge c;
  c.url = p.contains("request") ? textOf(p["request"], "url") : std::string();
  if (p.contains("authChallenge")) {
    const auto& a = p["authChallenge"];
    c.origin = textOf(a, "origin");
    c.scheme = textOf(a, "scheme");
    c.realm = textOf(a, "realm");
    c.fromProxy = textOf(a, "source") == "Proxy";
  }
  std::string user, password;
  // A login is given once per request: a second challenge means it was refused.
  const bool again = authAnswered_.count(requestId) > 0;
  std::weak_ptr<bool> alive = alive_;
  const bool give = !again && !c.fromProxy && !c.origin.empty() && OnAuthCredentials &&
                    OnAuthCredentials(this, c, user, password);
  if (alive.expired() || !*alive.lock() || !browser_) return;
  nlohmann::json response = {{"response", give ? "ProvideCredentials" : "CancelAuth"}};
  if (give) {
    authAnswered_[requestId] = 1;
    response["username"] = toWire(user);
    response["password"] = toWire(password);
  }
  browser_->sendCommand("Fetch.continueWithAuth",
                        {{"requestId", requestId}, {"authChallengeResponse", std::move(response)}});
}

void TChromium::screencastFrame(const webui::DevToolsMessage& m) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const auto& p = m.body;
  const auto session = p.find("sessionId");
  if (session != p.end() && session->is_number_integer())
    browser_->sendCommand("Page.screencastFrameAck", {{"sessionId", *session}});
  const auto data = p.find("data");
  if (data == p.end() || !data->is_string()) return;
  if (!showPicture(data->get_ref<const std::string&>())) return;
  const auto meta = p.find("metadata");
  if (meta != p.end() && meta->is_object()) {
    const auto x = meta->find("scrollOffsetX"), y = meta->find("scrollOffsetY");
    scrollX_ = x != meta->end() && x->is_number() ? x->get<double>() : 0.0;
    scrollY_ = y != meta->end() && y->is_number() ? y->get<double>() : 0.0;
  }
  // A picture at another size than the page's view: the browser drew it before its window had
  // taken the control's size, and a page that does not change sends no other. A person's click
  // on it would land beside what it shows: a picture of the view as it is now is asked for (a
  // few times at most for one size, should the browser lag behind).
  if (!pictureFitsTheView() && sizeRetries_ < kSizeRetries) {
    ++sizeRetries_;
    askForPicture();
  }
}

bool TChromium::pictureFitsTheView() {
  const TGraphic* shown = Picture()->Graphic();
  return shown && shown->Width() == screencastWidth_ && shown->Height() == screencastHeight_;
}

void TChromium::askForPicture() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const int asked = fittingPictures_;
  std::weak_ptr<bool> alive = alive_;
  browser_->sendCommand(
      "Page.captureScreenshot",
      {{"format", "jpeg"},
       {"quality", 80},
       // The view's place in the document (where the screencast last saw it) at the view's size.
       {"clip",
        {{"x", scrollX_},
         {"y", scrollY_},
         {"width", screencastWidth_},
         {"height", screencastHeight_},
         {"scale", 1}}}},
      [this, alive, asked](const webui::DevToolsMessage& a) {
        if (alive.expired() || !*alive.lock() || a.failed) return;
        // A picture of the screencast at the view's size came meanwhile: it is as new, and stays.
        if (fittingPictures_ != asked) return;
        const auto d = a.body.find("data");
        if (d != a.body.end() && d->is_string()) showPicture(d->get_ref<const std::string&>());
      });
}

bool TChromium::showPicture(const std::string& base64) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::string bytes;
  if (!webui::decodeDevToolsBase64(base64, bytes)) return false;
  TJPEGImage picture;
  try {
    picture.LoadFromBytes(bytes);
  } catch (const Exception&) {
    return false;  // not a picture: the last one stays
  }
  ++picturesShown_;
  Picture()->SetGraphic(&picture);
  if (pictureFitsTheView()) ++fittingPictures_;
  return true;
}

void TChromium::mouse(const char* type, TMouseButton button, TShiftState shift, int x, int y) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!browser_) return;
  nlohmann::json e = {{"type", type},
                      {"x", x},
                      {"y", y},
                      {"modifiers", modifiersOf(shift)},
                      {"buttons", buttonsDown_}};
  if (std::string(type) != "mouseMoved") {
    e["button"] = buttonName(button);
    e["clickCount"] = 1;
  }
  queue("Input.dispatchMouseEvent", std::move(e));
}

void TChromium::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TImage::MouseDown(Button, Shift, X, Y);
  buttonsDown_ |= buttonBit(Button);
  mouse("mousePressed", Button, Shift, X, Y);
}

void TChromium::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TImage::MouseUp(Button, Shift, X, Y);
  buttonsDown_ &= ~buttonBit(Button);
  mouse("mouseReleased", Button, Shift, X, Y);
}

void TChromium::MouseMove(TShiftState Shift, int X, int Y) {
  TImage::MouseMove(Shift, X, Y);
  mouse("mouseMoved", mbLeft, Shift, X, Y);
}

void TChromium::key(const char* type, WORD key, TShiftState shift, const std::string& text) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!browser_) return;
  nlohmann::json e = {{"type", type}, {"modifiers", modifiersOf(shift)}};
  if (key) e["windowsVirtualKeyCode"] = key;
  if (!text.empty()) e["text"] = toWire(text);
  queue("Input.dispatchKeyEvent", std::move(e));
}

void TChromium::queue(const char* method, nlohmann::json params,
                      std::function<void(const webui::DevToolsMessage&)> answer) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  inputs_.push_back({method, std::move(params), std::move(answer)});
  nextInput();
}

void TChromium::nextInput() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // One at a time, each once the page took the one before: a key typed after a click reaches
  // the box the click focused, and a reading of the page comes after the input before it.
  if (inputInFlight_ || inputs_.empty() || !browser_ || browser_->failed()) return;
  PendingInput next = std::move(inputs_.front());
  inputs_.pop_front();
  inputInFlight_ = true;
  std::weak_ptr<bool> alive = alive_;
  auto answer = std::move(next.answer);
  browser_->sendCommand(next.method, std::move(next.params),
                        [this, alive, answer](const webui::DevToolsMessage& a) {
                          if (alive.expired() || !*alive.lock()) return;
                          inputInFlight_ = false;
                          if (answer) answer(a);
                          if (alive.expired() || !*alive.lock()) return;
                          nextInput();
                        });
}

void TChromium::KeyDown(WORD& Key, TShiftState Shift) {
  TImage::KeyDown(Key, Shift);
  if (Key) key("rawKeyDown", Key, Shift, "");
}

void TChromium::KeyUp(WORD& Key, TShiftState Shift) {
  TImage::KeyUp(Key, Shift);
  if (Key) key("keyUp", Key, Shift, "");
}

void TChromium::KeyPress(char& Key) {
  TImage::KeyPress(Key);
  if (Key) key("char", 0, 0, std::string(1, Key));
}
