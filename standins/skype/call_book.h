#pragma once
// An account's calls: ID, partner, type (INCOMING_P2P / OUTGOING_P2P), status, the partner's
// own ID of the call, video send status, and the sound ports the program named. Ended calls
// stay, so their status can still be asked. Main thread only; it never notifies (the account does).
#include <map>
#include <string>
#include <vector>

namespace skstandin {

struct Call {
  int id = 0;
  std::string partner;
  bool incoming = false;
  std::string status;   // UNPLACED ROUTING RINGING INPROGRESS FINISHED REFUSED FAILED BUSY
  int partnerCall = 0;  // the partner's ID of the same call; 0 not known yet
  std::string videoStatus = "VIDEO_BOTH_ENABLED";
  std::string videoSend = "AVAILABLE";
  std::string inputPort, outputPort;

  std::string type() const { return incoming ? "INCOMING_P2P" : "OUTGOING_P2P"; }
  bool ended() const;
};

class CallBook {
 public:
  Call& add(int id, const std::string& partner, bool incoming, const std::string& status);
  Call* find(int id);
  // The call of `partner` whose partner ID is `partnerCall`.
  Call* findByPartner(const std::string& partner, int partnerCall);
  // Calls not ended, in ID order.
  std::vector<int> active() const;
  std::vector<Call*> activeWith(const std::string& partner);
  const std::map<int, Call>& all() const { return calls_; }
  void clear() { calls_.clear(); }

 private:
  std::map<int, Call> calls_;
};

// "CALL <n> STATUS <status>".
std::string callStatusText(int id, const std::string& status);

}  // namespace skstandin
