#include "foundation/messaging/main_form_post.h"

#include "vcl/application.h"
#include "vcl/forms.h"

bool postObjectToMainForm(UINT message, const IPtr<IPostMessageUserData>& obj) {
  TApplication* app = vcl::applicationInstance();
  TCustomForm* mainForm = app ? app->MainForm() : nullptr;
  // Only a window that exists: making one here could put it on a worker thread.
  if (!mainForm || !mainForm->HandleAllocated()) return false;
  PostMessageWithUserDataIntf(mainForm->Handle(), message, POSTED_WPARAM_INTERFACE, obj);
  return true;
}
