/*
 * Shows a live snapshot of the form's state machines in a log tab. The constructor only builds the
 * controls and binds the start-up message; WMInitialize then collects the machines into machines_
 * and turns the timer on. Each tick clears the tab and has doOneStateMachine write one block per
 * machine. Notification keeps machines_ free of destroyed machines, which the ticks rely on
 * because the list holds plain pointers.
 */
#include "requests/frame_state_machine_status.h"

#include <algorithm>

#include "foundation/system/controls_windows.h"
#include "requests/vsi_state_machine.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/dialogs.h"

TframeStateMachineStatus::TframeStateMachineStatus(TComponent* AOwner) : TFrame(AOwner) {
  pagMain = new TPageControl(this);
  pagMain->SetName("pagMain");
  pagMain->SetParent(this);
  pagMain->SetAlign(alClient);
  tabComponents = new TTabSheet(this);
  tabComponents->SetName("tabComponents");
  tabComponents->SetPageControl(pagMain);
  tabComponents->SetCaption("Components");
  tabDisplay = new TTabSheet(this);
  tabDisplay->SetName("tabDisplay");
  tabDisplay->SetPageControl(pagMain);
  tabDisplay->SetCaption("Display");

  frameMessageNormDiagError1 = new TframeMessageNormDiagError(this);
  frameMessageNormDiagError1->SetName("frameMessageNormDiagError1");
  frameMessageNormDiagError1->SetParent(tabDisplay);
  frameMessageNormDiagError1->SetAlign(alClient);
  JvExtendedTextAttributes1 = new TJvExtendedTextAttributes(this);
  JvExtendedTextAttributes1->SetName("JvExtendedTextAttributes1");

  timUpdateOnceASecond = new TTimer(this);
  timUpdateOnceASecond->SetName("timUpdateOnceASecond");
  // Off until WMInitialize has filled machines_; a form without machines never turns it on.
  timUpdateOnceASecond->SetEnabled(false);
  timUpdateOnceASecond->SetInterval(STATE_MACHINE_STATUS_INTERVAL_MS);
  timUpdateOnceASecond->OnTimer =
      EventOf(this, &TframeStateMachineStatus::timUpdateOnceASecondTimer);

  SetMessageHandler(WM_FRAMESTARTUP, &TframeStateMachineStatus::WMInitialize);
}

void TframeStateMachineStatus::WMInitialize(TMessage&) {
  // The flag is set at the very end, so a start-up that raised, for example for want of a parent
  // form, can be tried again, while a repeat after success does nothing.
  if (initialized_) return;
  frameMessageNormDiagError1->setExtText_all(JvExtendedTextAttributes1);
  frameMessageNormDiagError1->showMessagesTab();
  TCustomForm* form = GetParentForm(this);
  if (!form)
    throw Exception("(TframeStateMachineStatus.WMInitialize) Unable to find our parent form.");
  // An earlier attempt that raised halfway may have left entries here, which would otherwise be
  // listed twice.
  machines_.clear();
  for (TObject* found : findAllChildControls(form, classOf<TVSI_StateMachine>())) {
    auto* machine = dynamic_cast<TVSI_StateMachine*>(found);
    // Asks the machine to announce its destruction to this frame; Notification then drops the
    // pointer before a later tick could use it.
    machine->FreeNotification(this);
    machines_.push_back(machine);
  }
  if (!machines_.empty())
    timUpdateOnceASecond->SetEnabled(true);
  else
    vcl::applicationMessageBox(
        "No state machines found to monitor for the state machine status frame named: " + Name(),
        "State Machine Status Frame Warning", MB_OK | MB_ICONWARNING);
  frameMessageNormDiagError1->clearAllLogs();
  initialized_ = true;
}

void TframeStateMachineStatus::timUpdateOnceASecondTimer(TObject*) {
  // Clearing first keeps one snapshot in the tab instead of a log that grows every second.
  frameMessageNormDiagError1->clearMessages();
  TStrings* log = frameMessageNormDiagError1->memoMessages->Lines();
  for (TVSI_StateMachine* machine : machines_) doOneStateMachine(machine, log);
}

void TframeStateMachineStatus::doOneStateMachine(TVSI_StateMachine* machine, TStrings* log) {
  if (!machine)
    throw Exception(
        "(TframeStateMachineStatus.timUpdateOnceASecondTimer::doOneStateMachine) The state machine "
        "is unassigned");
  if (!log)
    throw Exception(
        "(TframeStateMachineStatus.timUpdateOnceASecondTimer::doOneStateMachine) The log control "
        "is unassigned");
  // Read once, so the Active line and the branch below agree with each other.
  const bool busy = machine->isBusy();
  log->Add("----------------------------------------------------");
  log->Add(">>>>>>>>>>>>>>>>>>>>>> " + machine->Name() + " <<<<<<<<<<<<<<<<<<<<<<<");
  log->Add(std::string("Active: ") + (busy ? "true" : "false"));
  log->Add("Time-out seconds: " + IntToStr(machine->vsi_TimeOutSeconds));
  TVSI_StateMachineStep* step = machine->activeStep();
  // Idle is tested before the step, so an idle machine shows (none) even if activeStep() still
  // returns one. A busy machine without a step gets the warning line instead.
  if (!busy) {
    log->Add("Active Step (AS)     : (none)");
    log->Add("AS> Description      : (none)");
    log->Add("AS> Time-out seconds : 0");
  } else if (step) {
    log->Add("Active Step (AS)     : " + step->Name());
    log->Add("AS> Description      : " + step->about());
    log->Add("AS> Time-out seconds : " + IntToStr(step->timeoutSeconds));
  } else {
    log->Add(
        "*** WARNING ***> State machine status is \"active\" yet the active step is UNASSIGNED.");
  }
}

// Only the ticks end here; machines_ and initialized_ stay, so a later start-up message does not
// restart the timer.
void TframeStateMachineStatus::notifyShutdown() { timUpdateOnceASecond->SetEnabled(false); }

void TframeStateMachineStatus::Notification(TComponent* AComponent, TOperation Operation) {
  TFrame::Notification(AComponent, Operation);
  // Matches by address alone, so nothing is asked of a component already being destroyed, and one
  // that is not in the list changes nothing.
  if (Operation == opRemove)
    machines_.erase(std::remove(machines_.begin(), machines_.end(), AComponent), machines_.end());
}
