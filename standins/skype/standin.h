#pragma once
// The client stand-in as a whole: its two windows on the desktop (the main window the programs
// find by class and title, the hidden API window that answers Discover and carries the texts),
// attach by the policy, the programs' texts through the account, the delivery thread to the
// programs, the relay thread to the other accounts, virtual partners, faults, restart and the
// control channel. Made, run and destroyed on the main thread; window procedures only queue
// (only a hang-receive fault holds the API window's procedure, which is that fault's point).
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "../common/control_verbs.h"
#include "../common/journal.h"
#include "account.h"
#include "call_sound.h"
#include "command_text.h"
#include "faults.h"
#include "options.h"
#include "send_queue.h"

namespace skstandin {

inline constexpr char kMainClass[] = "tSkMainForm.UnicodeClass";
inline constexpr char kApiClass[] = "tSkypeAPIWindow";
inline constexpr uintptr_t kRelayText = 0x534B5231;
inline constexpr uintptr_t kRelaySound = 0x534B5032;

class StandIn : public PeerDirectory {
 public:
  StandIn(const Options& options, standin::Journal& journal);
  ~StandIn() override;
  // Joins the desktop, makes the windows and the control channel, writes "ready ..." and serves
  // until asked to end; the exit code (0 asked to end, 2 the desktop or the port unreachable).
  int run();
  // The contacts file's text; false with `error` for a bad line.
  bool loadContacts(const std::string& text, std::string& error) {
    return account_.contacts().load(text, error);
  }

  // PeerDirectory
  bool running(const std::string& handle) override;
  bool isVirtual(const std::string& handle) override;
  bool virtualOnline(const std::string& handle) override;
  std::vector<std::string> runningAccounts() override;

 private:
  struct Held {
    std::string fault;
    int faultId = 0;
    std::vector<std::pair<HWND, std::string>> texts;  // window 0: every attached program
  };

  void makeWindows();
  void dropWindows();
  LRESULT apiProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT mainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  void onTimer(UINT_PTR id);

  // attach
  void discover(HWND program);
  void attachAnswer(HWND program, LPARAM status);
  void grantPending();
  void broadcastAvailable();

  // texts
  void programText(HWND from, const std::string& text);
  void relayText(HWND from, const std::string& text);
  void apply(const Outcome& out, HWND replyTo, const CommandText* command,
             const std::string& where);
  void release(Held held);
  void sendToPrograms(HWND to, const std::string& text, const std::string& fault);
  void route(const std::vector<PeerMessage>& messages);
  HWND peerWindow(const std::string& handle);
  void sendFailed(HWND to, DWORD error);
  void relayFailed(HWND to, DWORD error);
  void restart(long long gapMs);
  // Accounts that came onto the desktop or left it since the last look: their presence.
  void watchAccounts();
  void presenceOf(const std::string& handle, bool online);

  // The control channel's verbs: the shared ones and the client's own (AUTH, PEER-..., STATE, ...).
  void addVerbs();
  int releaseHeld(int id);
  // STATE's lines: the attached programs, the accounts seen, the calls with their sound counts.
  std::vector<std::string> stateLines() const;
  standin::ControlReply peerVerb(const standin::ControlLine& line);
  standin::ControlReply contactVerb(const standin::ControlLine& line);

  // Sound objects follow the calls: made for a program's request or a partner's sound, gone
  // when the call ends; their routes to the partner are kept for the sound threads.
  void syncSound(const std::vector<SoundStep>& steps);
  CallSound& soundOf(int call);
  void forwardSound(int call, const std::string& pcm);  // a sound thread
  void soundIn(const std::string& bytes);

  static std::string windowName(HWND h);

  Options options_;
  standin::Journal& journal_;
  Account account_;
  Faults faults_;
  std::unique_ptr<standin::ControlVerbs> control_;
  std::unique_ptr<SendQueue> delivery_;
  std::unique_ptr<SendQueue> relay_;
  UINT discoverMsg_ = 0;
  UINT attachMsg_ = 0;
  HWND main_ = 0;
  HWND api_ = 0;
  HWND timers_ = 0;
  std::string policy_;
  int pendingMs_ = 2000;
  std::vector<HWND> attached_;
  std::vector<HWND> pending_;
  std::map<HWND, std::string> relayTargets_;
  std::map<std::string, HWND> peerWindows_;  // partners' main windows found so far
  // Accounts running on the desktop at the last look, and the partners relayed with since.
  std::set<std::string> seen_;
  std::map<std::string, bool> virtuals_;  // handle -> online
  std::map<std::string, int> virtualStreams_;
  int virtualCalls_ = 1;
  std::map<UINT_PTR, Held> delayed_;
  std::vector<Held> held_;
  UINT_PTR nextTimer_ = 100;
  struct SoundRoute {
    std::string partner;
    int partnerCall = 0;
    bool isVirtual = false;
    HWND main = 0;
  };
  std::map<int, std::unique_ptr<CallSound>> sounds_;
  std::mutex routesMutex_;
  std::map<int, SoundRoute> soundRoutes_;
  bool quit_ = false;
  std::string exitReason_;
};

}  // namespace skstandin
