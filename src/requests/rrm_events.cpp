/*
 * Hands the owner to TComponent; the event handlers start out empty.
 */
#include "requests/rrm_events.h"

TRRMEvents::TRRMEvents(TComponent* AOwner) : TComponent(AOwner) {}
