#pragma once
// TfrmD_remlink: the remote client's own dataset manager ("REMLINK Dataset Manager"), a hidden
// form made once at start-up. It owns the client's two tables in the shared CSV folder: the
// remote servers that granted the user access (remote-server-list.csv) and the servers asked for
// access that have not answered yet (pending-authorization-requests.csv). A server name is
// stored, trimmed, in the field cipher as it was given; names compare without regard to letter
// case, so "Bob" and "bob" are one server; what callers get back is the deciphered name as it
// was stored. A pending request older than 3 days
// expires and is written to the log "pending_autorization_requests.log".
//
// The tables are the GUI thread's only: the main thread calls the form's operations; a worker
// thread of a procedural-call simulator calls the wrapsim_ wrappers, which run the form's
// thread-safe request steps on the GUI thread and wait for them. Nothing here logs a name's
// cipher text or the field cipher's key.
#include <cstdint>
#include <memory>
#include <string>

#include "crossthread/procedural_call_simulator.h"
#include "crossthread/thread_safe_request_step_component.h"
#include "foundation/csv/dataset_manager_form.h"
#include "foundation/text/text_splitting.h"
#include "requests/request_result_manager.h"
#include "rtl/exception.h"
#include "vcl/tab_controls.h"

// A row whose key is already in a table.
RTL_DECLARE_EXCEPTION(EDuplicateRecord, Exception)

inline constexpr const char* PENDING_AUTH_REQS_FILE_NAME = "pending-authorization-requests.csv";
inline constexpr const char* REMOTE_SERVER_LIST_FILE_NAME = "remote-server-list.csv";
inline constexpr const char* PENDING_AUTH_REQS_LOG_FILE_NAME = "pending_autorization_requests.log";
// A request older than this many whole days (the age rounded up) has expired.
inline constexpr int PENDING_AUTH_REQ_EXPIRY_DAYS = 3;
inline constexpr int MAX_REMOTE_SERVER_NAME_LENGTH = 75;

class TfrmD_remlink : public TDatasetManagerForm {
 public:
  RTL_CLASS_NAME(TfrmD_remlink, TDatasetManagerForm)
  explicit TfrmD_remlink(TComponent* owner);
  ~TfrmD_remlink() override;

  TPageControl* PageControl1 = nullptr;
  TTabSheet* tabComponents = nullptr;
  TTabSheet* tabRequestResultManager = nullptr;
  TframeRequestResultManager* frameRequestResultManager1 = nullptr;
  TJvCsvDataSetExtended* jvdsetPendingAuthorizationRequests = nullptr;
  TJvCsvDataSetExtended* jvdsetRemoteServerList = nullptr;
  TThreadSafeRequestStepComponent* thdsafeCheckForPendingAuthReqs = nullptr;
  TThreadSafeRequestStepComponent* thdsafeAddPendingAuthReq = nullptr;
  TThreadSafeRequestStepComponent* thdsafeAddRemoteServer = nullptr;

  // --- pending requests (GUI thread) ---
  // Trims; blank raises "(TfrmD_remlink.addPendingAuthReq) The remote server name is blank.".
  void addPendingAuthReq(const std::string& serverName);
  // Each element in order; an empty array raises "(TfrmD_remlink.addPendingAuthReq) The remote
  // server name array is empty.", a blank element "(TfrmD_remlink.addPendingAuthReq) A remote
  // server name in the name array is blank." (the elements before it stay added).
  void addPendingAuthReq(const TDynamicStringArray& serverNames);
  // Appends the request dated now and saves. Empty raises "(TfrmD_remlink.addPendingAuthReq)
  // The remote server name is empty."; a server already pending raises EDuplicateRecord
  // "(TfrmD_remlink.addPendingAuthReq) A pending authorization request already exists for the
  // remote server named: <name>".
  void doAddPendingAuthReq(const std::string& serverName);
  // Deletes the server's request; nothing when there is none.
  void removePendingAuthReq(const std::string& serverName);
  std::unique_ptr<TJvCsvDatasetMirror> getPendingAuthReqsMirror();
  // Every row's name deciphered, in table order (filtered rows included).
  TDynamicStringArray getPendingAuthReqServerNames();
  // False on an empty table; otherwise clears the table's filter (keeping the row) and looks.
  bool hasPendingAuthReq(const std::string& serverName);
  // On success the found row is the current one.
  bool findPendingAuthReq(const std::string& serverName);
  // One row of a snapshot of the pending requests (getPendingAuthReqsMirror): serverName
  // receives its name, deciphered; a request that has expired is removed and logged, and true
  // returned.
  bool expirePendingAuthReq(const TJvCsvDatasetRowMirror& row, std::string& serverName);
  // The expiry check: removes and logs every request that has expired; the names of the others,
  // in table order.
  TDynamicStringArray checkForPendingAuthReqs();

  // --- remote server list (GUI thread) ---
  TDynamicStringArray getRemoteServerNames();
  bool findRemoteServer(const std::string& serverName);
  bool isRemoteServer(const std::string& serverName);
  // Trims; blank raises "(TfrmD_remlink.AddRemoteServer) The remote server name is blank.".
  // With alertUser the access-granted text goes to the alerts window.
  void AddRemoteServer(const std::string& serverName, bool alertUser);
  // Each element in order, one access-granted line each, shown as one alert with alertUser. An
  // empty array raises "(TfrmD_remlink.addRemoteServer) The remote server name array is
  // empty.", a blank element "(TfrmD_remlink.AddRemoteServer) A remote server name in the name
  // array is blank." (the elements before it stay added, no alert is shown).
  void AddRemoteServer(const TDynamicStringArray& serverNames, bool alertUser);
  // Appends the server dated now and saves. More than 75 characters raises
  // "(TfrmD_remlink.doAddRemoteServer) The remote server name can not be longer than 75
  // characters."; a listed server raises EDuplicateRecord "(TfrmD_remlink.doAddRemoteServer)
  // Duplicate entry found for the remote server named: <name>".
  void doAddRemoteServer(const std::string& serverName);
  static std::string buildAccessGrantedText(const std::string& serverName);

  // --- worker threads of procedural-call simulators ---
  // The names of the requests still pending after the expiry check.
  TDynamicStringArray wrapsim_CheckForPendingAuthReqs(TProceduralCallSimulator* simulator,
                                                      int32_t timeOutSeconds);
  // Adds the servers with the user alerted. An empty list raises
  // "(TfrmD_remlink.wrapsim_AddRemoteServerToList) The remote server name list is empty.".
  void wrapsim_AddRemoteServerToList(TProceduralCallSimulator* simulator,
                                     const TDynamicStringArray& serverNames,
                                     int32_t timeOutSeconds);

  // --- the steps' handlers (GUI thread) ---
  void thdsafeCheckForPendingAuthReqsvsi_OnExecuteStep_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>& intf);
  void thdsafeAddPendingAuthReqvsi_OnExecuteStep_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>& intf);
  void thdsafeAddRemoteServervsi_OnExecuteStep_threadsafe(
      const IPtr<IRQS2_ThreadSafeRequestStep>& step, const IPtr<IPostMessageUserData>& intf);

 protected:
  void loadTables(TDataSource*& dependencySource, TJvCsvDataSetExtended*& dependencyTable) override;
  std::string dataPath(bool common) override;
  TJvCsvDataSetExtended* defaultTable() override { return nullptr; }

 private:
  TThreadSafeRequestStepComponent* newStep(const char* name, const char* description,
                                           int32_t timeOutSeconds,
                                           TRequestStepExecuteProc_threadsafe execute);
  TJvCsvDataSetExtended* newTable(const char* name, const char* fieldDef);
  // Appends a row of the trimmed name's cipher text and the date field set to now, then saves;
  // a failure cancels the row.
  void appendServerRow(TJvCsvDataSetExtended* table, const std::string& serverName,
                       const char* dateField);
  TDynamicStringArray decipheredNames(TJvCsvDataSetExtended* table);
  // Finds the row of a name in any letter case and makes it the current row.
  bool findServerRow(TJvCsvDataSetExtended* table, const std::string& serverName);
  IPtr<ISimulateAProceduralCallParms> newParms(TProceduralCallSimulator* simulator);
};

// The one instance; the program block fills it.
extern TfrmD_remlink* frmD_remlink;
