// The extended CSV table: condition filters, direct reads and mirrors.
#include "foundation/csv/csv_dataset_extended.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "plat/files.h"

namespace {

// Checks the extended CSV table on a three-row file that is written afresh and opened for each
// test, with the cursor moved to the second row. The tests read whole columns and records past the
// cursor, filter rows by name and value conditions, and take mirrors, which are copies that
// outlive later edits. The filter state links these parts: direct reads and mirrors take a flag
// that says whether hidden rows are left out. The last test saves to disk and reads the bytes
// back.
class CsvExtended : public ::testing::Test {
 protected:
  const std::string file = std::string(std::getenv("HUB_TEST_TMP")) + "/devices.csv";
  void SetUp() override {
    // "cam" and "Cam" differ only in case and share LEVEL 1, so one search can match two rows, and
    // the CaseInsensitive switch decides whether it does.
    ASSERT_TRUE(plat::writeWholeFile(
        file, "ALIAS,LEVEL:%,HOST\r\ncam,1,Alpha\r\narm,2,beta\r\nCam,1,gamma\r\n"));
    t = std::make_unique<TJvCsvDataSetExtended>(nullptr);
    t->SetName("dsDevices");
    t->SetFileName(file);
    t->SetCsvFieldDef("ALIAS,LEVEL:%,HOST");
    t->CsvKeyDef = "ALIAS,HOST";
    t->CaseInsensitive = true;
    t->Open();
    t->Next();  // the cursor the forms show stands on "arm"
  }
  std::string cursorAlias() { return t->FieldByName("ALIAS")->AsString(); }
  std::unique_ptr<TJvCsvDataSetExtended> t;
};

TEST_F(CsvExtended, DirectReadsLeaveTheCursorWhereItIs) {
  std::vector<Variant> levels;
  t->getAllValuesForField_direct("LEVEL", false, levels);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[1].AsInteger(), 2);
  TDynamicStringArray hosts;
  t->getAllValuesForField_strings("HOST", false, hosts);
  EXPECT_EQ(hosts, (TDynamicStringArray{"Alpha", "beta", "gamma"}));
  TDynamicNameVariantPairArray pairs;
  // The last argument names the column that fills xmask; here row 3 gives Cam, 1 and gamma.
  t->nameVariantPairArrayBuilder_direct("ALIAS", "LEVEL", pairs, false, "HOST");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[2].name, "Cam");
  EXPECT_EQ(pairs[2].value.AsInteger(), 1);
  EXPECT_EQ(pairs[2].xmask, "gamma");
  // Empty field names are allowed and yield an empty name and a null value.
  t->nameVariantPairArrayBuilder_direct("", "", pairs, false);
  EXPECT_EQ(pairs[0].name, "");
  EXPECT_TRUE(VarIsNull(pairs[0].value));

  // Case is ignored, so CAM matches rows 1 and 3.
  auto last = t->getRecord_direct("ALIAS", "CAM", false);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->getFieldValue("host").AsString(), "gamma");  // the last match
  EXPECT_FALSE(t->getRecord_direct("ALIAS", "none", false));
  // The reads above walked over all rows; the cursor must still be on row 2 and direct access
  // switched off again.
  EXPECT_EQ(cursorAlias(), "arm");
  EXPECT_EQ(t->RecNo(), 2);
  EXPECT_FALSE(t->directAccess());

  EXPECT_EQ(raisedMessage([&] { t->getAllValuesForField_strings("LEVEL", false, hosts); }),
            "(TJvCsvDataSetExtended.getAllValuesForField_strings) The field named \"LEVEL\" is not "
            "a STRING field");
}

TEST_F(CsvExtended, ConditionFilters) {
  t->CustomFilter(TDynamicNameValuePairArray{{"LEVEL", "1"}});
  EXPECT_EQ(t->RecordCount(), 2);
  EXPECT_EQ(cursorAlias(), "cam");
  // Conditions are joined by "and": ALIAS alone would keep two rows, HOST cuts them to one. The
  // new list replaces the earlier one, or the count below would be 3.
  t->CustomFilter(TDynamicNameValuePairArray{{"ALIAS", "CAM"}, {"HOST", "GAMMA"}});
  EXPECT_EQ(t->RecordCount(), 1);
  EXPECT_EQ(t->filterConditions().size(), 2u);
  // From here case counts, so "Cam" matches the third row only.
  t->CaseInsensitive = false;
  t->CustomFilter(TDynamicNameValuePairArray{{"ALIAS", "Cam"}});
  EXPECT_EQ(t->RecordCount(), 1);

  TDynamicStringArray visible;
  t->getAllValuesForField_strings("HOST", true, visible);
  EXPECT_EQ(visible, (TDynamicStringArray{"gamma"}));
  // With false a hidden row is still found and carries its filtered mark; with true the same
  // search finds nothing.
  auto hiddenToo = t->getRecord_direct("ALIAS", "arm", false);
  ASSERT_TRUE(hiddenToo);
  EXPECT_TRUE(hiddenToo->filtered);
  EXPECT_FALSE(t->getRecord_direct("ALIAS", "arm", true));

  EXPECT_EQ(raisedMessage([&] {
              t->CustomFilter(TDynamicNameValuePairArray{{"NOPE", "1"}});
            }),
            "(TJvCustomCsvDataSet.validateField) Invalid field name: NOPE");
  EXPECT_EQ(t->RecordCount(), 1);  // the rows stay as they were
  EXPECT_EQ(raisedMessage([&] { t->CustomFilter(TDynamicNameValuePairArray{}); }),
            "(TJvCsvDataSetExtended.CustomFilter) the filter conditions array can not be empty.");
}

TEST_F(CsvExtended, MirrorsKeepTheirRowsWhenTheTableChanges) {
  t->CustomFilter(TDynamicNameValuePairArray{{"LEVEL", "1"}});
  auto all = t->createMirror(false);
  // With true only the two visible rows are copied, and hasHiddenRows tells the reader that the
  // copy is incomplete.
  auto shown = t->createMirror(true);
  EXPECT_EQ(all->datasetName, "dsDevices");
  EXPECT_EQ(all->keyFieldNames, (TDynamicStringArray{"ALIAS", "HOST"}));
  EXPECT_EQ(all->getRowCount(), 3);
  EXPECT_FALSE(all->hasHiddenRows);
  EXPECT_EQ(shown->getRowCount(), 2);
  EXPECT_TRUE(shown->hasHiddenRows);

  // The filter has to go first, because row 2 is hidden by it and could not be made current for
  // the deletion.
  t->clearCustomFilter(false);
  t->SetRecNo(2);
  t->Delete();
  t->First();
  t->Edit();
  t->SetFieldValue("HOST", Variant("changed"));
  t->Post();
  // The table has lost "arm" and changed its first HOST, while the mirror still shows both as they
  // were when it was made.
  EXPECT_EQ(all->getRowMirror(1).getFieldValue("ALIAS").AsString(), "arm");
  EXPECT_EQ(all->getRowMirror(0).getFieldValue("HOST").AsString(), "Alpha");
  EXPECT_EQ(all->getRowMirror(1).fields.size(), 3u);
  TDynamicNameVariantPairArray pairs;
  all->nameVariantPairArrayBuilder("ALIAS", "LEVEL", pairs, false);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].value.AsInteger(), 2);
  // The mirror keeps the filter marks of its creation: "arm" is skipped although the table's
  // filter has been cleared since.
  all->nameVariantPairArrayBuilder("ALIAS", "", pairs, true);
  EXPECT_EQ(pairs.size(), 2u);
  EXPECT_TRUE(VarIsNull(pairs[0].value));

  EXPECT_EQ(raisedMessage([&] { all->getRowMirror(3); }),
            "(TJvCsvDatasetMirror.validateNdx) Invalid index for dataset(dsDevices) row index "
            "requested: 3\r\n");
  EXPECT_EQ(raisedMessage([&] { all->getRowMirror(0).getFieldValue("PORT"); }),
            "(TJvCsvDatasetRowMirror.getFieldValue) Invalid field name: PORT");
}

TEST_F(CsvExtended, PostAndSaveAndOpeningByNameKeepsAMirror) {
  t->beginEdit();
  t->SetFieldValue("LEVEL", Variant(5));
  t->postAndSave();
  std::string bytes;
  plat::readWholeFile(file, bytes);
  // The header is saved without its type mark, LEVEL:% becoming LEVEL, so the types must come from
  // the field definitions on the next open.
  EXPECT_EQ(bytes, "ALIAS,LEVEL,HOST\r\ncam,1,Alpha\r\narm,5,beta\r\nCam,1,gamma\r\n");
  EXPECT_FALSE(t->Changed());

  // Open alone makes no mirror; LoadFromFile does, from the rows just saved.
  EXPECT_EQ(t->tableMirror(), nullptr);
  t->LoadFromFile(file);
  ASSERT_NE(t->tableMirror(), nullptr);
  EXPECT_EQ(t->tableMirror()->getRowCount(), 3);
  EXPECT_EQ(t->tableMirror()->getRowMirror(1).getFieldValue("LEVEL").AsInteger(), 5);
}

}  // namespace
