/*
 * Adds change-state notices to the socket by comparing State() with the last value seen. Each
 * overridden call or event goes through noteStateChange, which raises OnChangeState only on a real
 * difference. Operations compare after the base call, which makes the change; events compare
 * before it, so the notice precedes the event's own handler.
 */
#include "transport/socket_component.h"

#include "foundation/messaging/posted_objects.h"

// Starting from the current state means that creation itself raises no notice.
TWSocketComponent::TWSocketComponent() : uniqueID_(createGUID()), lastState_(State()) {}

void TWSocketComponent::noteStateChange() {
  const TSocketState now = State();
  if (now == lastState_) return;
  const TSocketState old = lastState_;
  // Stored before the handler runs: if the handler calls Close, the nested check compares with the
  // new state and does not announce the same change again.
  lastState_ = now;
  TriggerChangeState(old, now);
}

void TWSocketComponent::TriggerChangeState(TSocketState oldState, TSocketState newState) {
  if (OnChangeState) OnChangeState(this, oldState, newState);
}

void TWSocketComponent::Connect() {
  TWSocketClient::Connect();
  noteStateChange();
}

void TWSocketComponent::Listen() {
  TWSocketClient::Listen();
  noteStateChange();
}

void TWSocketComponent::Close() {
  TWSocketClient::Close();
  // If the base call already raised an event that noted the change, the states are equal by now
  // and this does nothing.
  noteStateChange();
}

void TWSocketComponent::Abort() {
  TWSocketClient::Abort();
  noteStateChange();
}

void TWSocketComponent::TriggerSessionConnected(WORD error) {
  noteStateChange();
  TWSocketClient::TriggerSessionConnected(error);
}

void TWSocketComponent::TriggerSessionClosed(WORD error) {
  noteStateChange();
  TWSocketClient::TriggerSessionClosed(error);
}

void TWSocketComponent::TriggerDataAvailable(WORD error) {
  noteStateChange();
  TWSocketClient::TriggerDataAvailable(error);
}

void TWSocketComponent::TriggerDataSent(WORD error) {
  noteStateChange();
  TWSocketClient::TriggerDataSent(error);
}

void TWSocketComponent::TriggerDnsLookupDone(WORD error) {
  noteStateChange();
  TWSocketClient::TriggerDnsLookupDone(error);
}

void TWSocketComponent::TriggerError() {
  noteStateChange();
  TWSocketClient::TriggerError();
}

void TWSocketComponent::TriggerAborted() {
  noteStateChange();
  TWSocketClient::TriggerAborted();
}

void TWSocketComponent::TriggerSessionAvailable(WORD error) {
  noteStateChange();
  TWSocketClient::TriggerSessionAvailable(error);
}
