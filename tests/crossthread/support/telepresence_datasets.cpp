/*
 * Opens a TfrmD on freshly written catalogue tables and forwards the user queries to it, so that
 * callers need no TfrmD definition.
 */
#include "crossthread/support/telepresence_datasets.h"

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/support/csv_header.h"
#include "rtl/exception.h"

namespace pcstest {

// The header only forward-declares TfrmD; delete needs the complete type to run its destructor.
void TelepresenceDatasetsDeleter::operator()(TfrmD* datasets) const { delete datasets; }

TelepresenceDatasets openTelepresenceDatasets() {
  if (!foundationtest::writeCatalogueTables(
          {{"permissions.csv", "K3Y-7Q,ADMINISTRATOR,2026-01-01,,2027-12-31,0\r\n"}}))
    throw Exception("(test) Unable to write the catalogue's tables.");
  // Owned before initializeDatasets runs, so an exception there still frees it.
  TelepresenceDatasets datasets(new TfrmD(nullptr));
  datasets->initializeDatasets();
  return datasets;
}

bool isTelepresenceUser(TfrmD& datasets, const std::string& name) {
  return datasets.isTelepresenceUser(name);
}
bool isTelepresenceUserAdmin(TfrmD& datasets, const std::string& name) {
  return datasets.isTelepresenceUserAdmin(name);
}

}  // namespace pcstest
