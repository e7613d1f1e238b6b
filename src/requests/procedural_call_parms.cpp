/*
 * Implements the parameter record as a thin layer over three quartets, for Variants, plain objects
 * and interfaces, each split into inputs, outputs, work values and one return value. Named
 * Variants are written through setVariant or appendToVariant, which renew the secret marks after
 * the write; objects and interfaces go straight to their named collections. Pointers and data
 * buffers are wrapped in holders, stored as Variants and unwrapped by the matching getters. The
 * component name and execution type, which validate checks, survive clearAll, so one record can
 * serve several calls.
 */
#include "requests/procedural_call_parms.h"

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Testing the type first means a number, a text or an unassigned Variant gives nil instead of
// being asked for an interface. An integer 5, for example, has neither of the two types, so
// pointerOf and dataBufferOf end up raising for it.
IPtr<IInterface> interfaceOf(const Variant& value) {
  const TVarType type = VarType(value);
  if (type != varUnknown && type != varDispatch) return nullptr;
  return value.AsInterface();
}

// Unwraps a pointer stored by pointerVariant. The text in `where` is the whole exception message,
// so each getter passes its own label. The local holder reference is gone on return and the caller
// is left with a bare pointer, so whoever supplied it must keep its target alive.
void* pointerOf(const Variant& value, const char* where) {
  IPtr<IPointerHolder> holder;
  if (!Supports<IPointerHolder>(interfaceOf(value), holder)) throw Exception(where);
  return holder->getPointer();
}

// Unlike pointerOf, this hands out the holder itself as a counted reference, so the holder stays
// alive for the caller even if the record is cleared or the value replaced in the meantime.
void dataBufferOf(const Variant& value, const char* where, IPtr<IDataBufferHolder>& buffer) {
  if (!Supports<IDataBufferHolder>(interfaceOf(value), buffer)) throw Exception(where);
}

// The new holder goes into an IPtr at once, so its lifetime follows the reference count from the
// start and ends when the last Variant or IPtr that refers to it is gone.
Variant pointerVariant(void* pointer) {
  return Variant(IPtr<IPointerHolder>(new TPointerHolder(pointer)));
}

// The length is passed on unchecked, so the caller must give one that matches the buffer.
Variant dataBufferVariant(void* buffer, int32_t length) {
  return Variant(IPtr<IDataBufferHolder>(new TDataBufferHolder(buffer, length)));
}

// The parameters whose values are secrets: their pairs are marked, so that a dump or a report of
// the record shows SECRET_VALUE_MASK in their place, whoever set them and however.
void markSecrets(TDynamicNameVariantPairArray& pairs) {
  // Sweeps the whole array rather than one entry, so the caller need not know where a pair was
  // stored. The mark is only ever set here, which makes repeated sweeps harmless. The comparison
  // is exact and case-sensitive, so it relies on the stored name having the constant's upper-case
  // form.
  for (TNameVariantPair& pair : pairs)
    if (pair.name == PARM_DATABASE_AUTH_KEY) pair.secret = true;
}

void setVariant(TDynamicNameVariantPairArray& pairs, const std::string& name,
                const Variant& value) {
  // The value is stored first because a new name has no pair to mark until then.
  setCallVariant(pairs, name, value);
  markSecrets(pairs);
}

void appendToVariant(TDynamicNameVariantPairArray& pairs, const std::string& name,
                     const std::string& text, Variant& value) {
  // An append writes to the same pairs as a set, so the marks are renewed here as well.
  appendToCallVariant(pairs, name, text, value);
  markSecrets(pairs);
}

}  // namespace

TSimulateAProceduralCallParms::TSimulateAProceduralCallParms(
    const TExtendedResourceID& extendedResourceID,
    const IPtr<IManageRequestSteps>& requestStepManager)
    : TPostMessageUserData("TSimulateAProceduralCallParms"),
      extendedResourceID_(extendedResourceID),
      requestStepManager_(requestStepManager) {
  // The resource ID has no setter, so this one check guarantees that every finished record carries
  // a non-empty ID. The manager is not checked here, although setIntfManageRequestSteps refuses
  // nil.
  if (isExtendedResourceIDEmpty(extendedResourceID))
    throw Exception("(TSimulateAProceduralCallParms.Create) The extended resource ID is empty.");
}

// --- Variant quartet ---

void TSimulateAProceduralCallParms::getNVP2Input(const std::string& name, Variant& value) {
  getCallVariant(nvp2_.inputs, name, value);
}
void TSimulateAProceduralCallParms::setNVP2Input(const std::string& name, const Variant& value) {
  // Setters for named Variants must use setVariant rather than call setCallVariant directly;
  // otherwise the access key would go into the pairs unmarked and its text would show in the
  // dumps.
  setVariant(nvp2_.inputs, name, value);
}
void TSimulateAProceduralCallParms::appendToNVP2Input(const std::string& name,
                                                      const std::string& text, Variant& value) {
  appendToVariant(nvp2_.inputs, name, text, value);
}
void TSimulateAProceduralCallParms::getNVP2Output(const std::string& name, Variant& value) {
  getCallVariant(nvp2_.outputs, name, value);
}
void TSimulateAProceduralCallParms::setNVP2Output(const std::string& name, const Variant& value) {
  setVariant(nvp2_.outputs, name, value);
}
void TSimulateAProceduralCallParms::appendToNVP2Output(const std::string& name,
                                                       const std::string& text, Variant& value) {
  appendToVariant(nvp2_.outputs, name, text, value);
}
void TSimulateAProceduralCallParms::getNVP2Work(const std::string& name, Variant& value) {
  getCallVariant(nvp2_.work, name, value);
}
void TSimulateAProceduralCallParms::setNVP2Work(const std::string& name, const Variant& value) {
  setVariant(nvp2_.work, name, value);
}
void TSimulateAProceduralCallParms::appendToNVP2Work(const std::string& name,
                                                     const std::string& text, Variant& value) {
  appendToVariant(nvp2_.work, name, text, value);
}
void TSimulateAProceduralCallParms::getNVP2ReturnValue(Variant& value) {
  value = nvp2_.returnValue;
}
void TSimulateAProceduralCallParms::setNVP2ReturnValue(const Variant& value) {
  // The return value is a single Variant without a name, so it bypasses the pair helpers and the
  // marking step.
  nvp2_.returnValue = value;
}
void TSimulateAProceduralCallParms::appendToNVP2ReturnValue(const std::string& text,
                                                            Variant& value) {
  appendToCallReturnValue(nvp2_.returnValue, text, value);
}

// --- object quartet ---

TObject* TSimulateAProceduralCallParms::getObjectInput(const std::string& name) {
  // An absent name raises in the collection, so a caller unsure of an entry has to be ready for
  // the exception; this quartet has no presence test of its own.
  return objects_.inputs.getNamedObject(name);
}
void TSimulateAProceduralCallParms::setObjectInput(const std::string& name, TObject* object) {
  // A null object still creates the key, so a later get returns null instead of raising.
  objects_.inputs.setNamedObject(name, object);
}
TObject* TSimulateAProceduralCallParms::getObjectOutput(const std::string& name) {
  return objects_.outputs.getNamedObject(name);
}
void TSimulateAProceduralCallParms::setObjectOutput(const std::string& name, TObject* object) {
  objects_.outputs.setNamedObject(name, object);
}
TObject* TSimulateAProceduralCallParms::getObjectWork(const std::string& name) {
  return objects_.work.getNamedObject(name);
}
void TSimulateAProceduralCallParms::setObjectWork(const std::string& name, TObject* object) {
  objects_.work.setNamedObject(name, object);
}
// Returns the stored pointer as it is; unlike the named getters it has no absent case that raises.
TObject* TSimulateAProceduralCallParms::getObjectReturnValue() { return objects_.returnValue; }
void TSimulateAProceduralCallParms::setObjectReturnValue(TObject* object) {
  objects_.returnValue = object;
}

// --- interface quartet ---

void TSimulateAProceduralCallParms::getInterfaceInput(const std::string& name,
                                                      IPtr<IInterface>& intf) {
  // The caller's IPtr takes its own reference, so the interface stays usable after the entry is
  // replaced or cleared.
  interfaces_.inputs.getNamedInterface(name, intf);
}
void TSimulateAProceduralCallParms::setInterfaceInput(const std::string& name,
                                                      const IPtr<IInterface>& intf) {
  interfaces_.inputs.setNamedInterface(name, intf);
}
void TSimulateAProceduralCallParms::getInterfaceOutput(const std::string& name,
                                                       IPtr<IInterface>& intf) {
  interfaces_.outputs.getNamedInterface(name, intf);
}
void TSimulateAProceduralCallParms::setInterfaceOutput(const std::string& name,
                                                       const IPtr<IInterface>& intf) {
  interfaces_.outputs.setNamedInterface(name, intf);
}
void TSimulateAProceduralCallParms::getInterfaceWork(const std::string& name,
                                                     IPtr<IInterface>& intf) {
  interfaces_.work.getNamedInterface(name, intf);
}
void TSimulateAProceduralCallParms::setInterfaceWork(const std::string& name,
                                                     const IPtr<IInterface>& intf) {
  interfaces_.work.setNamedInterface(name, intf);
}
void TSimulateAProceduralCallParms::getInterfaceReturnValue(IPtr<IInterface>& intf) {
  intf = interfaces_.returnValue;
}
void TSimulateAProceduralCallParms::setInterfaceReturnValue(const IPtr<IInterface>& intf) {
  // The assignment releases the reference held before; passing nil therefore empties the return
  // value.
  interfaces_.returnValue = intf;
}

// --- routing ---

TObject* TSimulateAProceduralCallParms::getProceduralCallSimulator() {
  return proceduralCallSimulator_;
}
void TSimulateAProceduralCallParms::setProceduralCallSimulator(TObject* simulator) {
  proceduralCallSimulator_ = simulator;
}
void TSimulateAProceduralCallParms::getRequestStepComponentName(std::string& text) {
  text = requestStepComponentName_;
}
void TSimulateAProceduralCallParms::setRequestStepComponentName(const std::string& text) {
  requestStepComponentName_ = text;
}
uint8_t TSimulateAProceduralCallParms::getExecutionType() { return executionType_; }
void TSimulateAProceduralCallParms::setExecutionType(uint8_t value) { executionType_ = value; }
int32_t TSimulateAProceduralCallParms::getTimeOutSeconds() { return timeOutSeconds_; }
void TSimulateAProceduralCallParms::setTimeOutSeconds(int32_t value) { timeOutSeconds_ = value; }
void TSimulateAProceduralCallParms::getErrorObject(IPtr<IErrorObject>& errorObject) {
  errorObject = errorObject_;
}
void TSimulateAProceduralCallParms::setErrorObject(const IPtr<IErrorObject>& errorObject) {
  errorObject_ = errorObject;
}
void TSimulateAProceduralCallParms::getSkypeCommandID(std::string& text) { text = skypeCommandID_; }
void TSimulateAProceduralCallParms::setSkypeCommandID(const std::string& text) {
  skypeCommandID_ = text;
}
void TSimulateAProceduralCallParms::getExtendedResourceID(TExtendedResourceID& resourceID) {
  resourceID = extendedResourceID_;
}
void TSimulateAProceduralCallParms::getIntfManageRequestSteps(IPtr<IManageRequestSteps>& manager) {
  manager = requestStepManager_;
}
void TSimulateAProceduralCallParms::setIntfManageRequestSteps(
    const IPtr<IManageRequestSteps>& manager) {
  // The check comes before the assignment, so a refused nil leaves the previous manager in place.
  if (!manager)
    throw Exception(
        "(TSimulateAProceduralCallParms.setIntfManageRequestSteps) The request steps manager "
        "interface can not be unassigned.");
  requestStepManager_ = manager;
}

// --- presence ---

bool TSimulateAProceduralCallParms::isNVP2InputPresent(const std::string& name) {
  return isCallVariantPresent(nvp2_.inputs, name);
}
bool TSimulateAProceduralCallParms::isNVP2OutputPresent(const std::string& name) {
  return isCallVariantPresent(nvp2_.outputs, name);
}
bool TSimulateAProceduralCallParms::isNVP2WorkPresent(const std::string& name) {
  return isCallVariantPresent(nvp2_.work, name);
}
// Only an unassigned Variant counts as absent. A Null or an empty text is a value, so this reports
// true for them.
bool TSimulateAProceduralCallParms::hasNVP2ReturnValue() { return !VarIsEmpty(nvp2_.returnValue); }

// --- pointers ---

void* TSimulateAProceduralCallParms::getNVP2InputAsPointer(const std::string& name) {
  // All named pointer and buffer getters work in these two steps: the plain getter fetches the
  // Variant from its section, then the helper checks what it holds. A failure to unwrap therefore
  // carries the label given here, while a failure in the lookup carries the message of the lookup.
  Variant value;
  getNVP2Input(name, value);
  return pointerOf(value, "(TSimulateAProceduralCallParms.getNVP2InputAsPointer)");
}
void* TSimulateAProceduralCallParms::getNVP2WorkAsPointer(const std::string& name) {
  Variant value;
  getNVP2Work(name, value);
  return pointerOf(value, "(TSimulateAProceduralCallParms.getNVP2WorkAsPointer)");
}
void* TSimulateAProceduralCallParms::getNVP2OutputAsPointer(const std::string& name) {
  Variant value;
  getNVP2Output(name, value);
  return pointerOf(value, "(TSimulateAProceduralCallParms.getNVP2OutputAsPointer)");
}
void* TSimulateAProceduralCallParms::getNVP2ReturnValueAsPointer() {
  // There is no name to look up, so the field is unwrapped directly; a return value that was never
  // set is no holder and raises.
  return pointerOf(nvp2_.returnValue, "(TSimulateAProceduralCallParms.getNVP2ReturnValue)");
}
void TSimulateAProceduralCallParms::setNVP2InputAsPointer(const std::string& name, void* pointer) {
  // Going through setNVP2Input keeps one write path for the section. A pointer thus replaces
  // whatever Variant stood under the same name.
  setNVP2Input(name, pointerVariant(pointer));
}
void TSimulateAProceduralCallParms::setNVP2WorkAsPointer(const std::string& name, void* pointer) {
  setNVP2Work(name, pointerVariant(pointer));
}
void TSimulateAProceduralCallParms::setNVP2OutputAsPointer(const std::string& name, void* pointer) {
  setNVP2Output(name, pointerVariant(pointer));
}
void TSimulateAProceduralCallParms::setNVP2ReturnValueAsPointer(void* pointer) {
  setNVP2ReturnValue(pointerVariant(pointer));
}

// --- data buffers ---

void TSimulateAProceduralCallParms::getNVP2InputAsDataBuf(const std::string& name,
                                                          IPtr<IDataBufferHolder>& buffer) {
  Variant value;
  getNVP2Input(name, value);
  // The buffer argument comes last in the helper because it is the result; the caller should use
  // it only when no exception was raised.
  dataBufferOf(value, "(TSimulateAProceduralCallParms.getNVP2InputAsDataBuf)", buffer);
}
void TSimulateAProceduralCallParms::getNVP2WorkAsDataBuf(const std::string& name,
                                                         IPtr<IDataBufferHolder>& buffer) {
  Variant value;
  getNVP2Work(name, value);
  dataBufferOf(value, "(TSimulateAProceduralCallParms.getNVP2WorkAsDataBuf)", buffer);
}
void TSimulateAProceduralCallParms::getNVP2OutputAsDataBuf(const std::string& name,
                                                           IPtr<IDataBufferHolder>& buffer) {
  Variant value;
  getNVP2Output(name, value);
  dataBufferOf(value, "(TSimulateAProceduralCallParms.getNVP2OutputAsDataBuf)", buffer);
}
void TSimulateAProceduralCallParms::getNVP2ReturnValueAsDataBuf(IPtr<IDataBufferHolder>& buffer) {
  dataBufferOf(nvp2_.returnValue, "(TSimulateAProceduralCallParms.getNVP2ReturnValueAsDataBuf)",
               buffer);
}
void TSimulateAProceduralCallParms::setNVP2InputAsDataBuf(const std::string& name, void* buffer,
                                                          int32_t length) {
  // The temporary Variant holds the only reference to the new holder until the setter has stored
  // it.
  setNVP2Input(name, dataBufferVariant(buffer, length));
}
void TSimulateAProceduralCallParms::setNVP2WorkAsDataBuf(const std::string& name, void* buffer,
                                                         int32_t length) {
  setNVP2Work(name, dataBufferVariant(buffer, length));
}
void TSimulateAProceduralCallParms::setNVP2OutputAsDataBuf(const std::string& name, void* buffer,
                                                           int32_t length) {
  setNVP2Output(name, dataBufferVariant(buffer, length));
}
void TSimulateAProceduralCallParms::setNVP2ReturnValueAsDataBuf(void* buffer, int32_t length) {
  setNVP2ReturnValue(dataBufferVariant(buffer, length));
}

// --- texts ---

void TSimulateAProceduralCallParms::nvp2InputsToString(std::string& text) {
  // The text is built anew on each call from the current pairs, so it shows the section as it is
  // at that moment and is not kept in step with later changes.
  text = nameVariantPairsToString(nvp2_.inputs);
}
void TSimulateAProceduralCallParms::nvp2WorkToString(std::string& text) {
  text = nameVariantPairsToString(nvp2_.work);
}
void TSimulateAProceduralCallParms::nvp2OutputsToString(std::string& text) {
  text = nameVariantPairsToString(nvp2_.outputs);
}
void TSimulateAProceduralCallParms::getReport(std::string& text) {
  // Covers the named Variants of the three sections only: the return value, the objects, the
  // interfaces and the error object do not appear.
  text = "NVP2Inputs: " + nameVariantPairsToString(nvp2_.inputs) + "\r\n" +
         "NVP2Work: " + nameVariantPairsToString(nvp2_.work) + "\r\n" + "NVP2Output" +
         nameVariantPairsToString(nvp2_.outputs) + "\r\n";
}

// Dropping the interfaces and the error object releases the record's references, which may destroy
// them, while the plain objects are merely forgotten and remain their owners' business. A record
// that passed validate before still passes it afterwards.
void TSimulateAProceduralCallParms::clearAll() {
  nvp2_.clear();
  objects_.clear();
  interfaces_.clear();
  errorObject_.reset();
  skypeCommandID_.clear();
}

void TSimulateAProceduralCallParms::validate() {
  // Trim works on a copy, so a name of blanks only is refused, while a name with blanks around it
  // passes and is stored as given. This check comes first, so a fresh record, which fails both,
  // reports the name.
  if (Trim(requestStepComponentName_).empty())
    throw Exception(
        "(TSimulateAProceduralCallParms.validate) The request step component name field is blank.");
  // Zero is the only value refused; a 3, for instance, would pass here.
  if (executionType_ == 0)
    throw Exception(
        "(TSimulateAProceduralCallParms.validate) The execution type can not be set to \"none\".");
}
