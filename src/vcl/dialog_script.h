#pragma once
// The test dialog service: a script of expected dialogs, matched in the order they come.
//
//   auto script = std::make_shared<vcl::DialogScript>();
//   vcl::setDialogService(script);
//   script->expect("Rovio Is Not Connected").answer(mrOk);
//   script->expect("Prompt For Input").kind(vcl::DialogKind::Prompt).answerText("bob");
//   ... run the code ...
//   EXPECT_TRUE(script->verify().empty());
//
// Each dialog is matched against the next expectation only: by caption (exact), and, when
// given, by text (exact or a part) and kind. A match consumes the expectation and gives its
// answer (the dialog's default answer when none was scripted). A dialog that does not match,
// or comes when none is left, is an unexpected dialog: it is recorded as a failure with the
// request in full, answered with defaultAnswer(), and the next expectation stays in place.
// An answer the dialog cannot give (IDYES to an MB_OK box, a text for a message box) is a
// failure too, and the default answer is given instead.
//
// Every dialog shown is kept, matched or not (shown()). Thread-safe: any thread may show a
// dialog, and it is matched like any other. Write the expectations before the dialogs they
// answer can come. The gtest face is tests/vcl/support/scoped_dialog_script.h.
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vcl/dialogs.h"

namespace vcl {

struct ShownDialog {
  DialogRequest request;
  DialogAnswer answer;
  bool expected = false;  // it matched an expectation
};

class DialogScript : public DialogService {
 public:
  // A handle on one expectation, to complete it; each call takes the script's lock.
  class Expectation {
   public:
    Expectation& withText(std::string text);      // the text must equal this
    Expectation& textContains(std::string part);  // the text must contain this
    Expectation& kind(DialogKind kind);
    // A modal result or a message box ID. mrOk on a prompt, file or folder dialog keeps the
    // value the dialog was shown with.
    Expectation& answer(int result);
    Expectation& answerText(std::string value);     // a prompt: OK with this text
    Expectation& answerFile(std::string fileName);  // an open or save dialog: OK with this file
    Expectation& answerFiles(std::vector<std::string> fileNames);  // multi-select open dialog
    Expectation& answerFolder(std::string folder);  // a folder dialog: OK with this folder
    Expectation& cancel();                          // mrCancel
    // Runs on the dialog's thread while the dialog is shown, before it answers; outside the
    // script's lock, so it may show dialogs itself.
    Expectation& whileShown(std::function<void(const DialogRequest&)> fn);

   private:
    friend class DialogScript;
    Expectation(DialogScript* script, size_t index) : script_(script), index_(index) {}
    DialogScript* script_;
    size_t index_;
  };

  DialogScript() = default;
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  Expectation expect(std::string caption);

  DialogAnswer execute(const DialogRequest& request) override;

  // Every dialog shown so far, in order.
  std::vector<ShownDialog> shown() const;
  // Unexpected dialogs and unfit answers so far.
  std::vector<std::string> failures() const;
  // Expectations that no dialog has met yet.
  std::vector<std::string> unmet() const;
  // failures() then unmet(): empty when the script ran as written.
  std::vector<std::string> verify() const;
  bool ok() const { return verify().empty(); }
  size_t remaining() const;

  // Called with each failure as it happens (on the dialog's thread, outside the lock).
  void setFailureHandler(std::function<void(const std::string&)> handler);

 private:
  struct Step {
    std::string caption;
    std::optional<std::string> text;
    std::optional<std::string> textPart;
    std::optional<DialogKind> kind;
    std::optional<int> result;
    std::optional<std::string> value;
    std::vector<std::string> files;
    std::function<void(const DialogRequest&)> whileShown;
  };
  template <class F>
  Expectation& edit(Expectation& e, F&& f);
  static bool matches(const Step& s, const DialogRequest& r);
  static std::string describeStep(const Step& s, size_t index);
  // The step's answer for r, or an explanation why r cannot give it.
  static DialogAnswer answerOf(const Step& s, const DialogRequest& r, std::string& unfit);

  mutable std::mutex mutex_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  std::vector<ShownDialog> shown_;
  std::vector<std::string> failures_;
  std::function<void(const std::string&)> onFailure_;
};

}  // namespace vcl
