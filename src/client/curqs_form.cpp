#include "client/curqs_form.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "vcl/application.h"

TfrmCURQS::TfrmCURQS(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmCURQS");
  MutexRepositoryComponent1 = new TMutexRepositoryComponent(this);
  MutexRepositoryComponent1->SetName("MutexRepositoryComponent1");
  OnCreate = EventOf(this, &TfrmCURQS::FormCreate);
}

TfrmCURQS::~TfrmCURQS() {
  if (getGlobalCURQSForm() == this) setGlobalCURQSForm(nullptr);
}

void TfrmCURQS::FormCreate(TObject*) {
  if (getGlobalCURQSForm())
    throw Exception("(TfrmCURQS.FormCreate) The global CURQS form has already been assigned.");
  setGlobalCURQSForm(this);
}

void TfrmCURQS::cleanUpProceduralCallSimulator(const std::string& componentName,
                                               const TExtendedResourceID& extendedResourceID) {
  if (Application->Terminated()) return;
  if (Trim(componentName).empty())
    throw Exception("(TfrmCURQS.cleanUpProceduralCallSimulator) The component name is blank.");
  if (isExtendedResourceIDEmpty(extendedResourceID))
    throw Exception(
        "(TfrmCURQS.cleanUpProceduralCallSimulator) The extended resource iD is empty.");
  if (!MutexRepositoryComponent1) return;
  if (IPtr<IMutexRepositoryForMainThread> repository =
          MutexRepositoryComponent1->intfMutexRepositoryForMainThread())
    repository->deleteMyMutex(extendedResourceID.resourceID);
}
