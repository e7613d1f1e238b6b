/*
 * Builds a form in code, loads the one record of a table into its edits, and writes the edits back
 * on save. The first start-up message triggers the load, and later ones are ignored. The address
 * lives in four edits but in a single column, so loading splits it and saving joins it with dots.
 * Loading deciphers the two login columns, and saving passes them through the matching store call.
 * Loading, checking and saving must run on the thread the checker accepts.
 */
#include "robot/device_config_editor_frame.h"

#include "foundation/csv/global_dataset_manager.h"
#include "foundation/messaging/message_numbers.h"
#include "foundation/system/controls_windows.h"
#include "foundation/text/encodings.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"
#include "shellkit/help_frames.h"
#include "vcl/dialogs.h"
#include "vcl/edit.h"
#include "vcl/group_box.h"
#include "vcl/label.h"
#include "vcl/named_child.h"

namespace {

// The opening parenthesis belongs to the raised messages, which add the method name and the
// closing one; save strips it where a bare name is needed.
constexpr const char* kWhere = "(TframeDeviceConfigEditor.";

// Tests the manager before its table, since reading the table through a null manager would crash.
// The method name goes into the message, so the error shows which operation needed the table.
TJvCsvDataSetExtended* deviceTable(const char* method) {
  if (!frmD || !frmD->jvdsetDeviceConfig)
    throw Exception(std::string(kWhere) + method + ") The device configuration table is unassigned.");
  return frmD->jvdsetDeviceConfig;
}

}  // namespace

TframeDeviceConfigEditor::TframeDeviceConfigEditor(TComponent* AOwner) : TFrame(AOwner) {
  SetBounds(0, 0, 560, 300);
  grpEditDeviceConfiguration = newNamedChild<TGroupBox>(this, this, "grpEditDeviceConfiguration");
  grpEditDeviceConfiguration->SetCaption("Edit Device Configuration");
  grpEditDeviceConfiguration->SetBounds(0, 0, 330, 300);
  grpEditDeviceConfiguration->SetAlign(alLeft);
  TGroupBox* g = grpEditDeviceConfiguration;
  // One row a field: its label above, its edit below.
  int top = 20;
  // Both lambdas place controls at the shared top. A row moves it down 18 past its label, and the
  // caller adds 30 after the edit. The first label is thus at 20, its edit at 38 and the next
  // label at 68, so calls must stay in visual order.
  const auto row = [&](TLabel*& label, const char* labelName, const char* caption) {
    label = newNamedChild<TLabel>(this, g, labelName);
    label->SetCaption(caption);
    label->SetBounds(10, top, 280, 16);
    top += 18;
  };
  const auto edit = [&](TEdit*& e, const char* name, int left, int width) {
    e = newNamedChild<TEdit>(this, g, name);
    e->SetBounds(left, top, width, 22);
  };
  row(lblDeviceAlias, "lblDeviceAlias", "Device Alias");
  edit(txtDeviceAlias, "txtDeviceAlias", 10, 280);
  txtDeviceAlias->SetMaxLength(40);
  txtDeviceAlias->SetCharCase(ecUpperCase);
  top += 30;
  row(lblIPAddress, "lblIPAddress", "IP Address");
  TEdit** parts[] = {&txtIPAddress_1, &txtIPAddress_2, &txtIPAddress_3, &txtIPAddress_4};
  // The boxes start at 10, 56, 102 and 148, each 40 wide. The last ends at 188, which leaves the
  // address view free to start at 196. Each change in a box rebuilds that view from all four.
  for (int i = 0; i < 4; ++i) {
    edit(*parts[i], ("txtIPAddress_" + IntToStr(int64_t(i + 1))).c_str(), 10 + i * 46, 40);
    (*parts[i])->SetMaxLength(3);
    (*parts[i])->OnChange = [this](TObject*) { showAddressView(); };
  }
  lblIPAddressView = newNamedChild<TLabel>(this, g, "lblIPAddressView");
  lblIPAddressView->SetAutoSize(false);  // room for "255.255.255.255"
  lblIPAddressView->SetCaption("");
  lblIPAddressView->SetBounds(196, top + 3, 124, 16);
  top += 30;
  row(lblPortNumber, "lblPortNumber", "Port Number");
  edit(txtPortNumber, "txtPortNumber", 10, 80);
  txtPortNumber->SetMaxLength(6);
  top += 30;
  row(lblUserName, "lblUserName", "User Name");
  edit(txtUserName, "txtUserName", 10, 280);
  txtUserName->SetHint("Enter the user name you use to access the robot as an Administrator");
  top += 30;
  row(lblPassword, "lblPassword", "Password");
  edit(txtPassword, "txtPassword", 10, 280);
  txtPassword->SetPasswordChar('*');
  frameHelpInstructions1 =
      newNamedChild<TframeHelpInstructionsLite>(this, this, "frameHelpInstructions1");
  // Takes the space that the left-aligned group leaves: 230 of the initial 560 in width.
  frameHelpInstructions1->SetAlign(alClient);
  SetMessageHandler(WM_FRAMESTARTUP, &TframeDeviceConfigEditor::WMFrameStartup);
}

void TframeDeviceConfigEditor::WMFrameStartup(TMessage&) {
  if (loaded_) return;
  // Set before the load, so a load that raises is not repeated by the next start-up message. A
  // direct call to updateConfigurationFields still loads again.
  loaded_ = true;
  updateConfigurationFields();
}

void TframeDeviceConfigEditor::showAddressView() { lblIPAddressView->SetCaption(ipAddressText()); }

// Joins without checking, because the view also shows half-typed addresses: with only the first
// and last boxes filled with 10 and 1, the text is "10...1".
std::string TframeDeviceConfigEditor::ipAddressText() const {
  return Trim(txtIPAddress_1->GetText()) + "." + Trim(txtIPAddress_2->GetText()) + "." +
         Trim(txtIPAddress_3->GetText()) + "." + Trim(txtIPAddress_4->GetText());
}

void TframeDeviceConfigEditor::updateConfigurationFields() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  TJvCsvDataSetExtended* table = deviceTable("updateConfigurationFields");
  // Counted before any edit is touched, so a table with two records raises and leaves the form as
  // it was.
  if (table->RecordCount() > 1)
    throw Exception(std::string(kWhere) +
                    "updateConfigurationFields) More than one record found in the configuration "
                    "database.  Currently this is not supported.");
  TEdit* edits[] = {txtDeviceAlias, txtIPAddress_1, txtIPAddress_2, txtIPAddress_3,
                    txtIPAddress_4, txtPortNumber,  txtUserName,    txtPassword};
  if (table->RecordCount() == 0) {
    // An empty table is a normal state: the form is cleared for a first entry, and save then
    // appends the record.
    for (TEdit* e : edits) e->SetText("");
    return;
  }
  table->First();
  TDynamicIntegerArray address;
  // Parsed before the first edit is set, so a malformed stored address raises while the form still
  // shows its former contents.
  ipAddressStringToArray(table->FieldByName("IP_ADDRESS")->AsString(), address);
  txtDeviceAlias->SetText(table->FieldByName("DEVICE_ALIAS")->AsString());
  TEdit* parts[] = {txtIPAddress_1, txtIPAddress_2, txtIPAddress_3, txtIPAddress_4};
  for (int i = 0; i < 4; ++i) parts[i]->SetText(IntToStr(int64_t(address[i])));
  txtPortNumber->SetText(table->FieldByName("PORT_NUMBER")->AsString());
  txtUserName->SetText(
      TDatasetManagerForm::decipherStoredPassword(table->FieldByName("USER_NAME")->AsString()));
  txtPassword->SetText(
      TDatasetManagerForm::decipherStoredPassword(table->FieldByName("PASSWORD")->AsString()));
}

// The leading :: picks the free function of the same name; without it the method would call itself
// without end.
bool TframeDeviceConfigEditor::getAllFieldsHaveValues() { return ::getAllFieldsHaveValues(this); }

bool TframeDeviceConfigEditor::checkFieldValues() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  // The warning has already been shown by this call, so returning at once keeps the user from
  // seeing it twice.
  if (!getAllFieldsHaveValues()) return false;
  for (TEdit* part : {txtIPAddress_1, txtIPAddress_2, txtIPAddress_3, txtIPAddress_4}) {
    const std::string text = Trim(part->GetText());
    int32_t value = -1;
    bool digits = !text.empty();
    // Digits are tested one by one so that signs and prefixes are refused before the conversion is
    // tried: "+12" and "1a" fail here, while "256" passes and is stopped by the upper bound.
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (!digits || !TryStrToInt(text, value) || value < 0 || value > 255) {
      // Returns at the first bad part, so several bad parts still give one warning.
      MessageDlg(DEVICE_CONFIG_FIELDS_WARNING, mtWarning, TMsgDlgButtons{mbOK}, 0);
      return false;
    }
  }
  return true;
}

void TframeDeviceConfigEditor::save() {
  HUB_CHECK_CALLED_ON_VALID_THREAD(ownerThread_);
  if (!getAllFieldsHaveValues())
    throw Exception(std::string(kWhere) + "save) All fields do not have valid values yet.");
  TJvCsvDataSetExtended* table = deviceTable("save");
  // Converted before the table is touched, so a port such as "80a" raises without leaving an
  // appended or half-edited record behind.
  const int32_t port = StrToInt(Trim(txtPortNumber->GetText()));
  // Appending only when the table is empty keeps it to the single record that
  // updateConfigurationFields accepts.
  if (table->RecordCount() == 0)
    table->Append();
  else
    table->First();
  table->beginEdit();
  table->FieldByName("DEVICE_ALIAS")->SetAsString(Trim(txtDeviceAlias->GetText()));
  table->FieldByName("PORT_NUMBER")->SetValue(Variant(port));
  table->FieldByName("IP_ADDRESS")->SetAsString(ipAddressText());
  // The data store deciphers both columns of the login when it reads the record back.
  const std::string caller = std::string(kWhere).substr(1) + "save";
  // The caller text passed here is "TframeDeviceConfigEditor.save", without the parenthesis.
  TDatasetManagerForm::setStoredPasswordField(table, "USER_NAME", Trim(txtUserName->GetText()),
                                              caller);
  TDatasetManagerForm::setStoredPasswordField(table, "PASSWORD", Trim(txtPassword->GetText()),
                                              caller);
  // Comes last, so a raise while a field is being set means nothing has been posted by this save.
  table->postAndSave();
}
