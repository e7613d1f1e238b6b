// The data-set base over a small in-memory store: cursor, states, posting and notifications.
#include "vcl/dataset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"

namespace {

// Records of one string column "NAME"; a record whose name starts with "-" is hidden.
class TMemoryDataSet : public TDataSet {
 public:
  explicit TMemoryDataSet(std::vector<std::string> rows)
      : TDataSet(nullptr), rows_(std::move(rows)) {}
  // Closing has to happen here: once this destructor has finished, a virtual call from the base no
  // longer reaches InternalClose or rows_.
  ~TMemoryDataSet() override { Close(); }

  std::vector<std::string> rows_;
  // Counts the calls of InternalClose, so a test can check that closing reached the store exactly
  // once.
  int closes = 0;

 protected:
  void InternalOpen() override {
    // Cleared first, so opening a second time does not define NAME twice.
    FieldDefs().Clear();
    FieldDefs().Add("NAME", ftString, 20);
  }
  void InternalClose() override { ++closes; }
  int InternalRecordCount() const override { return int(rows_.size()); }
  bool InternalRecordHidden(int i) const override { return rows_[size_t(i)].starts_with("-"); }
  // Picks the string that field reads come from: the edit buffer in dsEdit and dsInsert, otherwise
  // the stored row. It is null when there is no current record, and the pointer holds only until
  // rows_ changes.
  std::string* active() {
    if (State() == dsEdit || State() == dsInsert) return &buffer_;
    return CurrentIndex() < 0 ? nullptr : &rows_[size_t(CurrentIndex())];
  }
  Variant GetFieldData(const TField&) override {
    std::string* r = active();
    return r ? Variant(*r) : Null();
  }
  // Writes go to the buffer alone. The stored row stays as it was until InternalPost, which is why
  // cancelling has nothing to undo in the store.
  void SetFieldData(const TField&, const Variant& v) override { buffer_ = VarToStr(v); }
  void InternalEdit() override { buffer_ = rows_[size_t(CurrentIndex())]; }
  void InternalInitRecord(int, bool) override { buffer_.clear(); }
  // Returns the index of the posted record: the current one for an edit, insertAt for an
  // insertion. The refusal is thrown before rows_ is touched, so a failed post leaves the store
  // unchanged.
  int InternalPost(int insertAt) override {
    if (buffer_ == "bad") throw EDatabaseError("refused");
    if (State() == dsEdit) {
      rows_[size_t(CurrentIndex())] = buffer_;
      return CurrentIndex();
    }
    rows_.insert(rows_.begin() + insertAt, buffer_);
    return insertAt;
  }
  void InternalDelete(int i) override { rows_.erase(rows_.begin() + i); }

 private:
  std::string buffer_;
};

// Moves the cursor of the data set itself, so afterwards it stands at the end with Eof true. The
// lower-case "name" also checks that fields are found regardless of case.
std::vector<std::string> walk(TDataSet& ds) {
  std::vector<std::string> seen;
  for (ds.First(); !ds.Eof(); ds.Next()) seen.push_back(ds.FieldByName("name")->AsString());
  return seen;
}

TEST(DataSet, CursorWalksBothWaysAndStopsAtTheEnds) {
  TMemoryDataSet ds({"a", "b", "c"});
  EXPECT_EQ(ds.State(), dsInactive);
  ds.Open();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(walk(ds), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldValue("NAME").AsString(), "c");  // the last record stays current
  ds.Prior();
  // RecNo counts from 1: the walk ended on record 3, and Prior steps back to 2.
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  ds.SetRecNo(1);
  EXPECT_EQ(ds.FieldValue("NAME").AsString(), "a");
  ds.SetRecNo(9);  // ignored
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(raisedMessage<EDatabaseError>([&] { ds.FieldByName("nope"); }),
            "Field 'nope' not found");
}

TEST(DataSet, HiddenRecordsAreSteppedOverWhileFiltered) {
  TMemoryDataSet ds({"-x", "a", "-y", "b", "-z"});
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 5);
  ds.SetFiltered(true);
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(walk(ds), (std::vector<std::string>{"a", "b"}));
  ds.First();
  // Filtering changes RecordCount but not the numbering: "a" is still record 2 and "b" record 4,
  // because hidden rows keep their numbers.
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_TRUE(ds.Locate("NAME", Variant("B"), loCaseInsensitive));
  EXPECT_EQ(ds.RecNo(), 4);
  // A hidden row is not found even by its exact name, and a failed Locate leaves the cursor on
  // record 4.
  EXPECT_FALSE(ds.Locate("NAME", Variant("-y"), 0));
  EXPECT_EQ(ds.RecNo(), 4);
  // Record 3 is the hidden "-y". Moving to it raises an error, whereas a number past the end is
  // ignored.
  EXPECT_THROW(ds.SetRecNo(3), EDatabaseError);
}

TEST(DataSet, EditInsertAppendPostCancelDelete) {
  TMemoryDataSet ds({"a", "b"});
  ds.Open();
  ds.Next();
  ds.Edit();
  EXPECT_EQ(ds.State(), dsEdit);
  ds.FieldByName("NAME")->SetAsString("B2");
  ds.Post();
  EXPECT_EQ(ds.rows_, (std::vector<std::string>{"a", "B2"}));
  ds.Insert();  // before the current record
  ds.SetFieldValue("NAME", Variant("ins"));
  ds.Post();
  EXPECT_EQ(ds.rows_, (std::vector<std::string>{"a", "ins", "B2"}));
  // The new row takes the place of the current one, index 1, so it becomes record 2 and "B2" moves
  // to record 3.
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Append();
  ds.SetFieldValue("NAME", Variant("app"));
  ds.Post();
  EXPECT_EQ(ds.rows_.back(), "app");
  EXPECT_EQ(ds.RecNo(), 4);
  ds.Edit();
  ds.SetFieldValue("NAME", Variant("lost"));
  ds.Cancel();
  EXPECT_EQ(ds.rows_.back(), "app");
  ds.Edit();
  ds.SetFieldValue("NAME", Variant("bad"));
  EXPECT_THROW(ds.Post(), EDatabaseError);
  EXPECT_EQ(ds.State(), dsEdit);  // a refused post keeps the edit
  ds.Cancel();
  ds.SetRecNo(1);
  ds.Delete();
  EXPECT_EQ(ds.rows_, (std::vector<std::string>{"ins", "B2", "app"}));
  // The cursor keeps its position after a delete, and record 1 is now the row that followed the
  // deleted one.
  EXPECT_EQ(ds.FieldValue("NAME").AsString(), "ins");
  EXPECT_EQ(raisedMessage<EDatabaseError>([&] { ds.FieldByName("NAME")->SetAsString("x"); }),
            "Dataset not in edit or insert mode");
  ds.SetReadOnly(true);
  EXPECT_EQ(raisedMessage<EDatabaseError>([&] { ds.Edit(); }), "Cannot modify a read-only dataset");
}

TEST(DataSet, EditOnAnEmptyDatasetInsertsAndMovingPostsAPendingEdit) {
  TMemoryDataSet ds({});
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(VarIsNull(ds.FieldValue("NAME")));
  // With no record to edit, Edit starts an insertion instead.
  ds.Edit();
  EXPECT_EQ(ds.State(), dsInsert);
  ds.SetFieldValue("NAME", Variant("first"));
  ds.First();  // posts
  EXPECT_EQ(ds.rows_, (std::vector<std::string>{"first"}));
  ds.Close();
  EXPECT_EQ(ds.closes, 1);
  EXPECT_EQ(ds.FieldCount(), 0);
}

TEST(DataSet, DataSourceHearsChangesAndControlsCanBeHeldBack) {
  TMemoryDataSet ds({"a", "b"});
  TDataSource src(nullptr);
  std::vector<std::string> heard;
  src.OnDataChange = [&](TObject*, TField* f) {
    heard.push_back(f ? "field:" + f->FieldName() : "data");
  };
  src.OnStateChange = [&](TObject*) { heard.push_back("state"); };
  src.OnUpdateData = [&](TObject*) {
    heard.push_back("update");
    // Runs during Post, so this value replaces the "x" set before it and causes a second field
    // notification.
    ds.SetFieldValue("NAME", Variant("from editor"));
  };
  src.SetDataSet(&ds);
  // Drops whatever attaching the data set reported, so the checks below start from Open.
  heard.clear();
  ds.Open();
  EXPECT_EQ(heard, (std::vector<std::string>{"state", "data"}));
  heard.clear();
  ds.Edit();
  ds.SetFieldValue("NAME", Variant("x"));
  ds.Post();
  EXPECT_EQ(ds.rows_[0], "from editor");
  // Edit gives "state" and "data", the assignment "field:NAME". Post then asks for the update,
  // whose handler writes the field again, and ends with "state" and "data".
  EXPECT_EQ(heard, (std::vector<std::string>{"state", "data", "field:NAME", "update", "field:NAME",
                                             "state", "data"}));
  heard.clear();
  ds.DisableControls();
  // The calls nest: two disables need two enables, and the moves made in between are reported as
  // one "data" after the second enable.
  ds.DisableControls();
  ds.Next();
  ds.First();
  ds.EnableControls();
  EXPECT_TRUE(heard.empty());
  ds.EnableControls();
  EXPECT_EQ(heard, (std::vector<std::string>{"data"}));
  src.SetDataSet(nullptr);
  heard.clear();
  ds.Next();
  EXPECT_TRUE(heard.empty());
}

TEST(DataSet, DataSourceLetsGoOfAFreedDataSet) {
  auto* ds = new TMemoryDataSet({"a"});
  TDataSource src(nullptr);
  src.SetDataSet(ds);
  // Deleted while still attached: the source must drop its pointer by itself, or it would be left
  // dangling.
  delete ds;
  EXPECT_EQ(src.DataSet(), nullptr);
}

}  // namespace
