// The CSV table's row filter, direct access during it, and its field checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/csv/csv_dataset.h"
#include "plat/files.h"

namespace {

// Checks how a callback filter hides rows of a five-row CSV table and how the cursor, counts,
// searches and errors behave meanwhile. CustomFilter asks the callback about the rows one by one,
// with field reads redirected to the row in question, and stores a mark per row. shown() then
// walks the visible rows with the cursor, while flags() reads the marks by index without moving
// it. Several tests make the callback or a move fail and check that the table is left usable.
class CsvFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string file = std::string(std::getenv("HUB_TEST_TMP")) + "/users.csv";
    ASSERT_TRUE(plat::writeWholeFile(
        file, "NAME,LEVEL:%\r\nann,1\r\nbob,2\r\ncid,1\r\ndan,2\r\neve,2\r\n"));
    t = std::make_unique<TJvCsvDataSet>(nullptr);
    t->SetFileName(file);
    t->SetCsvFieldDef("NAME,LEVEL:%");
    t->CsvKeyDef = "NAME";
    t->Open();
  }
  std::vector<std::string> shown() {
    std::vector<std::string> names;
    // Leaves the cursor at the end of the table, so a check of the current record has to come
    // before this call.
    for (t->First(); !t->Eof(); t->Next()) names.push_back(t->FieldByName("NAME")->AsString());
    return names;
  }
  std::vector<bool> flags() {
    std::vector<bool> f;
    // Indexes count from 0 and include hidden rows, whereas RecNo counts from 1.
    for (int i = 0; i < t->getRowCount(); ++i) f.push_back(t->getRowFilteredStatus(i));
    return f;
  }
  std::unique_ptr<TJvCsvDataSet> t;
};

TEST_F(CsvFilter, TheCallbackReadsTheRowItDecidesWhileTheCursorStays) {
  t->Next();  // bob
  std::vector<std::string> seen;
  // The cursor stands on bob throughout, yet FieldByName has to answer for the row being decided;
  // otherwise seen would hold "bob" five times.
  t->CustomFilter([&](TJvCustomCsvDataSet* ds, int) {
    seen.push_back(ds->FieldByName("NAME")->AsString());
    return ds->FieldByName("LEVEL")->AsInteger() == 2;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"ann", "bob", "cid", "dan", "eve"}));
  EXPECT_TRUE(t->Filtered());
  EXPECT_EQ(t->RecordCount(), 3);
  EXPECT_EQ(t->filteredCount(), 2);
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "bob");  // the first kept row
  EXPECT_EQ(shown(), (std::vector<std::string>{"bob", "dan", "eve"}));
  EXPECT_EQ(flags(), (std::vector<bool>{true, false, true, false, false}));
  // Record numbers count hidden rows too: 4 is dan, although it is only the second row shown.
  // Clearing with true keeps the cursor there.
  t->SetRecNo(4);
  t->clearCustomFilter(true);
  EXPECT_FALSE(t->Filtered());
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "dan");
  EXPECT_EQ(t->RecordCount(), 5);
}

TEST_F(CsvFilter, MovingPastTheLastKeptRowEndsTheTable) {
  t->CustomFilter(
      [](TJvCustomCsvDataSet* ds, int) { return ds->FieldByName("NAME")->AsString() < "d"; });
  t->Last();
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "cid");
  t->First();
  // From ann the first two moves reach bob and cid; the third finds only hidden rows, sets Eof and
  // leaves the cursor on cid.
  t->Next();
  t->Next();
  t->Next();
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "cid");
}

TEST_F(CsvFilter, RejectingEveryRowLeavesNothingToBrowse) {
  t->CustomFilter([](TJvCustomCsvDataSet*, int) { return false; });
  EXPECT_TRUE(t->allHidden());
  EXPECT_EQ(t->RecordCount(), 0);
  EXPECT_TRUE(t->Eof());
  // With no visible row, a read gives null instead of the values of a hidden one.
  EXPECT_TRUE(VarIsNull(t->FieldValue("NAME")));
  EXPECT_TRUE(VarIsNull(t->FieldValue("LEVEL")));
}

TEST_F(CsvFilter, ARaisingCallbackLeavesNoRowFlagged) {
  t->CustomFilter(
      [](TJvCustomCsvDataSet* ds, int) { return ds->FieldByName("LEVEL")->AsInteger() == 1; });
  EXPECT_EQ(t->RecordCount(), 2);
  EXPECT_EQ(raisedMessage([&] {
              // Rows 0 to 2 have been rejected by the time row 3 raises. Those marks and the ones
              // of the earlier filter must all be gone, since a half-applied filter would hide
              // rows at random.
              t->CustomFilter([](TJvCustomCsvDataSet*, int row) {
                if (row == 3) throw Exception("callback failed");
                return false;
              });
            }),
            "callback failed");
  EXPECT_EQ(flags(), std::vector<bool>(5, false));
  EXPECT_FALSE(t->Filtered());
  // A lock still held after the exception would shut out other threads.
  EXPECT_EQ(t->lock().LockCount(), 0);
  t->First();
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "ann");  // reads follow the cursor again

  // Appending from inside the callback is refused the same way.
  EXPECT_EQ(raisedMessage<EJvCsvDataSetError>([&] {
              t->CustomFilter([](TJvCustomCsvDataSet* ds, int) {
                ds->Append();
                return true;
              });
            }),
            "(TJvCustomCsvDataSet.GetActiveRecordBuffer) Appends and Inserts must not take place "
            "during a Direct "
            "Access operation.");
  // The refused Append must leave no half-made record: the table is back in browse state with its
  // five rows.
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_EQ(flags(), std::vector<bool>(5, false));
  EXPECT_EQ(t->getRowCount(), 5);
}

TEST_F(CsvFilter, AnEmptyTableStaysUnfiltered) {
  t->emptyAllRecords();
  t->CustomFilter([](TJvCustomCsvDataSet*, int) { return true; });
  EXPECT_FALSE(t->Filtered());
  // The missing callback is reported even though the table has no rows to ask it about.
  EXPECT_EQ(raisedMessage<EAssertionFailed>([&] { t->CustomFilter(nullptr); }),
            "(TJvCustomCsvDataSet.CustomFilter) Filter Callback function is unassigned.");
}

TEST_F(CsvFilter, FindingAHiddenRow) {
  t->CustomFilter(
      [](TJvCustomCsvDataSet* ds, int) { return ds->FieldByName("NAME")->AsString() != "cid"; });
  // With true the hidden match simply counts as not found; with false the search tries to move to
  // it and raises.
  EXPECT_FALSE(t->FindByCsvKey("cid", true));
  EXPECT_EQ(raisedMessage<EJvCsvDataSetError>([&] { t->FindByCsvKey("cid", false); }),
            "(FindByCsvKey.SetRecNo) Record position changed after calling Resync.\r\n"
            "Most likely this happened because the Located record is currently being filtered.");
  EXPECT_EQ(raisedMessage<EJvCsvDataSetError>([&] { t->SetRecNo(3); }),
            "(TJvCustomCsvDataSet.SetRecNo) Record position changed after calling Resync.\r\n"
            "Most likely this happened because the Located record is currently being filtered.");
  EXPECT_TRUE(t->FindByCsvKey("dan"));
  // The hidden cid is still counted, so dan keeps number 4.
  EXPECT_EQ(t->RecNo(), 4);
}

TEST_F(CsvFilter, FieldChecks) {
  // Five rows have the indexes 0 to 4, so 5 is the first invalid one.
  EXPECT_EQ(raisedMessage<EJvCsvDataSetError>([&] { t->getRowFilteredStatus(5); }),
            "(TJvCustomCsvDataSet.getRowFilteredStatus) Invalid row index.");
  EXPECT_EQ(raisedMessage<EJvCsvDataSetError>([&] { t->validateField("AGE"); }),
            "(TJvCustomCsvDataSet.validateField) Invalid field name: AGE");
  t->validateField("level");
  // The first argument only names the caller in the error text. A matching type returns quietly.
  t->checkFieldDataType("Caller.method", "NAME", "STRING", ftString);
  EXPECT_EQ(raisedMessage<EJvCsvDataSetError>(
                [&] { t->checkFieldDataType("Caller.method", "LEVEL", "STRING", ftString); }),
            "(Caller.method) The field named \"LEVEL\" is not a STRING field");
}

}  // namespace
