#pragma once
// The Skype link's ports for the layers under it: the request machinery's Skype connection
// collections (TSkypeStreamConnections) and the comm manager's services that the request result
// manager reads (reached through the process-wide comm manager at each use, so they outlive no
// comm manager). The program's main makes them and hands them down (setSkypeLinkServices)
// on the GUI thread before it makes any form; they send nothing themselves.
#include <memory>

#include "transport/skype_link_services.h"

std::shared_ptr<ISkypeLinkServices> newSkypeLinkServices();
