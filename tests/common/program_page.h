#pragma once
// ProgramPage: a program's page (the web face of hubrion or remlink run as a process) as a person
// at the browser uses it, for the program tests: every look is a fresh connection and its
// snapshot (each showing form and dialog), every input is sent as the page sends it. The
// person's part of the first run is here too: the two-accounts notice closed with OK, the Skype
// detection wizard clicked through to "SUCCESS!" and finished.
//
// Threads: the test thread, whose loop it pumps while it waits (in real time, whichever clock
// the test thread runs on: the program runs on the real clock). It uses no assertion of a test framework; each step returns whether it held.
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "common/pumps.h"
#include "common/standin_process.h"
#include "webui/support/page_client.h"

namespace hubtest {

class ProgramPage {
 public:
  using json = nlohmann::json;

  // The page of the address the program printed ("Page: http://127.0.0.1:<port>/?token=<t>").
  explicit ProgramPage(const std::string& url) {
    const std::string host = "http://127.0.0.1:";
    const size_t at = url.find(host);
    const size_t query = url.find("/?token=");
    if (at == std::string::npos || query == std::string::npos) return;
    port_ = std::stoi(url.substr(at + host.size(), query - at - host.size()));
    token_ = url.substr(query + 8);
  }
  // The address a program printed, "" when it printed none within ms.
  static std::string printedAddress(StandinProcess& program, int ms = 20000) {
    if (!program.waitForOutput("Page: http://127.0.0.1:", ms)) return "";
    for (const std::string& line : program.output())
      if (line.rfind("Page: ", 0) == 0) return line.substr(6);
    return "";
  }
  bool valid() const { return port_ > 0 && !token_.empty(); }

  // What the page shows now: {"forms": [...], "dialogs": [...]} (null json when it cannot say).
  json look() {
    webuitest::PageClient page(port_);
    page.upgrade("/ws?token=" + token_);
    if (!waitReal([&] { return !page.texts.empty() || page.closed(); }, 10000) ||
        page.texts.empty())
      return nullptr;
    return page.texts.front();
  }
  // Looks until what is shown satisfies the test (false after ms of real time); the last look
  // stays in last().
  bool waitUntil(const std::function<bool(const json&)>& shown, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      last_ = look();
      if (!last_.is_null() && shown(last_)) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      waitReal([] { return false; }, 200);
    }
  }
  const json& last() const { return last_; }

  // One input of the page on the control of that id ({"t":"input","id":..,"e":..} and extra).
  bool input(int id, const std::string& event, const json& extra = json::object()) {
    if (id <= 0) return false;
    webuitest::PageClient page(port_);
    page.upgrade("/ws?token=" + token_);
    if (!waitReal([&] { return !page.texts.empty() || page.closed(); }, 10000) ||
        page.texts.empty())
      return false;
    json m = {{"t", "input"}, {"id", id}, {"e", event}};
    for (auto it = extra.begin(); it != extra.end(); ++it) m[it.key()] = it.value();
    page.sendJson(m);
    // The page then leaves as a browser tab does, with a close frame, and waits for the
    // program's answer to it: the program has read the input by then (dropping the connection
    // at once could reset it with the input still unread).
    page.sendFrame(webui::WsOpcode::Close, std::string());
    return waitReal([&] { return page.closed(); }, 10000);
  }

  // --- reading a look ---
  static json control(const json& look, const std::string& name) {
    return webuitest::findControl(look, name);
  }
  static bool shows(const json& look, const std::string& name) {
    const json c = control(look, name);
    return !c.is_null() && c.value("visible", false);
  }
  // The wizard's page that shows (its name), "" when none does. Pages are told by their kind
  // (welcome or interior page): the route map beside them shows too, and its name starts as
  // theirs do.
  static std::string activePage(const json& look, const std::string& wizard) {
    const json w = control(look, wizard);
    if (w.is_null() || !w.contains("children")) return "";
    for (const json& child : w["children"])
      if (child.value("visible", false) && child.value("kind", "").ends_with("Page"))
        return child.value("name", "");
    return "";
  }
  // The id of the wizard's button with that caption when it shows and is enabled, else 0.
  static int wizardButton(const json& look, const std::string& wizard, const std::string& caption) {
    std::function<int(const json&)> find = [&](const json& node) -> int {
      if (node.value("text", "") == caption && node.value("visible", false) &&
          node.value("enabled", false) && node.contains("state") &&
          node["state"].contains("modalResult"))
        return node.value("id", 0);
      if (node.contains("children"))
        for (const json& child : node["children"])
          if (int id = find(child)) return id;
      return 0;
    };
    const json w = control(look, wizard);
    return w.is_null() ? 0 : find(w);
  }

  // --- the person's part of the first run ---
  // The two-accounts notice, once it shows, closed with OK.
  bool closeTwoAccountsNotice(int ms = 30000) {
    if (!waitUntil([](const json& l) { return shows(l, "btnOK") && shows(l, "chkDSA"); }, ms))
      return false;
    return input(control(last_, "btnOK").value("id", 0), "click");
  }
  // The Skype detection wizard, once it shows on its welcome page: Next, on the close-first page
  // "Skip This Step" ticked when a client already runs (the wizard's own: the account wizard in
  // the same set has a box of that name too), Next; the steps then pass by
  // themselves to "SUCCESS!", where Finish ends it.
  bool finishSkypeDetection(bool clientAlreadyRuns, int ms = 60000) {
    const std::string wiz = "wizSkypeDetection";
    auto on = [&](const std::string& page) {
      return waitUntil([&](const json& l) { return activePage(l, wiz) == page; }, ms);
    };
    if (!on("wizPageWelcome") || !input(wizardButton(last_, wiz, "&Next >"), "click")) return false;
    if (!on("wizPageCloseSkypeFirst_")) return false;
    if (clientAlreadyRuns &&
        !input(control(control(last_, wiz), "chkSkipStep_closeskype").value("id", 0), "check",
               {{"value", 1}}))
      return false;
    if (!input(wizardButton(last_, wiz, "&Next >"), "click")) return false;
    if (!on("wizPageSUCCESS")) return false;
    return input(wizardButton(last_, wiz, "&Finish"), "click");
  }
  // Cancel on the wizard (the set's wizard that shows), once its button shows.
  bool cancelWizard(const std::string& wizard, int ms = 30000) {
    if (!waitUntil([&](const json& l) { return wizardButton(l, wizard, "Cancel") != 0; }, ms))
      return false;
    return input(wizardButton(last_, wizard, "Cancel"), "click");
  }

 private:
  // The thread's messages (the page's socket among them) until cond holds or ms of real time
  // passed, on either clock: a caller on the virtual clock waits for the program in real time
  // as well.
  static bool waitReal(const std::function<bool()>& cond, int ms) {
    return pumpMessagesUntil(cond, ms, 50);
  }

  int port_ = 0;
  std::string token_;
  json last_;
};

}  // namespace hubtest
