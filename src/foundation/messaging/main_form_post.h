#pragma once
// Posting a counted object to the program's main form, when there is one whose window exists.
// Any thread may call it; it never makes a window and never raises for a missing main form.
#include "foundation/messaging/posted_objects.h"
#include "plat/types.h"

// True when posted (the message carries one reference, wParam 3); false without a main form
// window. A failed post raises the OS error.
bool postObjectToMainForm(UINT message, const IPtr<IPostMessageUserData>& obj);
