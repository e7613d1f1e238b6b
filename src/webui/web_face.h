#pragma once
// WebFace: the web face of a program: the page's server on 127.0.0.1, the bridge between the
// model and the page, and the web dialog service, made and started together. A program makes
// one on its GUI thread (the main thread) after the application object, calls start(), prints
// url() once (the only place the page's token is ever written) and keeps the face until its
// loop ends. While it lives, its dialog service is the installed one; destroyed, the one before
// comes back.
//
// Threads: the GUI thread only; no thread or loop of its own.
#include <memory>
#include <string>

#include "plat/thread_checker.h"
#include "webui/model_bridge.h"
#include "webui/web_dialog_service.h"
#include "webui/web_server.h"

namespace vcl {
class DialogService;
}

namespace webui {

class WebFace {
 public:
  WebFace();
  ~WebFace();
  WebFace(const WebFace&) = delete;
  WebFace& operator=(const WebFace&) = delete;

  // Listens and installs the dialog service (raises ESocketException when it cannot listen).
  void start();
  // The page's address with its token.
  std::string url() const { return server_.url(); }

  WebServer& server() { return server_; }
  ModelBridge& bridge() { return bridge_; }

 private:
  WebServer server_;
  ModelBridge bridge_;
  std::shared_ptr<WebDialogService> dialogs_;
  std::shared_ptr<vcl::DialogService> previous_;
  bool installed_ = false;
  // The thread the header gives this class; its operations check it.
  plat::ThreadChecker ownerThread_;
};

}  // namespace webui
