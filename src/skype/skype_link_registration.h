#pragma once
// What the Skype link hands to the layers under it at start-up: the maker of the request
// machinery's Skype connection collections (TSkypeStreamConnections) and the comm manager view
// the request result manager reads (reached through the process-wide comm manager at each use).
// The program calls registerSkypeLinkServices on the GUI thread right after it made the comm
// manager and before it makes any request result manager; unregisterSkypeLinkServices clears
// both hooks before the comm manager goes. Neither sends anything.

void registerSkypeLinkServices();
void unregisterSkypeLinkServices();
