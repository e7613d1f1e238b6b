#include "control_verbs.h"

namespace standin {

ControlReply controlOk(const std::string& text) { return {text.empty() ? "OK" : "OK " + text, {}}; }

ControlReply controlError(const std::string& text) { return {"ERR " + text, {}}; }

ControlReply controlLines(std::vector<std::string> lines) {
  // Braces evaluate left to right, so the size is read before the lines are moved away.
  ControlReply reply{"OK " + std::to_string(lines.size()), std::move(lines)};
  return reply;
}

int releaseId(const ControlLine& line) {
  if (line.has("id")) return int(line.number("id", -1));
  if (line.words.empty()) return 0;
  // The bare word goes through number() as an id item, to get the same checks: "7" gives 7, "x"
  // gives -1.
  ControlLine word;
  word.set("id", line.words[0]);
  return int(word.number("id", -1));
}

ControlVerbs::ControlVerbs(SharedVerbs shared)
    : shared_(std::move(shared)),
      channel_(std::make_unique<ControlChannel>(
          [this](const ControlLine& line, const std::string& raw) { return answer(line, raw); })) {
  addShared();
}

ControlVerbs::~ControlVerbs() = default;

void ControlVerbs::addShared() {
  // Verbs registered with this are left out of the journal under ControlJournalling::changes;
  // those without a Reads count as changes.
  const Reads reads = [](const ControlLine&) { return true; };
  add(
      "PING",
      [this](const ControlLine&) {
        return ControlReply{shared_.pingReply, {}};
      },
      reads);
  add(
      "JOURNAL",
      [this](const ControlLine& l) {
        return controlLines(shared_.journal.since(uint64_t(l.number("since", 1))));
      },
      reads);
  add(
      "FAULTS", [this](const ControlLine&) { return controlLines(shared_.faults.list()); }, reads);
  add("FAULT", [this](const ControlLine& l) {
    std::string error;
    const int id = shared_.arm(l, error);
    return id ? controlOk(std::to_string(id)) : controlError(error);
  });
  add("CLEAR-FAULTS", [this](const ControlLine&) {
    shared_.faults.clear();
    return controlOk();
  });
  add("RELEASE", [this](const ControlLine& l) {
    return controlOk(shared_.releasedPrefix + std::to_string(shared_.release(releaseId(l))));
  });
  add("QUIT", [this](const ControlLine&) {
    // Runs before the answer is returned, so quit must only ask for the end; the channel still has
    // to send "OK".
    shared_.quit();
    return controlOk();
  });
}

void ControlVerbs::add(const std::string& verb, Verb answer, Reads reads) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  verbs_[verb] = Entry{std::move(answer), std::move(reads)};
}

bool ControlVerbs::listen(int port) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return channel_->listen(port);
}

int ControlVerbs::port() const {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  return channel_->port();
}

bool ControlVerbs::journalled(const ControlLine& line) const {
  switch (shared_.journalling) {
    case ControlJournalling::every: return true;
    case ControlJournalling::none: return false;
    case ControlJournalling::changes: break;
  }
  const auto it = verbs_.find(line.verb);
  // An unknown verb counts as a change, so it is journalled.
  return it == verbs_.end() || !it->second.reads || !it->second.reads(line);
}

ControlReply ControlVerbs::answer(const ControlLine& line, const std::string& raw) {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // Decided once, before the verb runs, and used for both the "in" and the "out" entry. Only the
  // reply's head is journalled, not its lines.
  const bool journal = journalled(line);
  if (journal) shared_.journal.add("in", "control", raw);
  const auto it = verbs_.find(line.verb);
  ControlReply reply =
      it == verbs_.end() ? controlError("unknown verb " + line.verb) : it->second.answer(line);
  if (journal) shared_.journal.add("out", "control", reply.head);
  return reply;
}

}  // namespace standin
