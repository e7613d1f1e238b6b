#pragma once
// TframeDeviceConfigEditor ("Edit Device Configuration"): the editor of the one record of the
// device configuration table (device-config.csv of the global dataset manager): the robot's
// alias, its address in four boxes, its port and the administrator's login. The login's user
// name and password are stored in the stored-password form (the data store reads them back
// deciphered), never in clear. The record is loaded on the first frame start-up message.
//
// GUI thread only. It never writes the table but in save, and never shows the password.
#include <string>

#include "plat/thread_checker.h"
#include "rtl/object.h"
#include "vcl/forms.h"

class TEdit;
class TGroupBox;
class TLabel;
class TMessage;
class TframeHelpInstructionsLite;

inline constexpr const char* DEVICE_CONFIG_FIELDS_WARNING =
    "All fields must contain valid values.  Please go back and recheck your entries.";

class TframeDeviceConfigEditor : public TFrame {
 public:
  RTL_CLASS_NAME(TframeDeviceConfigEditor, TFrame)
  explicit TframeDeviceConfigEditor(TComponent* AOwner);

  TGroupBox* grpEditDeviceConfiguration;
  TLabel* lblDeviceAlias;
  TEdit* txtDeviceAlias;
  TLabel* lblIPAddress;
  TEdit* txtIPAddress_1;
  TEdit* txtIPAddress_2;
  TEdit* txtIPAddress_3;
  TEdit* txtIPAddress_4;
  TLabel* lblIPAddressView;
  TLabel* lblPortNumber;
  TEdit* txtPortNumber;
  TLabel* lblUserName;
  TEdit* txtUserName;
  TLabel* lblPassword;
  TEdit* txtPassword;
  TframeHelpInstructionsLite* frameHelpInstructions1;

  // Fills the edits from the table's record (none: all cleared). More than one record raises
  // "(TframeDeviceConfigEditor.updateConfigurationFields) More than one record found in the
  // configuration database.  Currently this is not supported."; a stored address that is not
  // four numbers raises ipAddressStringToArray's error.
  void updateConfigurationFields();
  // Every edit holds a non-blank text; else the designed warning, once, and False.
  bool getAllFieldsHaveValues();
  // getAllFieldsHaveValues, then each address part a number 0..255 (else the same warning,
  // once, and False).
  bool checkFieldValues();
  // Writes the edits to the record (appended when there is none) and saves the table. An
  // incomplete form raises "(TframeDeviceConfigEditor.save) All fields do not have valid values
  // yet."; a port that is not a number raises the conversion error.
  void save();
  // The four address parts joined by ".", each trimmed.
  std::string ipAddressText() const;

 private:
  void WMFrameStartup(TMessage& message);
  void showAddressView();
  bool loaded_ = false;
  plat::ThreadChecker ownerThread_;
};
