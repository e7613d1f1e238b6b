/*
 * Keeps two CSV tables of server names, one for unanswered access requests and one for granted
 * servers, and serves them to both the GUI thread and worker threads. A worker's call packs its
 * arguments into a parameter object and runs a request step; the step's handler unpacks them and
 * calls the same public methods the GUI thread uses. Adding goes through a check of the name, a
 * search for a duplicate and then one shared append that saves. Searches decipher the stored
 * names, because the key column holds cipher text. The tables must have been opened by loadTables
 * before an operation touches them.
 */
#include "client/dataset_manager_remlink.h"

#include "crossthread/thread_safe_step_handling.h"
#include "foundation/logs/log_files.h"
#include "foundation/settings/data_folders.h"
#include "foundation/telepresence/telepresence_services.h"
#include "foundation/text/numbers_dates.h"
#include "requests/procedural_call_parms_threadsafe.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

TfrmD_remlink* frmD_remlink = nullptr;

namespace {

// These names are repeated as literals in the field definitions passed to newTable in the
// constructor, so a column has to be renamed in both places or FieldByName and the key definition
// no longer match the table.
constexpr const char* kServerNameField = "REMOTE_SERVER_NAME";
constexpr const char* kDateRequestedField = "DATE_REQUESTED";
constexpr const char* kDateAccessGrantedField = "DATE_ACCESS_GRANTED";
constexpr int64_t kMillisecondsPerDay = 24LL * 60 * 60 * 1000;


// The age of a date in whole days, rounded up: exactly 3 days is 3, a second more is 4. A date
// after now is 0 days old.
int64_t ageInWholeDays(TDateTime date, TDateTime now) {
  if (date >= now) return 0;
  const int64_t ms = diffMilliseconds(date, now);
  // Adding one millisecond less than a day makes the integer division round up. For exactly 3
  // days, 259,200,000 + 86,399,999 = 345,599,999, which divides to 3; one millisecond more gives
  // 345,600,000, which divides to 4 and so passes the expiry limit.
  return (ms + kMillisecondsPerDay - 1) / kMillisecondsPerDay;
}

Variant stringArrayToVariant(const TDynamicStringArray& texts) {
  // The upper bound is inclusive, hence the size less one: three names use 0 to 2. An empty list
  // asks for 0 to -1, an array without elements, which variantToStringArray reads back as an empty
  // list because its loop does not run.
  Variant array = VarArrayCreate(0, int(texts.size()) - 1, varVariant);
  for (size_t i = 0; i < texts.size(); ++i) VarArrayPut(array, Variant(texts[i]), int(i));
  return array;
}

TDynamicStringArray variantToStringArray(const Variant& value) {
  TDynamicStringArray texts;
  // A value that is not a one-dimensional array, such as an unassigned variant, yields an empty
  // list instead of an exception, so the caller can't tell it from a check that found nothing
  // pending.
  if (VarArrayDimCount(value) != 1) return texts;
  for (int i = VarArrayLowBound(value, 1); i <= VarArrayHighBound(value, 1); ++i)
    texts.push_back(VarToStr(VarArrayGet(value, i)));
  return texts;
}

// The trimmed "REMOTE_SERVER_NAME" input; blank raises "(<caller>) The remote server name can
// not be blank.".
std::string serverNameInput(const IPtr<ISimulateAProceduralCallParms>& parms,
                            const std::string& caller) {
  // VarToStr turns a Null input into an empty string, so Null is rejected by the same test as a
  // name made of spaces.
  const std::string name = Trim(VarToStr(threadSafeStepInput(parms, REMOTE_SERVER_NAME)));
  if (name.empty()) throw Exception("(" + caller + ") The remote server name can not be blank.");
  return name;
}

// The "REMOTE_SERVER_NAME_LIST" input (a string array the waiting worker holds); missing raises
// "(<caller>) You must provide one or more remote server names.", empty "(<caller>) The remote
// server name list is empty.".
const TDynamicStringArray& serverNameListInput(const IPtr<ISimulateAProceduralCallParms>& parms,
                                               const std::string& caller) {
  // The input is an untyped pointer, so the cast is right only if the sender stored the address of
  // a TDynamicStringArray, as wrapsim_AddRemoteServerToList does. The result refers to the
  // sender's own list, not a copy, and must not be kept beyond the step.
  const auto* names = parms->isNVP2InputPresent(REMOTE_SERVER_NAME_LIST)
                          ? static_cast<const TDynamicStringArray*>(
                                parms->getNVP2InputAsPointer(REMOTE_SERVER_NAME_LIST))
                          : nullptr;
  if (!names) throw Exception("(" + caller + ") You must provide one or more remote server names.");
  if (names->empty()) throw Exception("(" + caller + ") The remote server name list is empty.");
  return *names;
}

// An element of a name array, trimmed; blank raises "(<caller>) A remote server name in the
// name array is blank.".
std::string trimmedElement(const std::string& element, const char* caller) {
  const std::string name = Trim(element);
  if (name.empty())
    throw Exception(std::string("(") + caller +
                    ") A remote server name in the name array is blank.");
  return name;
}

}  // namespace

TfrmD_remlink::TfrmD_remlink(TComponent* owner) : TDatasetManagerForm(owner) {
  SetName("frmD_remlink");
  SetCaption("REMLINK Dataset Manager");
  // The page control and its tabs come first because newStep parents each step component to
  // tabComponents, which would still be null if the steps were made earlier.
  PageControl1 = new TPageControl(this);
  PageControl1->SetName("PageControl1");
  PageControl1->SetParent(this);
  PageControl1->SetAlign(alClient);
  tabComponents = newTabSheet(this, PageControl1, "tabComponents", "Components");
  tabRequestResultManager =
      newTabSheet(this, PageControl1, "tabRequestResultManager", "Request Result Manager");
  frameRequestResultManager1 = new TframeRequestResultManager(this, "frameRequestResultManager1");
  frameRequestResultManager1->SetParent(tabRequestResultManager);
  frameRequestResultManager1->SetAlign(alClient);

  jvdsetPendingAuthorizationRequests =
      newTable("jvdsetPendingAuthorizationRequests", "REMOTE_SERVER_NAME,DATE_REQUESTED:@");
  jvdsetRemoteServerList =
      newTable("jvdsetRemoteServerList", "REMOTE_SERVER_NAME,DATE_ACCESS_GRANTED:@");

  thdsafeCheckForPendingAuthReqs =
      newStep("thdsafeCheckForPendingAuthReqs",
              "Checks to see if there are any pending authorization requests", 5,
              [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                     const IPtr<IPostMessageUserData>& intf) {
                thdsafeCheckForPendingAuthReqsvsi_OnExecuteStep_threadsafe(step, intf);
              });
  // It runs as a Skype step, which must take Skype events; its execute handler finishes it, so
  // no event ever matters to it.
  thdsafeCheckForPendingAuthReqs->vsi_OnProcessSkypeResults_threadsafe =
      [](const IPtr<IRQS2_ThreadSafeRequestStep>&, const IPtr<ISkypeEvent>&, bool&) {};
  thdsafeAddPendingAuthReq =
      newStep("thdsafeAddPendingAuthReq", "Adds a pending authorization request to the database", 0,
              [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                     const IPtr<IPostMessageUserData>& intf) {
                thdsafeAddPendingAuthReqvsi_OnExecuteStep_threadsafe(step, intf);
              });
  thdsafeAddRemoteServer =
      newStep("thdsafeAddRemoteServer", "Adds a remote server name to the database", 0,
              [this](const IPtr<IRQS2_ThreadSafeRequestStep>& step,
                     const IPtr<IPostMessageUserData>& intf) {
                thdsafeAddRemoteServervsi_OnExecuteStep_threadsafe(step, intf);
              });
}

TfrmD_remlink::~TfrmD_remlink() {
  // The global is cleared only when it points to this form, so destroying another instance leaves
  // it alone.
  if (frmD_remlink == this) frmD_remlink = nullptr;
}

TJvCsvDataSetExtended* TfrmD_remlink::newTable(const char* name, const char* fieldDef) {
  auto* table = new TJvCsvDataSetExtended(this);
  table->SetName(name);
  table->SetCsvFieldDef(fieldDef);
  // The server name is the key of both tables. The unique-key setting works on cipher texts and so
  // can't see that "Bob" and "bob" are the same server; the search made before each append covers
  // that.
  table->CsvKeyDef = kServerNameField;
  table->CsvUniqueKeys = true;
  table->AutoBackupCount = 3;
  table->StoreDefs = true;
  // The key column holds cipher texts: they compare exactly (a name's letter case is compared
  // on the plain names, findServerRow).
  table->ExactKeyCase = true;
  return table;
}

TThreadSafeRequestStepComponent* TfrmD_remlink::newStep(
    const char* name, const char* description, int32_t timeOutSeconds,
    TRequestStepExecuteProc_threadsafe execute) {
  auto* component = new TThreadSafeRequestStepComponent(this);
  component->SetName(name);
  component->SetParent(tabComponents);
  component->vsi_Description = description;
  component->vsi_TimeOutSeconds = timeOutSeconds;
  component->vsi_KeepAliveForExecuteRegular = false;
  component->vsi_OnExecuteStep_threadsafe = std::move(execute);
  return component;
}

void TfrmD_remlink::loadTables(TDataSource*&, TJvCsvDataSetExtended*&) {
  // A first start has no files yet: each table starts as its header alone.
  openOrCreateCSVDataset_common(jvdsetPendingAuthorizationRequests, PENDING_AUTH_REQS_FILE_NAME);
  // The two reference parameters are unnamed and stay as the caller set them: neither table is
  // offered as a dependency.
  openOrCreateCSVDataset_common(jvdsetRemoteServerList, REMOTE_SERVER_LIST_FILE_NAME);
}

std::string TfrmD_remlink::dataPath(bool common) { return common ? dataPath_common() : "data/"; }

void TfrmD_remlink::appendServerRow(TJvCsvDataSetExtended* table, const std::string& serverName,
                                    const char* dateField) {
  // Checks nothing about duplicates itself; doAddPendingAuthReq and doAddRemoteServer search
  // first. The field named by dateField has to exist in the given table, which is why each caller
  // passes its own table's date column.
  table->Append();
  try {
    table->beginEdit();
    table->FieldByName(kServerNameField)
        ->SetAsString(encipherFieldValue(Trim(serverName)));
    table->FieldByName(dateField)->SetValue(VarFromDateTime(Now()));
    table->postAndSave();
  } catch (...) {
    // The failure may come before or after the row was posted. Cancel is called only while the
    // table is still editing or inserting, so a half-filled row isn't left open, and the exception
    // then goes on to the caller.
    if (table->State() == dsEdit || table->State() == dsInsert) table->Cancel();
    throw;
  }
}

bool TfrmD_remlink::findServerRow(TJvCsvDataSetExtended* table, const std::string& serverName) {
  // Skype names compare without regard to letter case; the rows keep the spelling they were
  // given (files written before hold lower-case names, found the same way).
  const std::string wanted = Trim(serverName);
  TDynamicStringArray stored;
  // Gathers the key of each row, filtered rows included, and deciphers them one by one until a
  // name matches, so the cost grows with the table.
  table->getAllValuesForField_strings(kServerNameField, false, stored);
  // The lookup uses the cipher text read from the row, not a newly enciphered name. With "Bob"
  // stored and "bob" wanted, the plain names match, but the cipher text of "bob" would miss the
  // row because keys compare exactly.
  for (const std::string& cipherText : stored)
    if (AnsiSameText(decipherFieldValue(cipherText), wanted))
      return table->FindByCsvKeyValues({cipherText}, false, true);
  return false;
}

TDynamicStringArray TfrmD_remlink::decipheredNames(TJvCsvDataSetExtended* table) {
  TDynamicStringArray names;
  table->getAllValuesForField_strings(kServerNameField, false, names);
  for (std::string& name : names) name = decipherFieldValue(name);
  return names;
}

// --- pending requests ---

void TfrmD_remlink::addPendingAuthReq(const std::string& serverName) {
  const std::string name = Trim(serverName);
  if (name.empty())
    throw Exception("(TfrmD_remlink.addPendingAuthReq) The remote server name is blank.");
  doAddPendingAuthReq(name);
}

void TfrmD_remlink::addPendingAuthReq(const TDynamicStringArray& serverNames) {
  if (serverNames.empty())
    throw Exception("(TfrmD_remlink.addPendingAuthReq) The remote server name array is empty.");
  // Each element is saved before the next is looked at, so an exception for a blank or duplicate
  // name ends the loop without undoing the earlier ones.
  for (const std::string& element : serverNames)
    doAddPendingAuthReq(trimmedElement(element, "TfrmD_remlink.addPendingAuthReq"));
}

void TfrmD_remlink::doAddPendingAuthReq(const std::string& serverName) {
  const std::string name = Trim(serverName);
  if (name.empty())
    throw Exception("(TfrmD_remlink.addPendingAuthReq) The remote server name is empty.");
  // Has to come before the append. A hit also moves the table's current row, even though the
  // method then raises.
  if (findPendingAuthReq(name))
    throw EDuplicateRecord(
        "(TfrmD_remlink.addPendingAuthReq) A pending authorization request already exists for "
        "the remote server named: " +
        name);
  appendServerRow(jvdsetPendingAuthorizationRequests, name, kDateRequestedField);
}

void TfrmD_remlink::removePendingAuthReq(const std::string& serverName) {
  // Delete acts on the current row, so it is correct only directly after a successful search,
  // which has just made the server's row current.
  if (findPendingAuthReq(serverName)) jvdsetPendingAuthorizationRequests->Delete();
}

std::unique_ptr<TJvCsvDatasetMirror> TfrmD_remlink::getPendingAuthReqsMirror() {
  // The caller owns the returned snapshot. Rows deleted from the table afterwards don't disturb
  // it, and checkForPendingAuthReqs depends on that.
  return jvdsetPendingAuthorizationRequests->createMirror(false);
}

TDynamicStringArray TfrmD_remlink::getPendingAuthReqServerNames() {
  return decipheredNames(jvdsetPendingAuthorizationRequests);
}

bool TfrmD_remlink::hasPendingAuthReq(const std::string& serverName) {
  if (jvdsetPendingAuthorizationRequests->getRowCount() == 0) return false;
  jvdsetPendingAuthorizationRequests->clearCustomFilter(true);
  return findPendingAuthReq(serverName);
}

bool TfrmD_remlink::findPendingAuthReq(const std::string& serverName) {
  return findServerRow(jvdsetPendingAuthorizationRequests, serverName);
}

bool TfrmD_remlink::expirePendingAuthReq(const TJvCsvDatasetRowMirror& row,
                                         std::string& serverName) {
  // Filled in before the age is tested, because the caller needs the name of a request that is
  // still pending as well.
  serverName = decipherFieldValue(VarToStr(row.getFieldValue(kServerNameField)));
  const TDateTime requested = row.getFieldValue(kDateRequestedField).AsDateTime();
  // The age is rounded up, so a request of exactly 3 days stays and one of 3 days and a minute
  // counts as 4 and expires.
  if (ageInWholeDays(requested, Now()) <= PENDING_AUTH_REQ_EXPIRY_DAYS) return false;
  // The row is a snapshot, so the live one is found again by name. It is deleted before the log is
  // written; if the deletion raises, no expiry is logged.
  removePendingAuthReq(serverName);
  writeLogFile(getFullLogFilePath(), PENDING_AUTH_REQS_LOG_FILE_NAME,
               "The authorization request made to the server named(" + serverName + ") on " +
                   FormatDateTime("mm/dd/yy", requested) +
                   "did not succeed and has expired.  Please contact the server owner for "
                   "assistance.");
  return true;
}

TDynamicStringArray TfrmD_remlink::checkForPendingAuthReqs() {
  TDynamicStringArray pending;
  const std::unique_ptr<TJvCsvDatasetMirror> mirror = getPendingAuthReqsMirror();
  // Walking the snapshot keeps the index valid while expired rows are deleted from the table; on
  // the live table a deletion would shift the next row into the current place and it would be
  // skipped. With ages of 1, 5 and 2 days, the second is removed and the first and third names are
  // returned.
  for (int i = 0; i < mirror->getRowCount(); ++i) {
    std::string name;
    if (!expirePendingAuthReq(mirror->getRowMirror(i), name)) pending.push_back(name);
  }
  return pending;
}

// --- remote server list ---

TDynamicStringArray TfrmD_remlink::getRemoteServerNames() {
  return decipheredNames(jvdsetRemoteServerList);
}

bool TfrmD_remlink::findRemoteServer(const std::string& serverName) {
  return findServerRow(jvdsetRemoteServerList, serverName);
}

bool TfrmD_remlink::isRemoteServer(const std::string& serverName) {
  // Not a pure query: a hit makes the server's row the current one.
  return findRemoteServer(serverName);
}

void TfrmD_remlink::AddRemoteServer(const std::string& serverName, bool alertUser) {
  const std::string name = Trim(serverName);
  if (name.empty())
    throw Exception("(TfrmD_remlink.AddRemoteServer) The remote server name is blank.");
  // The alert follows the save, so a name that is too long or already listed raises before the
  // user is told of any access.
  doAddRemoteServer(name);
  if (alertUser) showTelepresenceAlerts(buildAccessGrantedText(name));
}

void TfrmD_remlink::AddRemoteServer(const TDynamicStringArray& serverNames, bool alertUser) {
  if (serverNames.empty())
    throw Exception("(TfrmD_remlink.addRemoteServer) The remote server name array is empty.");
  // The texts are collected so that one alert covers the whole list. For "Bob", "Ann", "bob", the
  // first two are saved, the third raises EDuplicateRecord and the alert is never reached.
  TDynamicStringArray lines;
  for (const std::string& element : serverNames) {
    const std::string name = trimmedElement(element, "TfrmD_remlink.AddRemoteServer");
    doAddRemoteServer(name);
    lines.push_back(buildAccessGrantedText(name));
  }
  if (alertUser) showTelepresenceAlerts(lines);
}

void TfrmD_remlink::doAddRemoteServer(const std::string& serverName) {
  // Exactly 75 passes and 76 raises. Blank names aren't tested here: both AddRemoteServer
  // overloads trim and check first, and a direct caller must do the same.
  if (int(serverName.size()) > MAX_REMOTE_SERVER_NAME_LENGTH)
    throw Exception(
        "(TfrmD_remlink.doAddRemoteServer) The remote server name can not be longer than 75 "
        "characters.");
  if (findRemoteServer(serverName))
    throw EDuplicateRecord(
        "(TfrmD_remlink.doAddRemoteServer) Duplicate entry found for the remote server named: " +
        serverName);
  appendServerRow(jvdsetRemoteServerList, serverName, kDateAccessGrantedField);
}

std::string TfrmD_remlink::buildAccessGrantedText(const std::string& serverName) {
  return "You are now authorized to access the following remote server: " + serverName;
}

// --- worker threads ---

IPtr<ISimulateAProceduralCallParms> TfrmD_remlink::newParms(TProceduralCallSimulator* simulator) {
  // The cast picks the step-managing interface of the frame on the second tab, so the constructor
  // has to have created that frame before a wrapper is called.
  return IPtr<ISimulateAProceduralCallParms>(new TSimulateAProceduralCallParms_threadsafe(
      simulator->getExtendedResourceID(), 3000,
      IPtr<IManageRequestSteps>(static_cast<IManageRequestSteps*>(frameRequestResultManager1))));
}

TDynamicStringArray TfrmD_remlink::wrapsim_CheckForPendingAuthReqs(
    TProceduralCallSimulator* simulator, int32_t timeOutSeconds) {
  const IPtr<ISimulateAProceduralCallParms> parms = newParms(simulator);
  // The handler stores the pending names in parms as a variant array while this call waits, so the
  // return value may be read only after it.
  thdsafeCheckForPendingAuthReqs->executeSkype(simulator, parms, timeOutSeconds);
  Variant result;
  parms->getNVP2ReturnValue(result);
  return variantToStringArray(result);
}

void TfrmD_remlink::wrapsim_AddRemoteServerToList(TProceduralCallSimulator* simulator,
                                                  const TDynamicStringArray& serverNames,
                                                  int32_t timeOutSeconds) {
  if (serverNames.empty())
    throw Exception(
        "(TfrmD_remlink.wrapsim_AddRemoteServerToList) The remote server name list is empty.");
  const IPtr<ISimulateAProceduralCallParms> parms = newParms(simulator);
  // Only the list input is set, not REMOTE_SERVER_NAME, which sends the handler down its list
  // branch. The const_cast only satisfies the pointer parameter; the handler reads the list back
  // as const.
  parms->setNVP2Input(ALERT_USER, Variant(true));
  // The list stays this worker's: it waits here until the step has ended.
  parms->setNVP2InputAsPointer(REMOTE_SERVER_NAME_LIST,
                               const_cast<TDynamicStringArray*>(&serverNames));
  thdsafeAddRemoteServer->executeRegular(simulator, parms, timeOutSeconds);
}

// --- the steps' handlers ---

void TfrmD_remlink::thdsafeCheckForPendingAuthReqsvsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  runThreadSafeStep(step, [&] {
    const IPtr<ISimulateAProceduralCallParms> parms = threadSafeStepParms(
        step, "TfrmD_remlink.thdsafeCheckForPendingAuthReqsvsi_OnExecuteStep_threadsafe");
    parms->setNVP2ReturnValue(stringArrayToVariant(checkForPendingAuthReqs()));
  });
}

void TfrmD_remlink::thdsafeAddPendingAuthReqvsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  runThreadSafeStep(step, [&] {
    const std::string caller = "TfrmD_remlink.thdsafeAddPendingAuthReqvsi_OnExecuteStep_threadsafe";
    const IPtr<ISimulateAProceduralCallParms> parms = threadSafeStepParms(step, caller);
    // A single name takes precedence when both inputs are present. When neither is,
    // serverNameListInput raises the missing-list exception.
    if (parms->isNVP2InputPresent(REMOTE_SERVER_NAME))
      addPendingAuthReq(serverNameInput(parms, caller));
    else
      addPendingAuthReq(serverNameListInput(parms, caller));
  });
}

void TfrmD_remlink::thdsafeAddRemoteServervsi_OnExecuteStep_threadsafe(
    const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>&) {
  runThreadSafeStep(step, [&] {
    const std::string caller = "TfrmD_remlink.thdsafeAddRemoteServervsi_OnExecuteStep_threadsafe";
    const IPtr<ISimulateAProceduralCallParms> parms = threadSafeStepParms(step, caller);
    // Read before the branch because both overloads need it; wrapsim_AddRemoteServerToList sets it
    // to true.
    const bool alertUser = threadSafeStepInput(parms, ALERT_USER).AsBoolean();
    if (parms->isNVP2InputPresent(REMOTE_SERVER_NAME))
      AddRemoteServer(serverNameInput(parms, caller), alertUser);
    else
      AddRemoteServer(serverNameListInput(parms, caller), alertUser);
  });
}
