/*
 * Shows a dialog through the bridge and pumps messages on the GUI thread until it is answered;
 * calls from other threads are queued there and block.
 */
#include "webui/web_dialog_service.h"

#include "plat/messages.h"
#include "plat/sync.h"
#include "vcl/application.h"
#include "webui/model_bridge.h"

namespace webui {

WebDialogService::WebDialogService(ModelBridge& bridge)
    : bridge_(&bridge), guiThread_(GetCurrentThreadId()) {}

WebDialogService::~WebDialogService() = default;

void WebDialogService::detach() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  std::lock_guard<std::mutex> lock(mutex_);
  bridge_ = nullptr;
}

vcl::DialogAnswer WebDialogService::onGuiThread(const vcl::DialogRequest& request) {
  if (!bridge_) return vcl::defaultAnswer(request);
  const int id = bridge_->openDialog(request);
  // A handled message may run detach(), so bridge_ is tested before each use, here and after the
  // loop.
  while (bridge_ && !bridge_->answered(id) && !Application->Terminated())
    Application->HandleMessage();
  if (!bridge_) return vcl::defaultAnswer(request);
  return bridge_->closeDialog(id);
}

vcl::DialogAnswer WebDialogService::execute(const vcl::DialogRequest& request) {
  if (GetCurrentThreadId() == guiThread_) return onGuiThread(request);
  // Another thread: the GUI thread shows it; this one waits for the answer.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!bridge_) return vcl::defaultAnswer(request);
  }
  auto done = std::make_shared<TEvent>();
  // Shared with the queued call. It starts as the default answer and is overwritten before the
  // event is set, so the waiting thread reads a finished value.
  auto answer = std::make_shared<vcl::DialogAnswer>(vcl::defaultAnswer(request));
  plat::QueueOnMainThread([this, request, done, answer] {
    *answer = onGuiThread(request);
    done->SetEvent();
  });
  done->WaitFor(INFINITE);
  return *answer;
}

}  // namespace webui
