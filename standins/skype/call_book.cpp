/*
 * Keeps an account's calls in a map keyed by call ID, so every walk runs in ID order and the
 * pointers handed out stay good until clear().
 */
#include "call_book.h"

namespace skstandin {

bool Call::ended() const {
  return status == "FINISHED" || status == "REFUSED" || status == "FAILED" || status == "BUSY";
}

Call& CallBook::add(int id, const std::string& partner, bool incoming, const std::string& status) {
  // Adding an ID that is already there reuses its entry: these four fields are overwritten, while
  // partnerCall, the video fields and the ports keep their old values.
  Call& c = calls_[id];
  c.id = id;
  c.partner = partner;
  c.incoming = incoming;
  c.status = status;
  return c;
}

Call* CallBook::find(int id) {
  auto it = calls_.find(id);
  return it == calls_.end() ? nullptr : &it->second;
}

Call* CallBook::findByPartner(const std::string& partner, int partnerCall) {
  // Ended calls match too; with partnerCall 0 the result is the lowest-ID call whose partner ID is
  // still unknown.
  for (auto& [id, c] : calls_)
    if (c.partner == partner && c.partnerCall == partnerCall) return &c;
  return nullptr;
}

std::vector<int> CallBook::active() const {
  std::vector<int> out;
  for (const auto& [id, c] : calls_)
    if (!c.ended()) out.push_back(id);
  return out;
}

std::vector<Call*> CallBook::activeWith(const std::string& partner) {
  std::vector<Call*> out;
  for (auto& [id, c] : calls_)
    if (!c.ended() && c.partner == partner) out.push_back(&c);
  return out;
}

std::string callStatusText(int id, const std::string& status) {
  return "CALL " + std::to_string(id) + " STATUS " + status;
}

}  // namespace skstandin
