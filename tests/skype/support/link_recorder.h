#pragma once
// LinkRecorder: a window of the test thread that plays the comm manager's side of the Skype link.
// It keeps, with the virtual-clock time each arrived, the texts (1185) and attach messages that a
// receive thread passes on to it, the send results (1181) of the subscriber list it is subscribed
// to, and the component log lines while it is the component-log window. The test thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/messaging/subscriber_forms.h"
#include "plat/ticks.h"
#include "plat/types.h"

namespace skypetest {

struct PassedOn {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;  // the attach status (attach messages)
  std::string text;   // the text (1185)
  plat::Ticks at = 0;
};

struct SendResult {
  std::string text;
  bool succeeded = false;
  std::string postedBy;
  plat::Ticks at = 0;
};

struct LogLine {
  std::string componentName;
  uint8_t kind = 0;
  std::string message;
};

class LinkRecorder {
 public:
  // attachMessage: the number the attach messages come under (0: none expected).
  explicit LinkRecorder(UINT attachMessage = 0);
  ~LinkRecorder();
  LinkRecorder(const LinkRecorder&) = delete;
  LinkRecorder& operator=(const LinkRecorder&) = delete;

  HWND window() const { return window_; }
  // A subscriber list ("TSkypeCommManager") with this window subscribed to the results.
  TSubscriberForms& subscribers() { return subscribers_; }
  // Destroys the window early (what a receive thread posts to it then is lost).
  void destroyWindow();

  std::vector<PassedOn> texts;
  std::vector<PassedOn> attaches;
  std::vector<PassedOn> passedOn;  // texts and attach messages together, in arrival order
  std::vector<SendResult> results;
  std::vector<LogLine> logLines;  // every kind; component-log window while the recorder lives

  std::vector<std::string> resultTexts() const;

 private:
  LRESULT proc(UINT message, WPARAM wParam, LPARAM lParam);

  const UINT attachMessage_;
  HWND window_ = 0;
  TSubscriberForms subscribers_{"TSkypeCommManager"};
};

}  // namespace skypetest
