#pragma once
// The names of the remote servers a data module's remote server list holds (its table
// component "jvdsetRemoteServerList", column REMOTE_SERVER_NAME), for the driving screen.
// GUI thread only, as the data module.
#include "foundation/csv/dataset_manager_form.h"
#include "foundation/text/text_splitting.h"

// Every row's name in row order, deciphered by the data module; an empty table gives an empty
// array. A data module without the table raises.
void getRemoteServerNameList(TDatasetManagerForm& dataModule, TDynamicStringArray& names);
