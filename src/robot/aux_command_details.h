#pragma once
// What the command tables keep of a command loaded from the data store's CSV tables: its job
// type and snapshots of its rows (its command row, its parameter, variable and tag rows and its
// definition row), and the program-wide repository of them, sorted by name. Filled on the main
// thread while the command tables load; only read afterwards.
#include <memory>
#include <string>
#include <vector>

#include "foundation/csv/csv_dataset_mirror.h"
#include "rtl/interfaces.h"

class TCommandDetailsAuxiliary {
 public:
  // An empty name or type raises "(TCommandDetailsAuxiliary.Create) The command name can not be
  // empty.".
  TCommandDetailsAuxiliary(const std::string& commandName, const std::string& ccjType);

  std::string commandName;
  std::string ccjType;
  std::unique_ptr<TJvCsvDatasetRowMirror> commandRow;
  std::unique_ptr<TJvCsvDatasetMirror> parameterRows;
  std::unique_ptr<TJvCsvDatasetMirror> variableRows;
  std::unique_ptr<TJvCsvDatasetMirror> tagRows;
  std::unique_ptr<TJvCsvDatasetMirror> definitionRows;  // of the definition table of its type
};

class IAuxCommandDetailsRepository : public virtual IInterface {
 public:
  RTL_INTERFACE(IAuxCommandDetailsRepository, "{5D0C6F2E-8A43-4B51-9E27-3C1A7F64B0D8}")
  // Raises "(TAuxCommandDetailsRepository.getItemByIndex) Invalid index." outside the range.
  virtual TCommandDetailsAuxiliary* getItemByIndex(int index) = 0;
  // Without regard to case; nullptr when none.
  virtual TCommandDetailsAuxiliary* findByName(const std::string& commandName) = 0;
  // The index of the new object; a name already there raises.
  virtual int add(const std::string& commandName, const std::string& ccjType) = 0;
  virtual int getCount() = 0;
};

class TAuxCommandDetailsRepository : public TInterfacedObject,
                                     public virtual IAuxCommandDetailsRepository {
 public:
  TCommandDetailsAuxiliary* getItemByIndex(int index) override;
  TCommandDetailsAuxiliary* findByName(const std::string& commandName) override;
  int add(const std::string& commandName, const std::string& ccjType) override;
  int getCount() override { return int(items_.size()); }

 protected:
  ~TAuxCommandDetailsRepository() override = default;

 private:
  std::vector<std::unique_ptr<TCommandDetailsAuxiliary>> items_;  // sorted by name
};

// The program-wide repository: made once at start-up (a second call raises "(initialize
// AuxCommandDetailsRepository) The global auxiliary command details object has already been
// initialized."); reading it before raises "(getAuxCommandDetailsRepository) The global
// auxiliary command details object was never initialized.".
IPtr<IAuxCommandDetailsRepository> initializeAuxCommandDetailsRepository();
IPtr<IAuxCommandDetailsRepository> getAuxCommandDetailsRepository();
