#pragma once
// WebDialogService: the dialog service of the web face. Every message box, prompt and file
// dialog is shown modally in the page (over the forms) and ends when the person presses one of
// its buttons: the call returns that button's answer. On the GUI thread the call runs a nested
// loop (as ShowModal does) until the answer comes, so the sockets and the other forms keep
// running; a terminated application ends it with the default answer. Another thread's call hands
// the dialog to the GUI thread and waits for the answer there.
//
// Threads: execute() on any thread (the service interface's rule); attach and detach on the GUI
// thread. Detached (the face gone), every call gets the default answer at once.
#include <memory>
#include <mutex>

#include "plat/thread_checker.h"
#include "vcl/dialogs.h"

namespace webui {

class ModelBridge;

class WebDialogService : public vcl::DialogService {
 public:
  explicit WebDialogService(ModelBridge& bridge);
  ~WebDialogService() override;
  vcl::DialogAnswer execute(const vcl::DialogRequest& request) override;
  // The bridge is going: open dialogs end with their default answer.
  void detach();

 private:
  struct Worker;
  vcl::DialogAnswer onGuiThread(const vcl::DialogRequest& request);

  std::mutex mutex_;
  ModelBridge* bridge_;
  DWORD guiThread_;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

}  // namespace webui
