/*
 * Mirrors the forms of the program to the connected pages and plays the pages' input back into the
 * controls. Observers turn model changes into numbered entries; a posted message flushes them to
 * the sessions as one text, followed by pictures as binary frames. A new session, or one that fell
 * behind, starts from a snapshot and then takes the later changes. Input is queued and run from
 * the window's messages, while dialogs are opened, polled for an answer and closed by their
 * caller. The methods share this state without locks and so belong on the owner thread.
 */
#include "webui/model_bridge.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "plat/messages.h"
#include "plat/timers.h"
#include "plat/windows.h"
#include "rtl/windows_1252.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "webui/control_description.h"
#include "webui/jpeg_picture.h"
#include "webui/json_text.h"
#include "webui/web_server.h"

namespace webui {

namespace {

constexpr UINT kFlushMessage = WM_USER + 1;
constexpr UINT_PTR kHeldBackTimer = 1;  // tells the large descriptions held back
constexpr UINT kInputMessage = WM_USER + 2;

// The top-level form a control is on (the form itself for one), or nullptr.
TCustomForm* topForm(TControl& c) { return GetParentForm(&c, true); }

bool isTopLevelForm(TControl& c) {
  return !c.Parent() && dynamic_cast<TCustomForm*>(&c) != nullptr;
}

// A missing key or a value of another type gives the fallback: 5 is taken, while 5.0 and "5" are
// not.
int intOf(const nlohmann::json& j, const char* key, int otherwise) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int>() : otherwise;
}

std::string textOf(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? textFromUtf8(it->get<std::string>()) : std::string();
}

}  // namespace

ModelBridge::ModelBridge(WebServer& server) : server_(server) {
  window_ = AllocateHWnd([this](TMessage& m) { windowMessage(m); });
  ids_.OnFreed = [this](int id) {
    // The empty string sorts before other property names, so lower_bound lands on the id's first
    // entry and the loop erases the whole run. The erase returns the next iterator, which keeps
    // the walk valid.
    for (auto it = lastDescribed_.lower_bound({id, std::string()});
         it != lastDescribed_.end() && it->first.first == id;)
      it = lastDescribed_.erase(it);
    JsonText j;
    queue(j.beginObject().number("id", id).text("p", "Destroyed").endObject().take());
  };
  previousControlObserver_ = TControl::PropertyObserver();
  TControl::PropertyObserver() = [this](TControl& c, const char* p) {
    // The earlier observer is still called, so installing the bridge does not cut it off.
    if (previousControlObserver_) previousControlObserver_(c, p);
    controlChanged(c, p);
  };
  previousMenuObserver_ = TMenuItem::PropertyObserver();
  TMenuItem::PropertyObserver() = [this](TMenuItem& m, const char* p) {
    if (previousMenuObserver_) previousMenuObserver_(m, p);
    menuItemChanged(m);
  };
  server_.OnOpen = [this](WebConnection& c) { opened(c); };
  server_.OnClosed = [this](WebConnection& c) { closed(c); };
  server_.OnText = [this](WebConnection& c, const std::string& t) { received(c, t); };
  server_.OnDrained = [this](WebConnection& c) { drained(c); };
}

// The observers and server callbacks capture this object, so they are taken off before the window
// goes. The saved observers are put back as they were: one installed on top of this bridge must be
// removed earlier, or it is overwritten here.
ModelBridge::~ModelBridge() {
  TControl::PropertyObserver() = previousControlObserver_;
  TMenuItem::PropertyObserver() = previousMenuObserver_;
  server_.OnOpen = nullptr;
  server_.OnClosed = nullptr;
  server_.OnText = nullptr;
  server_.OnDrained = nullptr;
  DeallocateHWnd(window_);
}

// ---- The model's changes ----

void ModelBridge::queue(std::string json) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A described id of 0 marks the entry as finished text, which describePending passes over.
  pending_.push_back({nextSeq_++, std::move(json), 0, {}});
  // The flag stands for a flush message under way, so many changes share one. If the post fails it
  // stays false and the next change tries again.
  if (!flushPosted_) flushPosted_ = PostMessage(window_, kFlushMessage, 0, 0) != 0;
}

// Queues a description that is written only at the flush, so a hundred changes of one text cost
// one description. described_ maps the id and property to the entry's index in pending_, which
// holds because entries are not removed before the flush.
void ModelBridge::queueDescribed(int id, std::string_view property) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  auto key = std::make_pair(id, std::string(property));
  if (auto it = described_.find(key); it != described_.end()) {
    // The newer number matters to a session that started between the two changes: its snapshot
    // lacks the second one, and the old number would filter the entry out.
    pending_[it->second].seq = nextSeq_++;
    return;
  }
  described_.emplace(std::move(key), pending_.size());
  pending_.push_back({nextSeq_++, {}, id, std::string(property)});
  if (!flushPosted_) flushPosted_ = PostMessage(window_, kFlushMessage, 0, 0) != 0;
}

void ModelBridge::moveDescribedAfter(int id) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A control's state told in the place of its first change could name a child the page learns
  // of only later in the same message (a page control's tabs naming a sheet that came after):
  // such a description goes after the child instead.
  for (auto it = described_.lower_bound({id, std::string()});
       it != described_.end() && it->first.first == id; ++it) {
    Change moved = std::move(pending_[it->second]);
    pending_[it->second] = {moved.seq, {}, 0, {}};  // left empty: describes and sends nothing
    moved.seq = nextSeq_++;
    // The index is read before the push. With four entries and the description at index 1, slot 1
    // is emptied and the key now points to 4, where the push puts it; erasing slot 1 would shift
    // the other indexes.
    it->second = pending_.size();
    pending_.push_back(std::move(moved));
  }
}

// Writes the JSON of the entries queued by queueDescribed, from the state the controls have now.
// An entry passed over here keeps an empty text, and flush leaves it out.
void ModelBridge::describePending() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const plat::Ticks now = plat::clock().ticks();
  for (Change& ch : pending_) {
    if (!ch.describedId) continue;
    const auto key = std::make_pair(ch.describedId, ch.describedProperty);
    auto last = lastDescribed_.find(key);
    const WebLimits& limits = server_.limits;
    // A property whose last description was large waits until the interval since then is over;
    // small ones are described at every flush that has them queued.
    if (last != lastDescribed_.end() && last->second.bytes >= limits.largeDescriptionBytes &&
        now - last->second.at < plat::Ticks(limits.largeDescriptionMs)) {
      heldBack_.insert(key);
      // One timer serves all held entries; a later one does not restart it, so a steady stream of
      // changes cannot push the timer back.
      if (!heldBackTimer_)
        heldBackTimer_ = SetTimer(window_, kHeldBackTimer, limits.largeDescriptionMs, nullptr) != 0;
      continue;
    }
    // If the interval ended before the timer came, this description already covers the held one,
    // which would otherwise be told again.
    heldBack_.erase(key);
    TControl* c = ids_.find(ch.describedId);
    if (!c || c->HasState(csDestroying)) continue;  // freed meanwhile: told as "Destroyed"
    TCustomForm* form = topForm(*c);
    if (!form || !form->Showing()) continue;  // off the page: a later showing describes it whole
    JsonText j;
    j.beginObject().number("id", ch.describedId).text("p", ch.describedProperty);
    if (!describeCommonProperty(*c, ch.describedProperty, j)) describeState(*c, ids_, j);
    ch.json = j.endObject().take();
    // The size of this text decides whether the next change of the same property may be held back.
    lastDescribed_[key] = {now, ch.json.size()};
  }
  described_.clear();
}

void ModelBridge::describeHeldBack() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // A window timer repeats until it is killed; the next held description starts a new one.
  KillTimer(window_, kHeldBackTimer);
  heldBackTimer_ = false;
  auto held = std::move(heldBack_);
  heldBack_.clear();
  for (const auto& [id, property] : held) {
    // Without this the entry could be held a second time. With a limit of 500 ms, say the timer
    // was set at 100 for another property and this one was told at 400 and changed at 500: at 600
    // its description is only 200 ms old, yet it must go now.
    lastDescribed_.erase({id, property});  // its time has come
    if (ids_.find(id)) queueDescribed(id, property);
  }
}

// Sorts a property change into one of three ways: ignored, told at once as its own entry, or
// queued by name for a description at the flush. The order of the tests matters, as the top-level
// form's cases must be settled before the general ones.
void ModelBridge::controlChanged(TControl& c, const char* property) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const std::string_view p = property;
  if (c.HasState(csDestroying)) return;  // told as "Destroyed" when it is freed
  if (isTopLevelForm(c)) {
    if (p == "Visible") return;  // told as "Showing"
    if (p == "Showing") {
      JsonText j;
      j.beginObject().number("id", ids_.of(&c)).text("p", "Showing").boolean("v", c.Showing());
      if (c.Showing()) describeControl(c, ids_, j, "form");
      queue(j.endObject().take());
      // The form's pictures go separately as binary frames, so they are marked for every session
      // here.
      if (c.Showing())
        for (auto& entry : sessions_) markPictures(c, entry.second);
      return;
    }
  }
  if (p == "Showing" || p == "Invalidate") return;  // the page follows Visible itself
  TCustomForm* form = topForm(c);
  const bool onPage = form && form->Showing();
  if (p == "Parent") {
    // A control that is off the page is told about only if known() has an id for it; 0 means there
    // is nothing to tell.
    const int id = onPage ? ids_.of(&c) : ids_.known(&c);
    if (!id) return;
    JsonText j;
    j.beginObject().number("id", id).text("p", "Parent");
    if (onPage && c.Parent()) {
      int index = 0;
      for (int i = 0; i < c.Parent()->ControlCount(); ++i)
        if (c.Parent()->Controls(i) == &c) index = i;
      j.number("parent", ids_.of(c.Parent())).number("index", index);
      describeControl(c, ids_, j, "control");
    } else {
      // Parent 0 tells that the control is no longer under a parent on the page.
      j.number("parent", 0);
    }
    queue(j.endObject().take());
    // Runs after the queue call, so that the parent's waiting description gets a place behind the
    // entry that introduces this child.
    if (onPage && c.Parent()) moveDescribedAfter(ids_.of(c.Parent()));
    return;
  }
  if (!onPage) return;
  // This only marks the picture for sending; the property then still takes the general way below.
  if (p == "Picture") pictureChanged(c);
  JsonText j;
  j.beginObject().number("id", ids_.of(&c)).text("p", p);
  if (p == "ZOrder" && c.Parent()) {
    for (int i = 0; i < c.Parent()->ControlCount(); ++i)
      if (c.Parent()->Controls(i) == &c) j.number("v", i);
  } else if (p == "Text" || !describeCommonProperty(c, p, j)) {
    queueDescribed(ids_.of(&c), p);  // the whole text or state: once per flush
    return;
  }
  queue(j.endObject().take());
}

// A change to one item tells the whole main menu again, under the id of its form. Items of other
// menus, and of forms not showing, end at the null checks.
void ModelBridge::menuItemChanged(TMenuItem& m) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TMenu* menu = m.GetParentMenu();
  auto* main = dynamic_cast<TMainMenu*>(menu);
  TCustomForm* form = main ? main->Form() : nullptr;
  if (!form || !form->Showing()) return;
  JsonText j;
  j.beginObject().number("id", ids_.of(form)).text("p", "Menu");
  describeMenuItems(*main->Items(), ids_, j);
  queue(j.endObject().take());
}

void ModelBridge::pictureChanged(TControl& image) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const int id = ids_.of(&image);
  for (auto& entry : sessions_) {
    // The set holds ids, not pixels, so a second change before the send replaces the first: the
    // picture is read when it is sent, and the one never sent is counted.
    if (!entry.second.picturesDirty.insert(id).second) ++skippedPictures_;
  }
}

bool ModelBridge::picturesPending() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  for (const auto& entry : sessions_)
    if (!entry.second.picturesDirty.empty() || !entry.second.picturesInFlight.empty()) return true;
  return false;
}

// Walks the control tree from root and marks the images that have a graphic; the marks go out with
// the next flush.
void ModelBridge::markPictures(TControl& root, Session& s) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (auto* img = dynamic_cast<TImage*>(&root)) {
    if (img->Picture()->Graphic()) s.picturesDirty.insert(ids_.of(img));
  }
  if (auto* w = dynamic_cast<TWinControl*>(&root))
    for (int i = 0; i < w->ControlCount(); ++i) markPictures(*w->Controls(i), s);
}

void ModelBridge::flush() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Cleared first, so that a change queued while this runs can post a flush of its own.
  flushPosted_ = false;
  describePending();
  if (!pending_.empty()) {
    for (auto& [conn, s] : sessions_) {
      if (s.behind) continue;  // a snapshot follows when it drained
      JsonText j;
      j.beginObject().text("t", "changes").beginArray("changes");
      bool any = false;
      // Entries older than the session's start are already in its snapshot: with since at 12,
      // entries 10 and 11 are skipped and 12 is sent.
      for (const Change& ch : pending_)
        if (ch.seq >= s.since && !ch.json.empty()) {
          j.raw({}, ch.json);
          any = true;
        }
      j.endArray().endObject();
      if (any) sendTo(*conn, s, j.str());
    }
    pending_.clear();
  }
  // Pictures go last, so the page has the changes that introduce an image before the frame that
  // carries its id.
  sendPictures();
}

void ModelBridge::sendTo(WebConnection& c, Session& s, const std::string& json) {
  if (s.behind) return;
  const size_t unsent = c.unsentBytes();
  // With nothing unsent even an oversized message goes, since waiting would not make it fit. For a
  // limit of 1000, 1500 bytes go to an idle connection, but 800 behind 300 unsent do not.
  if (unsent > 0 && unsent + json.size() > server_.limits.pageBufferBytes) {
    // The page does not read: what it missed goes as one snapshot once it took what waits.
    s.behind = true;
    ++droppedForSnapshot_;
    return;
  }
  c.sendText(json);
}

void ModelBridge::drained(WebConnection& c) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  auto it = sessions_.find(&c);
  if (it == sessions_.end() || !it->second.behind) return;
  it->second.behind = false;
  // Starting anew also moves the session's since forward, so the changes it missed are not sent
  // again on top of the snapshot.
  startSession(c, it->second);
}

void ModelBridge::sendPictures() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::map<int, std::string> encoded;  // one encoding per picture, shared by the pages
  for (auto& [conn, s] : sessions_) {
    for (auto it = s.picturesDirty.begin(); it != s.picturesDirty.end();) {
      const int id = *it;
      // One frame per picture may be on its way to a page. Until the page acknowledges it the id
      // stays dirty, so a slow page skips the pictures in between and gets the newest next.
      if (s.picturesInFlight.count(id)) {
        ++it;
        continue;
      }
      // Erased before the checks below, so an image that is gone or gives no bytes does not keep
      // the set from emptying.
      it = s.picturesDirty.erase(it);
      auto* img = dynamic_cast<TImage*>(ids_.find(id));
      if (!img) continue;
      auto cached = encoded.find(id);
      if (cached == encoded.end()) {
        cached = encoded.emplace(id, jpegOfPicture(*img->Picture())).first;
      }
      if (cached->second.empty()) continue;
      std::string frame;
      // The frame starts with the id as four bytes, highest first: 258 gives 0, 0, 1, 2. The JPEG
      // bytes follow.
      for (int shift = 24; shift >= 0; shift -= 8) frame += char((unsigned(id) >> shift) & 0xFF);
      frame += cached->second;
      conn->sendBinary(frame);
      s.picturesInFlight.insert(id);
    }
  }
}

// ---- Sessions ----

std::string ModelBridge::snapshot() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  JsonText j;
  j.beginObject().text("t", "snapshot").beginArray("forms");
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f->Showing() && !f->Parent()) describeControl(*f, ids_, j);
  }
  j.endArray().beginArray("dialogs");
  // Dialogs already answered but not yet closed are left out, so a new page does not show a box
  // that takes no more answers.
  for (const auto& [id, d] : dialogs_)
    if (!d.answered) j.raw({}, dialogJson(id, d));
  j.endArray().endObject();
  return j.take();
}

void ModelBridge::opened(WebConnection& c) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  startSession(c, sessions_[&c]);
}

void ModelBridge::startSession(WebConnection& c, Session& s) {
  // Taken together with the snapshot on one thread, so no change falls between them: what came
  // earlier is in the snapshot, what comes later has this number or a higher one.
  s.since = nextSeq_;
  c.sendText(snapshot());
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f->Showing() && !f->Parent()) markPictures(*f, s);
  }
  if (!s.picturesDirty.empty() && !flushPosted_)
    flushPosted_ = PostMessage(window_, kFlushMessage, 0, 0) != 0;
}

void ModelBridge::closed(WebConnection& c) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  sessions_.erase(&c);
}

void ModelBridge::received(WebConnection& c, const std::string& utf8) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The last argument turns exceptions off: malformed text gives a discarded value, which is not
  // an object and is counted as unused.
  nlohmann::json j = nlohmann::json::parse(utf8, nullptr, false);
  if (!j.is_object()) {
    ++unusedInputs_;
    return;
  }
  const std::string t = textOf(j, "t");
  if (t == "ack") {
    auto it = sessions_.find(&c);
    if (it == sessions_.end()) return;
    it->second.picturesInFlight.erase(intOf(j, "id", 0));
    // The acknowledgement frees the way for a newer picture, and without a flush posted here it
    // would wait for the next change of the model.
    if (!it->second.picturesDirty.empty() && !flushPosted_)
      flushPosted_ = PostMessage(window_, kFlushMessage, 0, 0) != 0;
    return;
  }
  if (t == "dialog") {
    auto it = dialogs_.find(intOf(j, "id", 0));
    // An answer counts for the newest unanswered dialog, once, and with a result it offers. A
    // missing result is read as mrCancel, so a box with OK alone refuses it.
    if (it == dialogs_.end() || it->second.answered || !isTopDialog(it->first) ||
        !offers(it->second.request, intOf(j, "result", mrCancel))) {
      ++unusedInputs_;
      return;
    }
    it->second.answered = true;
    it->second.answer.result = intOf(j, "result", mrCancel);
    it->second.answer.value = textOf(j, "value");
    if (auto f = j.find("files"); f != j.end() && f->is_array())
      for (const auto& name : *f)
        if (name.is_string()) it->second.answer.files.push_back(textFromUtf8(name.get<std::string>()));
    // The modal loop waiting for it wakes with the next message.
    PostMessage(window_, WM_NULL, 0, 0);
    return;
  }
  // A click or key given while a box waits for its answer goes nowhere, as on a screen: it is
  // judged now, not when it would run, for the box's answer read behind it in the same read
  // closes the box before then.
  if ((t == "menu" || t == "input") && dialogWaits()) {
    ++unusedInputs_;
    return;
  }
  PendingInput in;
  if (t == "menu") {
    in.menu = true;
    in.event.id = intOf(j, "id", 0);
  } else if (t == "input") {
    InputEvent& e = in.event;
    e.event = textOf(j, "e");
    e.id = intOf(j, "id", 0);
    e.button = intOf(j, "button", 0);
    e.shift = TShiftState(intOf(j, "shift", 0));
    e.x = intOf(j, "x", -1);
    e.y = intOf(j, "y", -1);
    e.key = WORD(intOf(j, "key", 0));
    e.text = textOf(j, "text");
    e.index = intOf(j, "index", -1);
    e.value = intOf(j, "value", 0);
  } else {
    ++unusedInputs_;
    return;
  }
  // Input is not run inside the server's callback but from its own message, one message for one
  // entry, which keeps the order of arrival.
  inputs_.push_back(std::move(in));
  PostMessage(window_, kInputMessage, 0, 0);
}

bool ModelBridge::dialogWaits() const {
  // Open until its caller took the answer: its loop still runs the messages until then.
  return !dialogs_.empty();
}

bool ModelBridge::formTakesInput(TCustomForm* form) const {
  if (!form || !form->Showing() || !form->Enabled() || dialogWaits()) return false;
  if (form->IsShowingModal()) return true;  // the topmost one: ShowModal disabled those below
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    // Another form showing modally takes the input for itself, so the rest are refused even if
    // they are enabled.
    if (f != form && !f->Parent() && f->Showing() && f->IsShowingModal()) return false;
  }
  return true;
}

void ModelBridge::runInput() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (inputs_.empty()) return;
  // Taken out of the queue before it runs: a click may open a modal loop that dispatches the next
  // input message and enters this method again, and it must then find the following input.
  PendingInput in = std::move(inputs_.front());
  inputs_.pop_front();
  if (in.menu) {
    TMenuItem* m = ids_.findMenuItem(in.event.id);
    auto* main = m ? dynamic_cast<TMainMenu*>(m->GetParentMenu()) : nullptr;
    // The target is looked up and tested only now, since an earlier input may have closed its form
    // or freed the item.
    if (!main || !formTakesInput(main->Form()) || !m->click()) ++unusedInputs_;
    return;
  }
  TControl* c = ids_.find(in.event.id);
  if (!c || !formTakesInput(topForm(*c)) || !c->AcceptsInput() || !applyInput(*c, in.event))
    ++unusedInputs_;
}

void ModelBridge::windowMessage(TMessage& m) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  switch (m.Msg) {
    case kFlushMessage: flush(); break;
    case WM_TIMER:
      if (m.WParam == kHeldBackTimer) describeHeldBack();
      break;
    case kInputMessage: runInput(); break;
    default: break;
  }
}

// Sends at once, past the pending changes. A session that is behind misses the text, but its later
// snapshot lists the dialogs still open.
void ModelBridge::toAll(const std::string& json) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  for (auto& [conn, s] : sessions_) sendTo(*conn, s, json);
}

// ---- Dialogs ----

bool ModelBridge::isTopDialog(int dialog) const {
  // Ids grow, so the walk from the end meets the newest first. With 3 and 4 open only 4 takes an
  // answer; once 4 is answered 3 is on top, even before 4 is closed.
  for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it)
    if (!it->second.answered) return it->first == dialog;
  return false;
}

bool ModelBridge::offers(const vcl::DialogRequest& r, int result) {
  // Own buttons are the full list: a box with mrYes and mrNo refuses mrCancel.
  if (!r.buttons.empty())
    return std::find(r.buttons.begin(), r.buttons.end(), result) != r.buttons.end();
  // A dialog without buttons of its own gets the page's: OK and Cancel for those that ask for a
  // text or a file, OK alone for the others.
  const bool asks = r.kind == vcl::DialogKind::Prompt || r.kind == vcl::DialogKind::OpenFile ||
                    r.kind == vcl::DialogKind::SaveFile || r.kind == vcl::DialogKind::SelectFolder;
  return result == mrOk || (asks && result == mrCancel);
}

std::string ModelBridge::dialogJson(int id, const OpenDialog& d) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const vcl::DialogRequest& r = d.request;
  JsonText j;
  j.beginObject()
      .number("id", id)
      .text("kind", vcl::dialogKindName(r.kind))
      .text("caption", r.caption)
      .text("text", r.text)
      .text("icon", vcl::dialogIconName(r.icon))
      .number("default", r.defaultButton)
      .text("value", r.value);
  j.beginArray("buttons");
  for (int b : r.buttons)
    j.beginObject().number("result", b).text("caption", vcl::dialogResultName(b)).endObject();
  j.endArray();
  j.beginObject("file")
      .text("title", r.file.title)
      .text("filter", r.file.filter)
      .text("fileName", r.file.fileName)
      .text("initialDir", r.file.initialDir)
      .text("defaultExt", r.file.defaultExt)
      .boolean("multiSelect", (r.file.options & ofAllowMultiSelect) != 0)
      .endObject();
  return j.endObject().take();
}

// Registers the dialog and tells the pages without waiting. The caller runs its message loop until
// answered() is true and then calls closeDialog(); input from the pages is refused until that
// call.
int ModelBridge::openDialog(const vcl::DialogRequest& request) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  const int id = nextDialog_++;
  OpenDialog& d = dialogs_[id];
  d.request = request;
  JsonText j;
  j.beginObject().text("t", "dialog").raw("dialog", dialogJson(id, d)).endObject();
  toAll(j.str());
  return id;
}

bool ModelBridge::answered(int dialog) const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  auto it = dialogs_.find(dialog);
  // An unknown id counts as answered, so a loop waiting for it ends.
  return it == dialogs_.end() || it->second.answered;
}

vcl::DialogAnswer ModelBridge::closeDialog(int dialog) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  auto it = dialogs_.find(dialog);
  if (it == dialogs_.end()) return {};
  // Copied before the erase destroys the entry. A dialog closed without an answer from a page
  // gives the request's default answer.
  vcl::DialogAnswer a =
      it->second.answered ? it->second.answer : vcl::defaultAnswer(it->second.request);
  dialogs_.erase(it);
  JsonText j;
  // Goes to all sessions, so the pages that did not answer take the box down too.
  toAll(j.beginObject().text("t", "dialogDone").number("id", dialog).endObject().str());
  return a;
}

}  // namespace webui
