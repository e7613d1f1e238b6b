#pragma once
// globalExtraTemplateVariables: the process-wide list of extra template variables (name/value
// pairs) that help documents, wizards and the main form substitute into their texts, and the way
// a subsystem puts its own variables in front of it. Any thread; one lock guards the list, and
// callers get copies, never a reference into it.
#include "foundation/records/name_value_pairs.h"

// A copy of the list, in order.
TDynamicNameValuePairArray globalExtraTemplateVariables();
void setGlobalExtraTemplateVariables(const TDynamicNameValuePairArray& pairs);
// The pairs, in their order, in front of the list (mergeNameValuePairArrays); an entry of the
// list whose name (without regard to case) one of them carries goes, so putting the same names
// again replaces their values and the list does not grow.
void putInFrontOfGlobalExtraTemplateVariables(const TDynamicNameValuePairArray& pairs);
