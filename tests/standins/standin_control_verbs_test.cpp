// The verbs every stand-in's control channel answers, and a stand-in's own verbs on top: each
// shared verb's answer and what it asks of the stand-in, the answers a stand-in words its own
// way (PING's text, RELEASE's count), and which lines each journalling keeps.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "standins/common/control_verbs.h"

namespace {

using standin::ControlJournalling;
using standin::ControlLine;
using standin::ControlReply;

// The second field lists the items a kind requires: "hold" needs none, "delay" needs ms, so a bare
// "FAULT delay" is refused.
const std::vector<standin::FaultKind>& testKinds() {
  static const std::vector<standin::FaultKind> kinds = {{"hold", {}}, {"delay", {"ms"}}};
  return kinds;
}

// A stand-in as the verbs see it: its journal, its faults, the IDs RELEASE handed it, its end.
struct VerbsStandin {
  standin::Journal journal{""};
  standin::FaultList faults;
  std::vector<int> released;
  int quits = 0;
  std::unique_ptr<standin::ControlVerbs> verbs;

  explicit VerbsStandin(ControlJournalling journalling = ControlJournalling::changes,
                        std::optional<std::string> pong = std::nullopt,
                        std::optional<std::string> releasedPrefix = std::nullopt) {
    // The callbacks keep this object's address, so a VerbsStandin must stay where it was
    // constructed.
    standin::SharedVerbs shared{journal, faults,
                                [this](const ControlLine& l, std::string& error) {
                                  auto f = standin::readFault(l, testKinds(), error);
                                  // 0 stands for a line that could not be read, with the reason
                                  // left in error; IDs of added faults start at 1.
                                  return f ? faults.add(std::move(*f)) : 0;
                                },
                                [this](int id) {
                                  released.push_back(id);
                                  return 2;
                                },
                                [this] { ++quits; }};
    shared.journalling = journalling;
    // Without a given text the default wording of SharedVerbs stays. An optional is used because
    // an empty releasedPrefix is a valid choice, distinct from none.
    if (pong) shared.pingReply = *pong;
    if (releasedPrefix) shared.releasedPrefix = *releasedPrefix;
    // shared is moved away here, so its settings have to be complete before this line.
    verbs = std::make_unique<standin::ControlVerbs>(std::move(shared));
  }

  ControlReply send(const std::string& raw) {
    ControlLine line;
    EXPECT_TRUE(standin::parseControlLine(raw, line)) << raw;
    return verbs->answer(line, raw);
  }
  // The journal's entries as "<direction> <text>".
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const std::string& l : journal.since(1)) {
      // "<seq> <ms> <direction> <where> <fault|-> <text>"
      size_t at = 0;
      // Skips the sequence number and the time. In "5 20 in http:1 - FAULT hold" at goes 0, 2, 5
      // and lands on "in"; the three skips below take it to 8, 15 and 17, so the text keeps its
      // own spaces.
      for (int field = 0; field < 2; ++field) at = l.find(' ', at) + 1;
      const std::string direction = l.substr(at, l.find(' ', at) - at);
      for (int field = 0; field < 3; ++field) at = l.find(' ', at) + 1;
      out.push_back(direction + " " + l.substr(at));
    }
    return out;
  }
};

TEST(StandinControlVerbs, SharedVerbsAnswerAndActOnTheStandin) {
  VerbsStandin s;
  EXPECT_EQ(s.send("PING").head, "OK");
  EXPECT_EQ(s.send("FAULT hold match=GET count=always").head, "OK 1");
  EXPECT_EQ(s.send("FAULT delay ms=20").head, "OK 2");
  // The stand-in's reading of the line decides; its words come back after ERR.
  EXPECT_EQ(s.send("FAULT delay").head, "ERR delay needs ms=N");
  EXPECT_EQ(s.send("FAULT").head, "ERR FAULT needs a kind");
  const ControlReply listed = s.send("FAULTS");
  EXPECT_EQ(listed.head, "OK 2");
  // A fault given without count is listed with count=1.
  EXPECT_EQ(listed.lines,
            (std::vector<std::string>{"1 hold count=always match=GET", "2 delay count=1 ms=20"}));
  EXPECT_EQ(s.send("CLEAR-FAULTS").head, "OK");
  EXPECT_EQ(s.send("FAULTS").head, "OK 0");
  EXPECT_EQ(s.send("FAULT hold").head, "OK 3");  // IDs go on after a clear

  struct ReleaseCase {
    const char* line;
    int id;  // what the stand-in is asked to release
  };
  for (const ReleaseCase& c : {ReleaseCase{"RELEASE", 0},
                               {"RELEASE 0", 0},
                               {"RELEASE 7", 7},
                               {"RELEASE id=4", 4},
                               {"RELEASE id=4 9", 4},
                               {"RELEASE seven", -1},
                               {"RELEASE 3x", -1},
                               {"RELEASE id=", -1}}) {
    SCOPED_TRACE(c.line);
    s.released.clear();
    EXPECT_EQ(s.send(c.line).head, "OK released=2");
    // Comparing the whole vector also shows that the callback ran exactly once for this line.
    EXPECT_EQ(s.released, std::vector<int>{c.id});
  }

  EXPECT_EQ(s.send("NOSUCH a=1").head, "ERR unknown verb NOSUCH");
  EXPECT_EQ(s.quits, 0);
  EXPECT_EQ(s.send("QUIT").head, "OK");
  EXPECT_EQ(s.quits, 1);
}

TEST(StandinControlVerbs, JournalAnswersTheLinesFromASequenceNumber) {
  // With journalling off the JOURNAL requests add no entries themselves, so the journal stays at
  // the three lines added here.
  VerbsStandin s(ControlJournalling::none);
  for (const char* text : {"one", "two", "three"}) s.journal.add("in", "http:1", text);
  const ControlReply all = s.send("JOURNAL");
  ASSERT_EQ(all.head, "OK 3");
  // since is inclusive: 2 gives the second and third lines, and 4, past the end, gives none.
  const ControlReply later = s.send("JOURNAL since=2");
  ASSERT_EQ(later.head, "OK 2");
  EXPECT_EQ(later.lines, (std::vector<std::string>{all.lines[1], all.lines[2]}));
  EXPECT_EQ(s.send("JOURNAL since=4").head, "OK 0");
}

TEST(StandinControlVerbs, AStandinWordsPingAndReleaseItsOwnWay) {
  VerbsStandin s(ControlJournalling::none, "OK pong", "");
  EXPECT_EQ(s.send("PING").head, "OK pong");
  // With an empty prefix only the count follows OK.
  EXPECT_EQ(s.send("RELEASE 5").head, "OK 2");
  EXPECT_EQ(s.released, std::vector<int>{5});
}

TEST(StandinControlVerbs, OwnVerbsStandBesideTheSharedOnesAndMayReplaceOne) {
  VerbsStandin s;
  std::vector<std::string> seen;
  s.verbs->add("JOBS", [&](const ControlLine& l) {
    seen.push_back(l.get("of"));
    return standin::controlLines({"a", "b"});
  });
  // Adding a verb under a name already taken replaces the shared answer, so PING no longer gives
  // OK.
  s.verbs->add("PING", [](const ControlLine&) { return standin::controlError("asleep"); });
  const ControlReply jobs = s.send("JOBS of=x%20y");
  EXPECT_EQ(jobs.head, "OK 2");
  EXPECT_EQ(jobs.lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(seen, std::vector<std::string>{"x y"});
  EXPECT_EQ(s.send("PING").head, "ERR asleep");
}

TEST(StandinControlVerbs, EachJournallingKeepsItsLines) {
  // A stand-in's own reading verb ("SHOW", and "REPORT show" but not "REPORT set") is left out
  // where only changes are journalled, as PING, JOURNAL and FAULTS are.
  const std::vector<std::string> lines = {"PING", "JOURNAL since=99", "FAULTS",     "FAULT hold",
                                          "SHOW", "REPORT show",      "REPORT set", "NOSUCH",
                                          "QUIT"};
  struct Case {
    ControlJournalling journalling;
    std::vector<std::string> kept;
  };
  // Refused lines and QUIT count as changes too; each kept line is followed by its answer's head.
  const std::vector<std::string> changes = {"in FAULT hold", "out OK 1",
                                            "in REPORT set", "out OK",
                                            "in NOSUCH",     "out ERR unknown verb NOSUCH",
                                            "in QUIT",       "out OK"};
  std::vector<std::string> every;
  for (const std::string& l : lines) {
    every.push_back("in " + l);
    // FAULTS comes before the fault is added and JOURNAL asks from 99, beyond the few entries
    // made, so both answer OK 0.
    every.push_back(l == "FAULT hold" ? "out OK 1"
                    : l == "NOSUCH"   ? "out ERR unknown verb NOSUCH"
                    : l.rfind("JOURNAL", 0) == 0 || l == "FAULTS" || l == "SHOW" ||
                            l == "REPORT show"
                        ? "out OK 0"
                        : "out OK");
  }
  for (const Case& c :
       {Case{ControlJournalling::changes, changes}, Case{ControlJournalling::every, every},
        Case{ControlJournalling::none, {}}}) {
    SCOPED_TRACE(int(c.journalling));
    VerbsStandin s(c.journalling);
    // The third argument tells whether a line only reads; where it returns true, the line and its
    // answer are left out under changes.
    s.verbs->add(
        "SHOW", [](const ControlLine&) { return standin::controlLines({}); },
        [](const ControlLine&) { return true; });
    // Here the choice depends on the line and not on the verb: "REPORT show" is left out under
    // changes while "REPORT set" is kept.
    s.verbs->add(
        "REPORT",
        [](const ControlLine& l) {
          return l.words[0] == "show" ? standin::controlLines({}) : standin::controlOk();
        },
        [](const ControlLine& l) { return !l.words.empty() && l.words[0] == "show"; });
    for (const std::string& l : lines) s.send(l);
    // entries reads the journal directly, not through the JOURNAL verb, so looking adds no lines
    // to what is compared.
    EXPECT_EQ(s.entries(), c.kept);
  }
}

}  // namespace
