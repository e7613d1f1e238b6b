/*
 * Plays the user for dialogs from a prepared list: expect adds steps, and a shown dialog is
 * compared only with the step at next_, so order matters. A match uses the step up and gives its
 * answer; a mismatch leaves the step waiting, answers with the default and records a failure.
 * Shown dialogs and failures gather in shown_ and failures_ for the caller to read afterwards, and
 * verify adds the steps not reached. mutex_ guards these lists, and execute releases it before
 * running the caller's callbacks.
 */
#include "vcl/dialog_script.h"

#include <algorithm>

namespace vcl {
namespace {

bool valueKind(DialogKind k) {
  return k == DialogKind::Prompt || k == DialogKind::OpenFile || k == DialogKind::SaveFile ||
         k == DialogKind::SelectFolder;
}

}  // namespace

// ---- Expectation ----

template <class F>
DialogScript::Expectation& DialogScript::edit(Expectation& e, F&& f) {
  std::lock_guard lk(mutex_);
  // The step is found by index, not by pointer, so an Expectation stays usable while later expect
  // calls grow steps_.
  f(steps_[e.index_]);
  return e;
}

DialogScript::Expectation& DialogScript::Expectation::withText(std::string text) {
  return script_->edit(*this, [&](Step& s) { s.text = std::move(text); });
}

DialogScript::Expectation& DialogScript::Expectation::textContains(std::string part) {
  return script_->edit(*this, [&](Step& s) { s.textPart = std::move(part); });
}

DialogScript::Expectation& DialogScript::Expectation::kind(DialogKind kind) {
  return script_->edit(*this, [&](Step& s) { s.kind = kind; });
}

DialogScript::Expectation& DialogScript::Expectation::answer(int result) {
  return script_->edit(*this, [&](Step& s) {
    s.result = result;
    // Drops the text and files of an earlier answer call, so the last one wins and a cancel
    // carries no leftover value.
    s.value.reset();
    s.files.clear();
  });
}

DialogScript::Expectation& DialogScript::Expectation::answerText(std::string value) {
  return script_->edit(*this, [&](Step& s) {
    s.result = mrOk;
    s.value = std::move(value);
    s.files.clear();
  });
}

DialogScript::Expectation& DialogScript::Expectation::answerFile(std::string fileName) {
  return answerText(std::move(fileName));
}

DialogScript::Expectation& DialogScript::Expectation::answerFiles(
    std::vector<std::string> fileNames) {
  return script_->edit(*this, [&](Step& s) {
    s.result = mrOk;
    // Read before the list is moved into files on the next line. An empty list gives mrOk with an
    // empty value and no files.
    s.value = fileNames.empty() ? std::string() : fileNames.front();
    s.files = std::move(fileNames);
  });
}

DialogScript::Expectation& DialogScript::Expectation::answerFolder(std::string folder) {
  return answerText(std::move(folder));
}

DialogScript::Expectation& DialogScript::Expectation::cancel() { return answer(mrCancel); }

DialogScript::Expectation& DialogScript::Expectation::whileShown(
    std::function<void(const DialogRequest&)> fn) {
  return script_->edit(*this, [&](Step& s) { s.whileShown = std::move(fn); });
}

// ---- DialogScript ----

DialogScript::Expectation DialogScript::expect(std::string caption) {
  std::lock_guard lk(mutex_);
  Step s;
  s.caption = std::move(caption);
  // The step can be matched from here on with its caption alone; the conditions chained afterwards
  // are added one at a time.
  steps_.push_back(std::move(s));
  return Expectation(this, steps_.size() - 1);
}

bool DialogScript::matches(const Step& s, const DialogRequest& r) {
  if (r.caption != s.caption) return false;
  if (s.text && r.text != *s.text) return false;
  if (s.textPart && r.text.find(*s.textPart) == std::string::npos) return false;
  if (s.kind && r.kind != *s.kind) return false;
  return true;
}

std::string DialogScript::describeStep(const Step& s, size_t index) {
  std::string out = "#" + UIntToStr(index + 1) + " caption \"" + s.caption + "\"";
  if (s.text) out += ", text \"" + *s.text + "\"";
  if (s.textPart) out += ", text containing \"" + *s.textPart + "\"";
  if (s.kind) out += std::string(", kind ") + dialogKindName(*s.kind);
  return out;
}

DialogAnswer DialogScript::answerOf(const Step& s, const DialogRequest& r, std::string& unfit) {
  if (!s.result) return defaultAnswer(r);
  DialogAnswer a;
  a.result = *s.result;
  // The default button counts as offered even when the button list does not name it.
  bool offered = std::find(r.buttons.begin(), r.buttons.end(), a.result) != r.buttons.end() ||
                 a.result == r.defaultButton;
  if (!offered) {
    unfit = "the dialog has no button " + dialogResultName(a.result);
    return defaultAnswer(r);
  }
  if (s.value && !valueKind(r.kind)) {
    unfit = std::string("a ") + dialogKindName(r.kind) + " takes no text answer";
    return defaultAnswer(r);
  }
  // Even a list of one name needs an open dialog; two or more also need ofAllowMultiSelect.
  if (!s.files.empty() && (r.kind != DialogKind::OpenFile ||
                           (s.files.size() > 1 && !(r.file.options & ofAllowMultiSelect)))) {
    unfit = "the dialog does not take several files";
    return defaultAnswer(r);
  }
  if (a.result == mrOk && valueKind(r.kind)) {
    // OK without a scripted text hands back the request's own value, so answering mrOk to a prompt
    // that came with "abc" returns "abc".
    a.value = s.value ? *s.value : r.value;
    a.files = s.files;
  }
  return a;
}

DialogAnswer DialogScript::execute(const DialogRequest& request) {
  std::string failure;
  std::function<void(const DialogRequest&)> whileShown;
  std::function<void(const std::string&)> onFailure;
  DialogAnswer answer;
  {
    std::lock_guard lk(mutex_);
    ShownDialog shown;
    shown.request = request;
    if (next_ < steps_.size() && matches(steps_[next_], request)) {
      const Step& s = steps_[next_];
      std::string unfit;
      answer = answerOf(s, request, unfit);
      if (!unfit.empty())
        failure = "Unfit answer for expected dialog " + describeStep(s, next_) + ": " + unfit +
                  "; answered " + dialogResultName(answer.result) + " instead\n  " +
                  describeDialog(request);
      whileShown = s.whileShown;
      shown.expected = true;
      // An answer that did not fit still uses the step up. Moving on before the callbacks lets a
      // dialog opened inside whileShown meet the following step.
      ++next_;
    } else {
      answer = defaultAnswer(request);
      if (answer.result == mrOk) answer.value = request.value;
      std::string why = next_ < steps_.size()
                            ? "expected next: " + describeStep(steps_[next_], next_)
                            : std::string("no expectation left");
      failure = "Unexpected dialog (" + why + "), answered " + dialogResultName(answer.result) +
                ":\n  " + describeDialog(request);
    }
    shown.answer = answer;
    shown_.push_back(std::move(shown));
    if (!failure.empty()) {
      failures_.push_back(failure);
      onFailure = onFailure_;
    }
  }
  // Both callbacks are copies called without the lock, so they may query the script or open
  // another dialog. The failure handler goes first, and if it throws, whileShown does not run.
  if (onFailure) onFailure(failure);
  if (whileShown) whileShown(request);
  return answer;
}

std::vector<ShownDialog> DialogScript::shown() const {
  std::lock_guard lk(mutex_);
  return shown_;
}

std::vector<std::string> DialogScript::failures() const {
  std::lock_guard lk(mutex_);
  return failures_;
}

std::vector<std::string> DialogScript::unmet() const {
  std::lock_guard lk(mutex_);
  std::vector<std::string> out;
  for (size_t i = next_; i < steps_.size(); ++i)
    out.push_back("Expected dialog not shown: " + describeStep(steps_[i], i));
  return out;
}

std::vector<std::string> DialogScript::verify() const {
  std::vector<std::string> out = failures();
  for (auto& u : unmet()) out.push_back(std::move(u));
  return out;
}

size_t DialogScript::remaining() const {
  std::lock_guard lk(mutex_);
  // execute moves next_ only past an existing step, so this unsigned subtraction does not wrap.
  return steps_.size() - next_;
}

void DialogScript::setFailureHandler(std::function<void(const std::string&)> handler) {
  std::lock_guard lk(mutex_);
  onFailure_ = std::move(handler);
}

}  // namespace vcl
