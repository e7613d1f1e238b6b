/*
 * Speaks the Skype desktop API for one account: programs attach by a window message, then exchange
 * texts by WM_COPYDATA. The window procedures copy what arrives and queue it for the main thread,
 * where account_ turns it into an Outcome. apply() carries that out: lines to partners, sound
 * changes, then replies and notifications, which armed faults may drop, hold or delay. Partners
 * are other running accounts, reached through relay_, or virtual ones driven by control verbs, and
 * their lines come back through apply() too. Sound threads read their routes under routesMutex_.
 */
#include "standin.h"

#include <algorithm>
#include <cstdio>

#include "plat/clock.h"
#include "plat/desktop.h"
#include "plat/errors.h"
#include "plat/messages.h"
#include "rtl/sysutils.h"

namespace skstandin {

namespace {

constexpr UINT_PTR kPendingTimer = 1;
constexpr UINT_PTR kRestartTimer = 2;
constexpr UINT_PTR kWatchTimer = 3;
constexpr UINT kWatchMs = 250;  // how often the accounts on the desktop are looked at
// These values index kNames in attachAnswer(), so the numbers and the order of the names must
// change together.
constexpr LPARAM kSuccess = 0, kPending = 1, kRefused = 2, kNotAvailable = 3;
constexpr LPARAM kApiAvailable = 0x8001;

void line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

StandIn::StandIn(const Options& options, standin::Journal& journal)
    : options_(options),
      journal_(journal),
      account_(options, *this),
      policy_(options.auth),
      pendingMs_(options.pendingMs) {}

StandIn::~StandIn() {
  // The sounds go first because their threads call forwardSound(), which pushes to relay_. The
  // queues go next, and the windows they name as sender are destroyed after them.
  sounds_.clear();
  delivery_.reset();
  relay_.reset();
  dropWindows();
  if (timers_) DeallocateHWnd(timers_);
}

std::string StandIn::windowName(HWND h) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(h));
  return buffer;
}

// ---- the desktop ----

bool StandIn::running(const std::string& handle) {
  // The own account is excluded because its own main window carries the same kind of title and
  // would be found.
  return handle != options_.account && FindWindow(kMainClass, ("Skype - " + handle).c_str()) != 0;
}

bool StandIn::isVirtual(const std::string& handle) { return virtuals_.count(handle) > 0; }

// False both for an unknown handle and for a virtual partner that is offline; isVirtual() tells
// the two apart.
bool StandIn::virtualOnline(const std::string& handle) {
  auto it = virtuals_.find(handle);
  return it != virtuals_.end() && it->second;
}

std::vector<std::string> StandIn::runningAccounts() {
  std::vector<std::string> out;
  EnumWindows(
      [&](HWND h, LPARAM) {
        const std::string title = GetWindowTextPlat(h);
        if (GetClassNamePlat(h) == kMainClass && title.rfind("Skype - ", 0) == 0) {
          // The prefix "Skype - " is 8 characters long, so "Skype - bob" gives "bob".
          const std::string handle = title.substr(8);
          if (handle != options_.account) out.push_back(handle);
        }
        return TRUE;
      },
      0);
  return out;
}

// Runs at start and again after a restart, so both handles change during the life of the object.
void StandIn::makeWindows() {
  WindowParams api;
  api.className = kApiClass;
  api.title = "";
  api.proc = [this](HWND h, UINT m, WPARAM w, LPARAM l) { return apiProc(h, m, w, l); };
  api_ = CreateWindowPlat(api);
  WindowParams main;
  main.className = kMainClass;
  main.title = "Skype - " + options_.account;
  main.visible = true;
  main.proc = [this](HWND h, UINT m, WPARAM w, LPARAM l) { return mainProc(h, m, w, l); };
  main_ = CreateWindowPlat(main);
}

void StandIn::dropWindows() {
  if (main_) DestroyWindow(main_);
  if (api_) DestroyWindow(api_);
  // Zero handles mark the gap of a restart: discover() and sendToPrograms() test api_ and do
  // nothing until makeWindows() has run again.
  main_ = api_ = 0;
}

void StandIn::broadcastAvailable() {
  DWORD recipients = BSM_APPLICATIONS;
  // Posting avoids waiting for any receiver. The API window travels as wParam, as it does in
  // attachAnswer().
  BroadcastSystemMessage(BSF_POSTMESSAGE | BSF_IGNORECURRENTTASK, &recipients, attachMsg_, api_,
                         kApiAvailable);
  journal_.add("out", "broadcast", "API_AVAILABLE");
}

void StandIn::watchAccounts() {
  // Only differences are reported: with seen_ {a, b} and now {b, c}, c comes online, a goes
  // offline and b causes nothing. presenceOf() can reach route(), which inserts into seen_ during
  // the second loop; insertion leaves set iterators valid.
  std::set<std::string> now;
  for (const std::string& h : runningAccounts()) now.insert(h);
  for (const std::string& h : now)
    if (!seen_.count(h)) presenceOf(h, true);
  for (const std::string& h : seen_)
    if (!now.count(h)) presenceOf(h, false);
  seen_ = std::move(now);
}

// A change seen on the desktop is turned into the same kind of line a partner would send, so
// account_ handles both in fromPeer().
void StandIn::presenceOf(const std::string& handle, bool online) {
  standin::ControlLine e;
  e.verb = "PRESENCE";
  e.set("from", handle).set("online", online ? "yes" : "no");
  journal_.add("note", "desktop", standin::formatControlLine(e));
  apply(account_.fromPeer(handle, e), 0, nullptr, "desktop");
}

int StandIn::run() {
  if (!plat::JoinDesktop()) {
    line("exit desktop unreachable");
    return 2;
  }
  // A second start of a client whose account already runs hands over to the running one and
  // ends, as the real client does: the account keeps one main window, one API window.
  if (FindWindow(kMainClass, ("Skype - " + options_.account).c_str()) != 0) {
    line("exit already running");
    return 0;
  }
  // Registered before makeWindows(), because apiProc() compares incoming messages with
  // discoverMsg_ and the answers need attachMsg_.
  discoverMsg_ = RegisterWindowMessage("SkypeControlAPIDiscover");
  attachMsg_ = RegisterWindowMessage("SkypeControlAPIAttach");
  // The timers belong to a window of their own, so they outlive dropWindows() and the restart
  // timer can still fire while the main and API windows are gone.
  timers_ = AllocateHWnd([this](TMessage& m) {
    if (m.Msg == WM_TIMER) onTimer(m.WParam);
  });
  delivery_ = std::make_unique<SendQueue>([this](HWND to, DWORD e) { sendFailed(to, e); });
  relay_ = std::make_unique<SendQueue>([this](HWND to, DWORD e) { relayFailed(to, e); });
  addVerbs();
  // Listening comes before the windows are made, so a port that can't be had ends the run before
  // any program or partner can see this account.
  if (!control_->listen(options_.controlPort)) {
    line("exit control port " + std::to_string(options_.controlPort) + " unavailable");
    return 2;
  }
  // With controlPort 0 the number is known only after listen(), so the file holds
  // control_->port(), not the option. If the file can't be opened the run goes on; the "ready"
  // line gives the port as well.
  const std::string portFile =
      plat::DesktopFolder() + "/skype-standin-" + options_.account + ".port";
  if (std::FILE* f = std::fopen(portFile.c_str(), "w")) {
    std::fprintf(f, "%d\n", control_->port());
    std::fclose(f);
  }
  makeWindows();
  journal_.add("note", "main", "windows main=" + windowName(main_) + " api=" + windowName(api_));
  line("ready control-port=" + std::to_string(control_->port()) + " main=" + windowName(main_) +
       " api=" + windowName(api_));
  broadcastAvailable();
  // Accounts already on the desktop are recorded without a PRESENCE line, so watchAccounts()
  // reports the changes from here on.
  for (const std::string& h : runningAccounts()) seen_.insert(h);
  SetTimer(timers_, kWatchTimer, kWatchMs);

  // GetMessage() gives 0 for WM_QUIT and -1 for an error, and both end the loop. quit_ ends it
  // after the message being dispatched.
  MSG msg;
  while (!quit_ && GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);

  line("exit " + exitReason_);
  return 0;
}

LRESULT StandIn::mainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Not passed on to DefWindowProc(), which would destroy the window at once; the destructor does
  // that after the queues have ended.
  if (msg == WM_CLOSE) {
    exitReason_ = "closed";
    quit_ = true;
    PostQuitMessage(0);
    return 0;
  }
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    if (!cds) return FALSE;
    const HWND from = HWND(wp);
    // The data behind lParam is valid only while this message is handled, so it is copied before
    // the work is queued. Returning quickly also frees the sending account, which waits inside its
    // send.
    if (cds->dwData == kRelayText) {
      const std::string text = copyDataText(cds->lpData, cds->cbData);
      plat::QueueOnMainThread([this, from, text] { relayText(from, text); });
    } else if (cds->dwData == kRelaySound && cds->cbData > 4) {
      // Drops the NUL that SendQueue adds. What stays is the 4-byte call number and the sound: the
      // smallest cbData let in, 5, leaves exactly the 4 bytes soundIn() reads.
      const std::string bytes(static_cast<const char*>(cds->lpData), cds->cbData - 1);
      plat::QueueOnMainThread([this, bytes] { soundIn(bytes); });
    }
    return TRUE;
  }
  return DefWindowProc(h, msg, wp, lp);
}

LRESULT StandIn::apiProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The test for 0 matters if registration failed: message number 0 is WM_NULL and would otherwise
  // count as a discover.
  if (msg == discoverMsg_ && discoverMsg_ != 0) {
    const HWND program = HWND(wp);
    plat::QueueOnMainThread([this, program] { discover(program); });
    return 0;
  }
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    const std::string text = cds ? copyDataText(cds->lpData, cds->cbData) : std::string();
    if (!cds) return FALSE;
    const HWND from = HWND(wp);
    // The sleep is inside the window procedure on the main thread, so the sending program stays
    // blocked in its send and timers, control verbs and other messages handled there wait too.
    if (auto hang = faults_.take("hang-receive", splitCommandText(text).command)) {
      journal_.add("note", "program:" + windowName(from), "not pumping", hang->label());
      plat::clock().sleep(plat::Ticks(hang->options.number("ms", 0)));
    }
    plat::QueueOnMainThread([this, from, text] { programText(from, text); });
    return TRUE;
  }
  return DefWindowProc(h, msg, wp, lp);
}

void StandIn::onTimer(UINT_PTR id) {
  if (id == kWatchTimer) {
    watchAccounts();
    return;
  }
  // Windows timers repeat until killed; all but the watch timer are meant to fire once.
  KillTimer(timers_, id);
  if (id == kPendingTimer) {
    grantPending();
  } else if (id == kRestartTimer) {
    makeWindows();
    journal_.add("note", "main", "windows main=" + windowName(main_) + " api=" + windowName(api_));
    line("restarted main=" + windowName(main_) + " api=" + windowName(api_));
    broadcastAvailable();
  } else if (auto it = delayed_.find(id); it != delayed_.end()) {
    // The texts are moved out and the entry erased before anything is sent, so delayed_ no longer
    // holds them when release() runs.
    Held held = std::move(it->second);
    delayed_.erase(it);
    release(std::move(held));
  }
}

// ---- attach ----

void StandIn::attachAnswer(HWND program, LPARAM status) {
  // The program learns the API window from wParam and sends its commands there.
  PostMessage(program, attachMsg_, api_, status);
  static const char* const kNames[] = {"SUCCESS", "PENDING_AUTHORIZATION", "REFUSED",
                                       "NOT_AVAILABLE"};
  journal_.add("out", "program:" + windowName(program), std::string("ATTACH ") + kNames[status]);
  if (status != kSuccess) return;
  // A program that discovers again is listed once, so it gets each notification once, but the
  // three opening texts are sent to it again.
  if (std::find(attached_.begin(), attached_.end(), program) == attached_.end())
    attached_.push_back(program);
  for (const std::string& text :
       {std::string("CONNSTATUS ONLINE"), "CURRENTUSERHANDLE " + options_.account,
        std::string("USERSTATUS ONLINE")})
    sendToPrograms(program, text, "");
}

void StandIn::discover(HWND program) {
  // discover() runs from the main thread's queue, so a restart may have removed the windows since
  // the message came in.
  if (!api_) return;
  journal_.add("in", "program:" + windowName(program), "DISCOVER");
  if (policy_ == "auto") {
    attachAnswer(program, kSuccess);
  } else if (policy_ == "pending") {
    attachAnswer(program, kPending);
    if (std::find(pending_.begin(), pending_.end(), program) == pending_.end())
      pending_.push_back(program);
    // Setting the same timer id again starts its time anew, and one expiry grants all who wait.
    // With 2000 ms, programs asking at 0 and at 1500 ms are both granted at about 3500 ms.
    SetTimer(timers_, kPendingTimer, UINT(pendingMs_));
  } else {
    attachAnswer(program, policy_ == "refuse" ? kRefused : kNotAvailable);
  }
}

void StandIn::grantPending() {
  // AUTHORIZE gets here before the timer has fired, so it must be stopped, or it would cut short
  // the wait of a program that asks later.
  KillTimer(timers_, kPendingTimer);
  std::vector<HWND> waiting;
  waiting.swap(pending_);
  for (HWND p : waiting) attachAnswer(p, kSuccess);
}

// ---- texts ----

void StandIn::sendToPrograms(HWND to, const std::string& text, const std::string& fault) {
  // During a restart gap texts are discarded here, without a journal entry. Otherwise a `to` of 0
  // means every attached program.
  if (!api_) return;
  if (to) {
    journal_.add("out", "program:" + windowName(to), text, fault);
    delivery_->push(to, api_, 0, text);
    return;
  }
  for (HWND p : attached_) {
    journal_.add("out", "program:" + windowName(p), text, fault);
    delivery_->push(p, api_, 0, text);
  }
}

void StandIn::release(Held held) {
  for (const auto& [to, text] : held.texts) sendToPrograms(to, text, held.fault);
}

// `command` is null for what no program asked for, such as partner lines and presence; such texts
// go out at once and use up no fault. With a command, the reply stands first in the list, ahead of
// its notifications.
void StandIn::apply(const Outcome& out, HWND replyTo, const CommandText* command,
                    const std::string& where) {
  // A virtual partner answers inside this call, through a nested apply(), so the notifications its
  // answer causes are queued before this command's own reply.
  route(out.toPeers);
  syncSound(out.sound);
  Held texts;
  if (out.hasReply)
    texts.texts.emplace_back(replyTo, command ? prefixedReply(*command, out.reply) : out.reply);
  for (const std::string& n : out.notifications) texts.texts.emplace_back(0, n);
  if (!command) {
    release(std::move(texts));
    return;
  }
  const std::string& c = command->command;
  if (auto drop = faults_.take("drop-reply", c)) {
    // With a reply and two notifications, what=reply removes the first text and lets two go on,
    // while what=all journals three drops and sends nothing. What goes on can still meet a hold or
    // delay fault below.
    const bool all = drop->options.get("what", "reply") == "all";
    size_t first = 0;
    if (out.hasReply || all) {
      journal_.add("drop", where, texts.texts.empty() ? "" : texts.texts[0].second, drop->label());
      first = 1;
    }
    if (all) {
      for (size_t i = 1; i < texts.texts.size(); ++i)
        journal_.add("drop", where, texts.texts[i].second, drop->label());
      return;
    }
    texts.texts.erase(texts.texts.begin(), texts.texts.begin() + long(first));
  }
  // Checked before the delay fault: a held command returns here and leaves a delay fault
  // untouched. The texts wait until releaseHeld() names this fault's id or 0.
  if (auto hold = faults_.take("hold-reply", c)) {
    texts.fault = hold->label();
    texts.faultId = hold->id;
    journal_.add("note", where, "held", texts.fault);
    held_.push_back(std::move(texts));
    return;
  }
  if (auto delay = faults_.take("delay-reply", c)) {
    texts.fault = delay->label();
    // Each delayed reply has its own timer id, so several can run side by side; a shared id would
    // replace the earlier timer.
    const UINT_PTR id = nextTimer_++;
    journal_.add("note", where, "delayed", texts.fault);
    delayed_[id] = std::move(texts);
    SetTimer(timers_, id, UINT(delay->options.number("ms", 0)));
    return;
  }
  release(std::move(texts));
}

void StandIn::programText(HWND from, const std::string& text) {
  const std::string where = "program:" + windowName(from);
  // A program that isn't attached gets no reply, and its text uses up none of the faults taken
  // below.
  if (std::find(attached_.begin(), attached_.end(), from) == attached_.end()) {
    journal_.add("in", where, text, "not-attached");
    return;
  }
  const CommandText ct = splitCommandText(text);
  // The command that sets off a restart never reaches account_ and gets no reply.
  if (auto r = faults_.take("restart", ct.command)) {
    journal_.add("in", where, text, r->label());
    restart(r->options.number("gap-ms", 1000));
    return;
  }
  // The error is sent in place of running the command, so account_ doesn't change. It also
  // bypasses apply(), so drop, hold and delay faults stay armed.
  if (auto e = faults_.take("error", ct.command)) {
    journal_.add("in", where, text, e->label());
    Outcome out;
    out.hasReply = true;
    out.reply = "ERROR " + e->options.get("text");
    sendToPrograms(from, prefixedReply(ct, out.reply), e->label());
    return;
  }
  journal_.add("in", where, text);
  CommandFaults cf;
  std::string fault;
  // The fault is taken only when the command contains " READ ", so other commands leave it armed.
  if (ct.command.find(" READ ") != std::string::npos)
    if (auto s = faults_.take("split-read", ct.command))
      cf.splitRead = size_t(s->options.number("size", 1));
  if (ct.command.find(" CONNECT ") != std::string::npos)
    if (faults_.take("second-stream", ct.command)) cf.secondStream = true;
  // The command's bytes as sent (after the ID), for data and texts that end in blanks.
  std::string untrimmed = TrimLeft(text);
  // Removes the mark, the ID and the blanks around them, but keeps blanks at the end. "#7 PING "
  // with ID "7" becomes "7 PING ", then "PING ". The min() keeps substr() from throwing when the
  // text is shorter than the ID.
  if (ct.hasId) {
    untrimmed = TrimLeft(std::string_view(untrimmed).substr(1));
    untrimmed =
        TrimLeft(std::string_view(untrimmed).substr(std::min(untrimmed.size(), ct.id.size())));
  }
  const Outcome out = account_.command(ct.command, untrimmed, cf);
  apply(out, from, &ct, where);
}

void StandIn::relayText(HWND from, const std::string& text) {
  standin::ControlLine l;
  if (!standin::parseControlLine(text, l) || l.get("from").empty()) {
    journal_.add("in", "relay:" + windowName(from), text, "unreadable");
    return;
  }
  const std::string partner = l.get("from");
  journal_.add("in", "relay:" + partner, text);
  // Remembers which account this window stands for, so relayFailed(), which is given only a
  // window, can name the partner.
  relayTargets_[from] = partner;
  seen_.insert(partner);  // a partner that comes and goes between two looks is still missed
  apply(account_.fromPeer(partner, l), 0, nullptr, "relay:" + partner);
}

void StandIn::route(const std::vector<PeerMessage>& messages) {
  for (const PeerMessage& m : messages) {
    const std::string text = standin::formatControlLine(m.line);
    // Tested before any window lookup, so a handle made virtual is answered here even if an
    // account of that name is running.
    if (isVirtual(m.to)) {
      journal_.add("out", "virtual:" + m.to, text);
      // A virtual partner rings at once and has the application.
      standin::ControlLine back;
      back.set("from", m.to);
      if (m.line.verb == "RING") {
        back.verb = "RINGING";
        // The virtual side needs a call number of its own; it comes from the counter that
        // PEER-CALL also uses.
        back.set("call", m.line.get("caller-call"))
            .set("peer-call", std::to_string(virtualCalls_++));
      } else if (m.line.verb == "CONNECT") {
        back.verb = "CONNECTED";
        back.set("stream", m.line.get("stream"));
      } else {
        // Other verbs to a virtual partner are journalled and get no answer; the control channel
        // plays the rest of that partner's part.
        continue;
      }
      journal_.add("in", "virtual:" + m.to, standin::formatControlLine(back));
      // This can recurse, as apply() routes whatever account_ says to the partner in return.
      apply(account_.fromPeer(m.to, back), 0, nullptr, "virtual:" + m.to);
      continue;
    }
    const HWND peer = peerWindow(m.to);
    // A line addressed to the own account is dropped like one to an absent partner, although its
    // window exists.
    if (!peer || m.to == options_.account) {
      journal_.add("drop", "relay:" + m.to, text, "not-running");
      continue;
    }
    // Set before the push, so a failure report for this window finds its partner.
    relayTargets_[peer] = m.to;
    seen_.insert(m.to);
    journal_.add("out", "relay:" + m.to, text);
    relay_->push(peer, main_, kRelayText, text);
  }
}

void StandIn::sendFailed(HWND to, DWORD error) {
  journal_.add("note", "program:" + windowName(to), "send failed " + std::to_string(error));
  // 1400 means the window is gone, so the program is detached and its waiting texts are dropped.
  // After a timeout, 1460, it stays attached and later texts are still tried.
  if (error != 1400) return;
  std::erase(attached_, to);
  delivery_->forget(to);
}

// The partner's main window: the one found before while it still exists, else looked up.
HWND StandIn::peerWindow(const std::string& handle) {
  auto known = peerWindows_.find(handle);
  if (known != peerWindows_.end() && IsWindow(known->second)) return known->second;
  // The result replaces a stale entry, or removes it when the partner has no window now.
  const HWND found = FindWindow(kMainClass, ("Skype - " + handle).c_str());
  if (found)
    peerWindows_[handle] = found;
  else if (known != peerWindows_.end())
    peerWindows_.erase(known);
  return found;
}

void StandIn::relayFailed(HWND to, DWORD error) {
  // Forgotten on any error, so the next peerWindow() searches the desktop again.
  std::erase_if(peerWindows_, [to](const auto& known) { return known.second == to; });
  auto it = relayTargets_.find(to);
  const std::string partner = it == relayTargets_.end() ? windowName(to) : it->second;
  journal_.add("note", "relay:" + partner, "send failed " + std::to_string(error));
  // Unlike a program, a partner that times out counts as gone. Erasing the target below makes
  // further failures of the same window stop here, so partnerGone() isn't called again unless new
  // traffic adds the window back.
  if ((error != 1400 && error != 1460) || it == relayTargets_.end()) return;
  relay_->forget(to);
  relayTargets_.erase(it);
  apply(account_.partnerGone(partner), 0, nullptr, "relay:" + partner);
}

void StandIn::restart(long long gapMs) {
  journal_.add("note", "main", "restart gap-ms=" + std::to_string(gapMs));
  // Must come before dropWindows(): route() passes main_ as the sender, which would be 0
  // afterwards.
  route(account_.dropAll());
  syncSound({});
  const HWND oldMain = main_;
  dropWindows();
  (void)oldMain;
  attached_.clear();
  pending_.clear();
  held_.clear();
  // Without this a delayed reply would still go to a program that has not attached to the new
  // windows.
  for (auto& [id, held] : delayed_) KillTimer(timers_, id);
  delayed_.clear();
  KillTimer(timers_, kPendingTimer);
  SetTimer(timers_, kRestartTimer, UINT(std::max(1LL, gapMs)));
}

// ---- sound ----

CallSound& StandIn::soundOf(int call) {
  // A new call's entry starts as an empty pointer and is filled here. It stays until syncSound()
  // finds the call ended.
  auto& sound = sounds_[call];
  if (!sound)
    sound = std::make_unique<CallSound>(
        call, journal_, [this, call](const std::string& pcm) { forwardSound(call, pcm); });
  return *sound;
}

// Applies the steps, then brings every sound into line with account_: ended calls are removed, the
// others get their up state and a fresh route. An empty list does just the second part, for
// callers that changed something else.
void StandIn::syncSound(const std::vector<SoundStep>& steps) {
  for (const SoundStep& step : steps) {
    CallSound& sound = soundOf(step.call);
    step.input ? sound.setInput(step.route) : sound.setOutput(step.route);
  }
  // An ended call's sound goes after the lock is released: its thread is joined then, and a
  // tick of that thread may be waiting for the lock in forwardSound.
  std::vector<std::unique_ptr<CallSound>> ended;
  // Declared after `ended`, so on return it is destroyed first and the mutex is free when the
  // sounds are joined.
  std::lock_guard lock(routesMutex_);
  for (auto it = sounds_.begin(); it != sounds_.end();) {
    const int call = it->first;
    const bool up = account_.callUp(call);
    const std::string partner = account_.callPartner(call);
    if (account_.callEnded(call)) {
      soundRoutes_.erase(call);
      ended.push_back(std::move(it->second));  // its connections close with the call
      it = sounds_.erase(it);
      continue;
    }
    it->second->setUp(up);
    // A copy of all that forwardSound() needs, so a sound thread doesn't have to read account_ or
    // main_, which belong to the main thread.
    soundRoutes_[call] =
        SoundRoute{partner, account_.partnerCallOf(call), isVirtual(partner), main_};
    ++it;
  }
}

void StandIn::forwardSound(int call, const std::string& pcm) {
  SoundRoute route;
  {
    std::lock_guard lock(routesMutex_);
    auto it = soundRoutes_.find(call);
    // A tick that comes after the call ended finds no route, and its sound is dropped.
    if (it == soundRoutes_.end()) return;
    // Copied so that the file write or the window search below runs without the lock.
    route = it->second;
  }
  if (route.isVirtual) {
    // Sound for a virtual partner is appended as raw PCM to one file per call, tick after tick.
    const std::string path = options_.log + ".call-" + std::to_string(call) + ".pcm";
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
      std::fwrite(pcm.data(), 1, pcm.size(), f);
      std::fclose(f);
    }
    return;
  }
  // Searches directly instead of using peerWindow(), which changes peerWindows_ without a lock and
  // is used on the main thread.
  const HWND peer = FindWindow(kMainClass, ("Skype - " + route.partner).c_str());
  if (!peer || !route.partnerCall) return;
  // The partner's own call number goes in front, lowest byte first: 258 becomes 02 01 00 00.
  // soundIn() on the other side reads it in that order.
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[size_t(i)] = char((uint32_t(route.partnerCall) >> (8 * i)) & 0xFF);
  relay_->push(peer, route.main, kRelaySound, bytes + pcm);
}

void StandIn::soundIn(const std::string& bytes) {
  uint32_t call = 0;
  // Goes from the highest byte down: 02 01 00 00 gives 0, 0, 1, then 1 * 256 + 2 = 258. The cast
  // to unsigned char keeps bytes from 0x80 up from being sign-extended over the rest.
  for (int i = 3; i >= 0; --i) call = (call << 8) | static_cast<unsigned char>(bytes[size_t(i)]);
  // Sound for a call that isn't up, such as one that has just ended, is dropped and makes no
  // CallSound.
  if (!account_.callUp(int(call))) return;
  if (!sounds_.count(int(call))) syncSound({});
  soundOf(int(call)).received(bytes.substr(4));
  // A CallSound just made by soundOf() gets its up state and its route here.
  syncSound({});
}

// ---- control channel ----

void StandIn::addVerbs() {
  standin::SharedVerbs shared{
      journal_, faults_,
      [this](const standin::ControlLine& l, std::string& error) { return faults_.arm(l, error); },
      [this](int id) { return releaseHeld(id); },
      [this] {
        exitReason_ = "quit";
        quit_ = true;
        // Wakes GetMessage(); quit_ alone would be noticed only after some other message.
        PostQuitMessage(0);
      }};
  shared.journalling = standin::ControlJournalling::every;
  control_ = std::make_unique<standin::ControlVerbs>(std::move(shared));
  using Line = standin::ControlLine;
  control_->add("AUTH", [this](const Line& l) {
    const std::string p = l.get("policy");
    if (!validAuthPolicy(p)) return standin::controlError("bad policy " + p);
    // Applies to later discovers; programs already waiting keep their running timer. Without
    // pending-ms the former time stays.
    policy_ = p;
    pendingMs_ = int(l.number("pending-ms", pendingMs_));
    return standin::controlOk();
  });
  control_->add("AUTHORIZE", [this](const Line&) {
    grantPending();
    return standin::controlOk();
  });
  control_->add("REFUSE", [this](const Line&) {
    // Stopped because the waiting list is emptied here. The policy is left as it is, so a program
    // asking later is treated by it as before.
    KillTimer(timers_, kPendingTimer);
    std::vector<HWND> waiting;
    waiting.swap(pending_);
    for (HWND p : waiting) attachAnswer(p, kRefused);
    return standin::controlOk();
  });
  control_->add("AVAILABLE", [this](const Line&) {
    // Set before the broadcast, so programs that discover in answer to it are attached at once.
    policy_ = "auto";
    broadcastAvailable();
    return standin::controlOk();
  });
  control_->add("NOTIFY", [this](const Line& l) {
    sendToPrograms(0, l.get("text"), "");
    return standin::controlOk();
  });
  control_->add("SET", [this](const Line& l) {
    standin::ControlReply r = standin::controlOk();
    // A bad setting doesn't stop the loop: the others are still applied, and the reply names the
    // last bad one. "call" isn't a setting itself and reaches setting() through the whole line.
    for (const auto& [k, value] : l.args)
      if (k != "call" && !account_.setting(k, value, l))
        r = standin::controlError("bad setting " + k);
    return r;
  });
  control_->add("CONTACT", [this](const Line& l) { return contactVerb(l); });
  control_->add("SAY", [this](const Line& l) {
    // The person at this client types a chat message to a contact.
    const std::string partner = l.get("to");
    if (partner.empty()) return standin::controlError("SAY needs to=");
    int id = 0;
    apply(account_.typedMessage(partner, l.get("text"), id), 0, nullptr, "person");
    return standin::controlOk(std::to_string(id));
  });
  for (const char* verb :
       {"PEER", "PEER-SOUND", "PEER-CALL", "PEER-ANSWER", "PEER-DECLINE", "PEER-BUSY",
        "PEER-HANGUP", "PEER-CONNECT", "PEER-WRITE", "PEER-DATAGRAM", "PEER-DISCONNECT",
        "PEER-CHAT", "PEER-REQUEST", "PEER-AUTHORIZE"})
    control_->add(verb, [this](const Line& l) { return peerVerb(l); });
  control_->add("STATE", [this](const Line&) { return standin::controlLines(stateLines()); });
  control_->add("RESTART", [this](const Line& l) {
    restart(l.number("gap-ms", 1000));
    return standin::controlOk();
  });
}

int StandIn::releaseHeld(int id) {
  std::vector<Held> go;
  std::vector<Held> keep;
  // Id 0 releases everything held. Both lists keep the order in which the texts were held, and an
  // id that matches nothing gives a count of 0.
  for (Held& h : held_) (id == 0 || h.faultId == id ? go : keep).push_back(std::move(h));
  held_.swap(keep);
  for (Held& h : go) release(std::move(h));
  return int(go.size());
}

std::vector<std::string> StandIn::stateLines() const {
  std::vector<std::string> s;
  for (HWND p : attached_) s.push_back("program window=" + windowName(p));
  for (const std::string& h : seen_) s.push_back("account handle=" + standin::percentEncode(h));
  for (std::string x : account_.state()) {
    // A call's line gets its sound counts.
    if (x.rfind("call id=", 0) == 0) {
      // For "call id=12 ..." the blank is at 10, so substr(8, 2) gives "12". A call without a
      // CallSound shows 0 for both counts.
      const int id = StrToIntDef(x.substr(8, x.find(' ', 8) - 8), 0);
      auto it = sounds_.find(id);
      x += " bytes-in=" + std::to_string(it == sounds_.end() ? 0 : it->second->bytesIn()) +
           " bytes-out=" + std::to_string(it == sounds_.end() ? 0 : it->second->bytesOut());
    }
    s.push_back(x);
  }
  return s;
}

standin::ControlReply StandIn::contactVerb(const standin::ControlLine& l) {
  const std::string handle = l.get("handle");
  if (handle.empty()) return standin::controlError("CONTACT needs handle=");
  Contact& c = account_.contacts().ensure(handle);
  // Done before the fields are read, so an explicit authorized=no still wins over this default.
  if (!l.has("buddy") && c.buddy == 0) {
    c.buddy = 3;
    c.authorized = true;
  }
  // Fields take effect one by one, so on an error reply those handled earlier have already changed
  // the contact.
  for (const auto& [k, value] : l.args) {
    if (k == "fullname")
      c.fullName = value;
    else if (k == "displayname")
      c.displayName = value;
    else if (k == "status")
      c.status = value;
    else if (k == "mood")
      c.mood = value;
    else if (k == "buddy") {
      // Text that isn't a number becomes -1 and fails the range check with the rest.
      const int b = StrToIntDef(value, -1);
      if (b < 0 || b > 3) return standin::controlError("bad buddy " + value);
      c.buddy = b;
    } else if (k == "authorized" || k == "blocked" || k == "video") {
      const auto f = parseFlag(value);
      if (!f) return standin::controlError("bad " + k + " " + value);
      (k == "authorized" ? c.authorized : k == "blocked" ? c.blocked : c.video) = *f;
    } else if (k != "handle") {
      return standin::controlError("unknown field " + k);
    }
  }
  return standin::controlOk();
}

// Builds the line a real partner would send and feeds it to account_ on the same path as relayed
// lines. The partner comes from from=, from the call's owner or from the stream name, depending on
// the verb.
standin::ControlReply StandIn::peerVerb(const standin::ControlLine& l) {
  const std::string& v = l.verb;
  standin::ControlLine e;
  std::string partner = l.get("from");
  if (v == "PEER") {
    const std::string name = l.get("name");
    if (name.empty()) return standin::controlError("PEER needs name=");
    const bool online = l.get("online", "yes") != "no";
    // An unknown name counts as offline, so a first PEER with online=no registers the partner
    // without a PRESENCE line.
    const bool was = virtualOnline(name);
    virtuals_[name] = online;
    if (was != online) {
      e.verb = "PRESENCE";
      e.set("online", online ? "yes" : "no");
      apply(account_.fromPeer(name, e), 0, nullptr, "virtual:" + name);
    }
    return standin::controlOk();
  }
  if (v == "PEER-SOUND") {
    const int call = int(l.number("call", -1));
    if (!isVirtual(account_.callPartner(call)))
      return standin::controlError("no call of a virtual partner");
    const std::string source = l.get("source", "silence");
    if (source != "silence" && source != "tone" && source.rfind("file=", 0) != 0)
      return standin::controlError("bad source " + source);
    soundOf(call).setPartnerSource(source);
    syncSound({});
    return standin::controlOk();
  }
  if (v == "PEER-CALL") {
    e.verb = "RING";
    // This number identifies the call on the virtual side; the end of the method uses it to find
    // the account's own call.
    e.set("caller-call", std::to_string(virtualCalls_++));
  } else if (v == "PEER-ANSWER" || v == "PEER-DECLINE" || v == "PEER-BUSY" || v == "PEER-HANGUP") {
    const int call = int(l.number("call", -1));
    // The call decides the partner here, and a from= in the line is ignored.
    partner = account_.callPartner(call);
    if (partner.empty() || !isVirtual(partner))
      return standin::controlError("no call of a virtual partner");
    // Cuts off "PEER-", 5 characters, so PEER-HANGUP becomes HANGUP.
    e.verb = v.substr(5);
    e.set("call", std::to_string(call));
  } else if (v == "PEER-CONNECT") {
    e.verb = "CONNECT";
    // Streams are numbered per partner, and the reply gives the <partner>:<n> that PEER-WRITE and
    // the others expect in stream=.
    e.set("stream", std::to_string(++virtualStreams_[partner]));
  } else if (v == "PEER-WRITE" || v == "PEER-DATAGRAM" || v == "PEER-DISCONNECT") {
    const std::string stream = l.get("stream");
    // The last colon splits the name, so "a:b:3" means partner "a:b" and stream 3. A colon in
    // first place would leave no partner and is refused.
    const size_t colon = stream.rfind(':');
    if (colon == std::string::npos || colon == 0)
      return standin::controlError("stream=<h>:<n> needed");
    partner = stream.substr(0, colon);
    e.verb = v.substr(5);
    e.set("stream", stream.substr(colon + 1));
    if (v == "PEER-WRITE") e.set("data", l.get("data"));
    if (v == "PEER-DATAGRAM") e.set("text", l.get("text"));
  } else if (v == "PEER-CHAT") {
    e.verb = "CHAT";
    e.set("text", l.get("text"));
  } else if (v == "PEER-REQUEST") {
    e.verb = "REQUEST";
    e.set("text", l.get("text"));
  } else if (v == "PEER-AUTHORIZE") {
    e.verb = "AUTHORIZED";
  } else {
    return standin::controlError("unknown verb " + v);
  }
  if (partner.empty()) return standin::controlError(v + " needs from=");
  // A partner first named by one of these verbs becomes virtual and online, without a PRESENCE
  // line. One that is already known keeps its state.
  if (!isVirtual(partner)) virtuals_[partner] = true;
  journal_.add("in", "virtual:" + partner, standin::formatControlLine(e));
  apply(account_.fromPeer(partner, e), 0, nullptr, "virtual:" + partner);
  if (v == "PEER-CONNECT") return standin::controlOk(partner + ":" + e.get("stream"));
  if (v == "PEER-CALL") {
    // Looked up after apply(), because account_ makes its call while it handles the RING; 0 means
    // that it made none.
    const int id = account_.callOf(partner, int(e.number("caller-call", 0)));
    return id ? standin::controlOk(std::to_string(id)) : standin::controlError("call not made");
  }
  return standin::controlOk();
}

}  // namespace skstandin
