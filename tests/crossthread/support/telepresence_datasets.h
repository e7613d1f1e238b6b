#pragma once
// A global dataset manager for the telepresence steps' tests, opened on a catalogue of empty
// tables in the test's settings root with one administrator key "K3Y-7Q" (expires 2027-12-31).
// Kept apart from the cross-thread fixture, whose socket headers clash with the data-set ones.
// Test (GUI) thread only.
#include <memory>
#include <string>

class TfrmD;

namespace pcstest {

struct TelepresenceDatasetsDeleter {
  void operator()(TfrmD* datasets) const;
};
using TelepresenceDatasets = std::unique_ptr<TfrmD, TelepresenceDatasetsDeleter>;

TelepresenceDatasets openTelepresenceDatasets();
bool isTelepresenceUser(TfrmD& datasets, const std::string& name);
bool isTelepresenceUserAdmin(TfrmD& datasets, const std::string& name);

}  // namespace pcstest
