#pragma once
// ICURQSForm: what the client's form of commonly used request steps offers the cross-thread
// machinery, and the process-wide reference to that form (the global CURQS form), which the
// client's main hands down once it made the form; the form lets go of it at its shut-down. The
// procedural-call simulator requires the form before every start.
// GUI thread only; the reference is a plain (not counted) pointer that never owns the form.
#include <string>

#include "foundation/records/identity_records.h"
#include "rtl/interfaces.h"

class TComponent;

class ICURQSForm : public virtual IInterface {
 public:
  RTL_INTERFACE(ICURQSForm, "{E0056BD6-EF21-4920-99A1-2690C9C4E057}")
  // Forgets the mutex that the simulator of that name and resource ID used.
  virtual void cleanUpProceduralCallSimulator(const std::string& componentName,
                                              const TExtendedResourceID& extendedResourceID) = 0;
};

// nullptr clears it.
void setGlobalCURQSForm(TComponent* form);
// nullptr when none is set.
TComponent* getGlobalCURQSForm();
// Lets go of the reference when it is form; any other is left as it is.
void forgetGlobalCURQSForm(const TComponent* form);
