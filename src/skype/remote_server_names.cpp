/*
 * Reads the server name column of a data module's table and deciphers each value in place.
 */
#include "skype/remote_server_names.h"

#include "rtl/exception.h"

void getRemoteServerNameList(TDatasetManagerForm& dataModule, TDynamicStringArray& names) {
  // Emptied before the lookup, so a raise leaves no stale names.
  names.clear();
  auto* table =
      dynamic_cast<TJvCsvDataSetExtended*>(dataModule.FindComponent("jvdsetRemoteServerList"));
  if (!table)
    throw Exception(
        "(getRemoteServerNameList) The data module has no remote server list dataset.");
  table->getAllValuesForField_strings("REMOTE_SERVER_NAME", false, names);
  for (std::string& name : names) name = dataModule.decipherFieldValue(name);
}
