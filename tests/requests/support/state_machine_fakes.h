/*
 * Plays the state machine opposite a request step under test. The step calls the overridden
 * virtuals; the ones that reset, run, time or end a step add a word to one shared events list, so
 * a test can check their order across handlers, and an optional hook then decides the answer.
 * Traffic the other way is posted: setRequestStepWindow stores the step's window, postBookmark
 * posts to it, and completions arrive at the machine's own window once messages are pumped. Step
 * results are built from the active step, so reset must run, or active be assigned, before the
 * first one.
 */
#pragma once
// Fakes of the state-machine request step's tests: a bookmark, a machine step and a machine that
// records what its run's request step hands it, answers with scripted step results (In Progress
// by default) and keeps the completions (1212) that reach its own window.
#include <functional>
#include <string>
#include <vector>

#include "foundation/messaging/posted_objects.h"
#include "plat/messages.h"
#include "plat/windows.h"
#include "requests/rqs2_state_machine.h"
#include "requests/state_machine_bookmark.h"
#include "requests/state_machine_for_request_step.h"
#include "requests/state_machine_step_result.h"

namespace smtest {

class TFakeBookmark : public TPostMessageUserData, public virtual IStateMachineBookmark {
 public:
  // The base gets the same fixed name for every bookmark, so tell two of them apart by request ID
  // and step name, not by getName.
  TFakeBookmark(std::string requestID, std::string machineName, std::string stepName,
                std::string description)
      : TPostMessageUserData("TStateMachineBookmark"),
        requestID_(std::move(requestID)),
        machineName_(std::move(machineName)),
        stepName_(std::move(stepName)),
        description_(std::move(description)) {}
  std::string getActiveRequestID() override { return requestID_; }
  void setActiveRequestID(const std::string& v) override { requestID_ = v; }
  std::string getStateMachineName() override { return machineName_; }
  void setStateMachineName(const std::string& v) override { machineName_ = v; }
  std::string getActiveStepName() override { return stepName_; }
  void setActiveStepName(const std::string& v) override { stepName_ = v; }
  std::string getActiveStepDescription() override { return description_; }
  void setActiveStepDescription(const std::string& v) override { description_ = v; }
  std::string toString() override { return "[bookmark " + machineName_ + "." + stepName_ + "]"; }

 private:
  std::string requestID_, machineName_, stepName_, description_;
};

// The getters read plain fields at each call, so a test can change onTimer or timeoutSeconds on a
// live step and the next query sees it.
struct TFakeMachineStep : TStateMachineStepForRequestStep {
  TFakeMachineStep(std::string n, std::string d) : name(std::move(n)), description(std::move(d)) {}
  std::string getStepName() override { return name; }
  std::string getDescription() override { return description; }
  std::string getAuxDebugInfo() override { return aux; }
  bool hasOnTimer() override { return onTimer; }
  int32_t getTimeoutSeconds() override { return timeoutSeconds; }

  std::string name;
  std::string description;
  std::string aux = "(none)";
  bool onTimer = false;
  int32_t timeoutSeconds = 0;
};

class TFakeStateMachine : public TStateMachineForRequestStep {
 public:
  using Outcome = std::function<IPtr<IStateMachineStepResult>()>;

  // The window procedure captures this, which ties the window to this one object: it may not be
  // copied and must destroy the window when it goes.
  TFakeStateMachine() {
    window = AllocateHWnd([this](TMessage& m) {
      m.Result = 1;
      IPtr<IPostMessageUserData> payload;
      parsePostedMessageData(m, WM_STATE_MACHINE_COMPLETED, payload);
      // The entry is added even if payload is still null, so the size of completions counts the
      // messages received, not the objects.
      completions.push_back(payload);
    });
  }
  // Ends the calls into the captured this; a completion delivered after the object is gone would
  // write to freed memory.
  ~TFakeStateMachine() override { DeallocateHWnd(window); }
  // A copy would destroy the same window a second time, and its active and resetTo would point at
  // the steps inside the source object.
  TFakeStateMachine(const TFakeStateMachine&) = delete;
  TFakeStateMachine& operator=(const TFakeStateMachine&) = delete;

  // A step result of the active step.
  IPtr<IStateMachineStepResult> result(TStateMachineStepStatus status,
                                       const IPtr<IPostMessageUserData>& extra = nullptr) {
    // Needs an active step, since active is read without a check. The description is "about " plus
    // the step name, such as "about stepConnect", and not the step's own "connect to the robot",
    // so a test can tell which of the two texts it received.
    return IPtr<IStateMachineStepResult>(
        new TStateMachineStepResult(name, status, active->name, "about " + active->name, extra));
  }
  // Takes no status: this constructor gets the error object in its place. It needs an active step
  // just as result does.
  IPtr<IStateMachineStepResult> failed(const IPtr<IErrorObject>& errorObject) {
    return IPtr<IStateMachineStepResult>(
        new TStateMachineStepResult(name, active->name, "about " + active->name, errorObject));
  }
  // A bookmark of the machine as it is now, posted to its run's request step.
  IPtr<TFakeBookmark> bookmark() {
    // Copies the names as they are now, so a bookmark kept across a step change still names the
    // old step. Unlike result, it copes with no active step and then leaves the step name and
    // description empty.
    return IPtr<TFakeBookmark>(new TFakeBookmark(requestID, name, active ? active->name : "",
                                                 active ? active->description : ""));
  }
  // Accepts any posted object, not just a bookmark, so a test can also send a payload of the wrong
  // kind. It only queues the object; the request step sees it when messages are next pumped, and
  // setRequestStepWindow must have been called before.
  void postBookmark(const IPtr<IPostMessageUserData>& object) {
    PostMessageWithUserDataIntf(requestStepWindow, WM_STATE_MACHINE_STEP_EXECUTION,
                                POSTED_WPARAM_INTERFACE, object);
  }
  void triggerStepExecution() { postBookmark(bookmark()); }

  // --- TStateMachineForRequestStep ---
  std::string getStateMachineName() override { return name; }
  std::string getAuxDebugInfo() override { return aux; }
  TStateMachineStepForRequestStep* getActiveStep() override { return active; }
  HWND getStateMachineWindow() override { return window; }
  void setRequestStepWindow(HWND h) override { requestStepWindow = h; }
  void warningLog(const std::string& text) override { warnings.push_back(text); }
  IPtr<IStateMachineBookmark> newStateMachineBookmark() override { return bookmark(); }
  void reset() override {
    events.push_back("reset");
    // Set resetTo to &second, or to nullptr, before the run to start it elsewhere or with no step
    // at all.
    active = resetTo;
  }
  IPtr<IStateMachineStepResult> smExecute() override {
    // The active step's name is part of the entry, for example "execute stepConnect", so a step
    // must be active even when onExecute is set.
    events.push_back("execute " + active->name);
    // Without a hook the run stays open. What a hook returns is passed on untouched, null
    // included.
    return onExecute ? onExecute() : result(STEP_STATUS_IN_PROGRESS);
  }
  IPtr<IStateMachineStepResult> smProcessResults(const IPtr<IPostMessageUserData>& r) override {
    events.push_back("results " + (r ? r->getName() : std::string("(nil)")));
    return onResults ? onResults(r) : result(STEP_STATUS_IN_PROGRESS);
  }
  void processFailure(const IPtr<IErrorObject>& errorObject) override {
    events.push_back("failure");
    // Keeps the object itself, so a test can compare it with the one it sent.
    failures.push_back(errorObject);
  }
  IPtr<IStateMachineStepResult> OnTimer() override {
    events.push_back("timer");
    return onTimer ? onTimer() : result(STEP_STATUS_IN_PROGRESS);
  }
  IPtr<IStateMachineStepResult> TimeOut() override {
    events.push_back("timeout");
    return onTimeOut ? onTimeOut() : result(STEP_STATUS_IN_PROGRESS);
  }
  void finalize(bool bFailureNotification) override {
    events.push_back(bFailureNotification ? "finalize 1" : "finalize 0");
  }
  void OnBgException(const Exception& E, bool& bRaise) override {
    events.push_back("bg " + E.ClassName());
    // The text is copied because E is a reference that need not outlive this call. bRaise keeps
    // the caller's value unless the hook changes it.
    bgMessages.push_back(E.Message);
    if (onBgException) onBgException(E, bRaise);
  }
  // Records whether the completion was already in the queue at the moment of the notification,
  // which pins down the order of the two. PM_NOREMOVE leaves the message there, so the window
  // still receives it and completions still fills up.
  void notifyThreadSafeRequestStep(const IPtr<IPostMessageUserData>&) override {
    MSG m;
    events.push_back(
        PeekMessage(&m, window, WM_STATE_MACHINE_COMPLETED, WM_STATE_MACHINE_COMPLETED, PM_NOREMOVE)
            ? "notify (completion queued)"
            : "notify");
  }

  std::string name = "smDemo";
  std::string aux = "machine aux";
  // Nothing in this class fills it in: a test copies it from the request step, or the bookmarks
  // carry an empty ID.
  std::string requestID;  // of the run's request step
  TFakeMachineStep first{"stepConnect", "connect to the robot"};
  TFakeMachineStep second{"stepSetUp", "set the robot up"};
  TFakeMachineStep* active = nullptr;
  TFakeMachineStep* resetTo = &first;  // the step that reset makes active
  HWND window = 0;
  HWND requestStepWindow = 0;

  // An empty hook means In Progress, so a test sets just the ones whose answer matters to it.
  Outcome onExecute, onTimer, onTimeOut;
  std::function<IPtr<IStateMachineStepResult>(const IPtr<IPostMessageUserData>&)> onResults;
  std::function<void(const Exception&, bool&)> onBgException;

  std::vector<std::string> events;
  std::vector<std::string> warnings;
  std::vector<std::string> bgMessages;
  std::vector<IPtr<IErrorObject>> failures;
  std::vector<IPtr<IPostMessageUserData>> completions;  // adopted from 1212, in order
};

}  // namespace smtest
