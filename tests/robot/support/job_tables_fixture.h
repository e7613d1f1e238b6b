#pragma once
// The ROVIO_V1 tables the programs ship, installed into the test's own settings root with a
// few rows of the test's own beside them (a program, a Python and a generic command, commands
// whose rows are wrong, internal variables and a device configuration with its password), then
// loaded into a data store and the command tables the way the server loads them. JobTablesOn
// puts them over another fixture (its SetUp first, its TearDown last).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/settings/files_folders.h"
#include "robot/aux_command_details.h"
#include "robot/robosapien_commands.h"
#include "robot/robot_codes_folder.h"
#include "robot/robot_data_path.h"
#include "robot/robot_list.h"
#include "robot/shipped_robot_data.h"

namespace jobtables {

inline const std::string kRovio = "ROVIO_V1";
inline const std::string kDeviceAlias = "rovio1";
inline const std::string kDeviceUser = "admin";
// A byte above 0x7F in it: texts are 8-bit.
inline const std::string kDevicePassword = "R0v\xE9o-pw!";

template <class Base = ::testing::Test>
class JobTablesOn : public Base {
 protected:
  using Base::Base;

  void SetUp() override {
    Base::SetUp();
    installShippedRobotList();
    loadGlobalRobotList();
    installShippedRobotTables();
    const std::string csv = robotDataPath(kRovio) + "csv/";
    append(csv + "commands.csv",
           "run_tool,DRIVE,RUN_PROGRAM,0,\"Run Tool\",,0,0,none,1,0,\n"
           "py_wave,DRIVE,PYTHON_SCRIPT,0,\"Wave\",,0,0,none,1,0,\n"
           "beep,DRIVE,GENERIC,0,\"Beep\",,0,0,none,1,0,\n"
           "static_case,DRIVE,HTTP,0,\"Static Case\",,0,0,none,1,0,\n"
           "three_dynamic,DRIVE,HTTP,0,\"Three\",,0,0,none,1,0,\n");
    append(csv + "command-definitions-runpgm.csv", "run_tool,C:\\tools\\run.exe,20,,,\n");
    append(csv + "command-definitions-pyscript.csv", "py_wave,wave.py,30,,,,0\n");
    append(csv + "command-definitions-generic.csv", "beep,SET_VARIABLE,5,\n");
    append(csv + "command-definitions-http.csv",
           "static_case,POST,[$IP_ADDRESS$]:[$PORT_NUMBER$]/rev.cgi,15,,,\n"
           "three_dynamic,POST,[$IP_ADDRESS$]:[$PORT_NUMBER$]/rev.cgi,15,,,\n");
    append(csv + "command-parameters.csv",
           "mode,fast,static,,run_tool\n"
           "speed,,internal,,run_tool\n"
           "level,,dynamic,,run_tool\n"
           "Cmd,nav,Static,,static_case\n"
           "a,,dynamic,,three_dynamic\n"
           "b,,dynamic,,three_dynamic\n"
           "c,,dynamic,,three_dynamic\n");
    append(csv + "command-variables.csv", "result,,,run_tool,\nexit_code,,,run_tool,\n");
    append(csv + "internal-variables.csv",
           "default,level,3,numeric,0,6,\n"
           "default,step,2,numeric,,,\n"
           "default,broken,abc,numeric,,,\n"
           "default,title,hello,text,,,\n");
    saveStringToFile("DEVICE_ALIAS,IP_ADDRESS,PORT_NUMBER,USER_NAME,PASSWORD\n" + kDeviceAlias +
                         ",127.0.0.1,8080," +
                         TDatasetManagerForm::encipherStoredPassword(kDeviceUser) + "," +
                         TDatasetManagerForm::encipherStoredPassword(kDevicePassword) + "\n",
                     csv + "device-config.csv");
    openDataStore();
    repository = new TAuxCommandDetailsRepository();
    tables = new TRobosapienCommands(kRovio, robotCodesFilePath(kRovio), repository);
  }
  void TearDown() override {
    frmD = nullptr;
    Base::TearDown();
  }

  // A data store over the tables as they are on disk now.
  void openDataStore() {
    frmD = nullptr;
    manager = std::make_unique<TfrmD>(nullptr);
    manager->initializeDatasets();
    frmD = manager.get();
  }

  // The device configuration's substitution variables, the password flagged secret.
  TSharedNameVariantPairArray deviceVariables() {
    auto pairs = std::make_shared<TDynamicNameVariantPairArray>();
    frmD->getSubstitutionVariables(kDeviceAlias, *pairs);
    return pairs;
  }

  static void append(const std::string& file, const std::string& lines) {
    saveStringToFile(loadStringFromFile(file) + lines, file);
  }

  std::unique_ptr<TfrmD> manager;
  IPtr<IAuxCommandDetailsRepository> repository;
  IPtr<TRobosapienCommands> tables;
};

class JobTables : public JobTablesOn<> {};

}  // namespace jobtables
