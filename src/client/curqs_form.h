#pragma once
// TfrmCURQS: the client's form of commonly used request steps, as far as the cross-thread calls
// need it: it becomes the global CURQS form when it is created and carries the program's one
// mutex repository component (MutexRepositoryComponent1), which the thread-safe request-step
// components use. GUI thread only.
#include <string>

#include "crossthread/curqs_form_interface.h"
#include "crossthread/mutex_repository_component.h"
#include "foundation/records/identity_records.h"
#include "vcl/forms.h"

class TfrmCURQS : public TForm, public virtual ICURQSForm {
 public:
  RTL_CLASS_NAME(TfrmCURQS, TForm)
  explicit TfrmCURQS(TComponent* AOwner);
  ~TfrmCURQS() override;

  TMutexRepositoryComponent* MutexRepositoryComponent1 = nullptr;

  // Nothing while the application is terminating; a blank name or an empty extended resource ID
  // raises; otherwise the repository forgets the mutex of that resource ID.
  void cleanUpProceduralCallSimulator(const std::string& componentName,
                                      const TExtendedResourceID& extendedResourceID) override;

 protected:
  // A global CURQS form that is already set raises.
  void FormCreate(TObject* Sender);
};
