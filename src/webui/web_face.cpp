/*
 * Builds server, bridge and dialog service, each on the one before.
 */
#include "webui/web_face.h"

#include "webui/page.h"

namespace webui {

WebFace::WebFace()
    : server_(std::string(pageHtml())),
      bridge_(server_),
      dialogs_(std::make_shared<WebDialogService>(bridge_)) {}

WebFace::~WebFace() {
  dialogs_->detach();
  if (installed_) vcl::setDialogService(previous_);
}

void WebFace::start() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  server_.start();
  // Comes after listening, so a throw there leaves the earlier service installed.
  previous_ = vcl::setDialogService(dialogs_);
  installed_ = true;
}

}  // namespace webui
