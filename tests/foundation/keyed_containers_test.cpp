/*
 * Tests three containers and a collection built on the first: a map from normalized keys to
 * reference-counted interfaces, the operation state collection that adds a type check to it, a
 * queue-like store of strings, and a sorted container that owns its objects. Small helper classes
 * count live instances or record calls, which makes ownership and call order visible. Error cases
 * compare the exact message, including the method name in it. One test runs several writers
 * against a reader to show that a replacement is seen as a single step.
 */
#include "foundation/records/keyed_containers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"
#include "plat/files.h"
#include "rtl/sysutils.h"

namespace {

// ---------------------------------------------------------------- interface map

// Counts its live instances, so a test sees when the last reference went.
class TProbe : public TInterfacedObject {
 public:
  // The counter is held by reference and has to outlive the probes. It is atomic because the
  // threaded test creates and frees probes on several threads.
  explicit TProbe(std::atomic<int>& live) : live_(live) { ++live_; }

 protected:
  // Protected, so a probe goes away through its reference count and not by a direct delete.
  ~TProbe() override { --live_; }

 private:
  std::atomic<int>& live_;
};

// Shows the keys in the map's order.
class TKeyedMap : public TStringListForInterfaces {
 public:
  // Copies the keys out during the walk, in the form in which the map stores them.
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    forEachEntry([&](const std::string& key, const IPtr<IInterface>&) { out.push_back(key); });
    return out;
  }
};

TEST(StringListForInterfaces, KeyIsTrimmedAndUpperCased) {
  std::atomic<int> live{0};
  TStringListForInterfaces map;
  IPtr<IInterface> probe(new TProbe(live));
  map.Add("  key\t", probe);

  // Lookups go through the same trimming and upper-casing as Add, so all three spellings reach the
  // entry stored as "KEY".
  for (const char* asked : {"KEY", "key", " Key "}) {
    IPtr<IInterface> found;
    EXPECT_TRUE(map.find(asked, found)) << asked;
    EXPECT_EQ(found, probe) << asked;
  }
  // The message shows the normalized key, not the text that was passed in.
  EXPECT_EQ(raisedMessage([&] { map.Add("key", probe); }),
            "(TStringListForInterfaces.Add) Duplicate key: KEY");
  EXPECT_EQ(map.getCount(), 1);
}

TEST(StringListForInterfaces, BlankKeyRaisesWithTheCallerName) {
  TStringListForInterfaces map;
  IPtr<IInterface> found;
  struct Case {
    const char* caller;
    // Wraps methods with different parameters in one signature, so a single loop can feed blank
    // keys to them.
    std::function<void(const std::string&)> call;
  };
  const std::vector<Case> cases = {
      {"TStringListForInterfaces.Add", [&](const std::string& k) { map.Add(k, nullptr); }},
      {"TStringListForInterfaces.Remove", [&](const std::string& k) { map.Remove(k, false); }},
      {"TStringListForInterfaces.Replace",
       [&](const std::string& k) { map.Replace(k, nullptr, false); }},
      {"TStringListForInterfaces.find", [&](const std::string& k) { map.find(k, found); }},
  };
  for (const Case& c : cases)
    for (const char* key : {"", "   ", " \t\r\n "})
      EXPECT_EQ(raisedMessage([&] { c.call(key); }),
                "(" + std::string(c.caller) + "::prepKey) Key is empty.")
          << c.caller << " [" << key << "]";
  // The key is checked before anything is stored, so a refused Add leaves no entry.
  EXPECT_EQ(map.getCount(), 0);
}

TEST(StringListForInterfaces, HoldsExactlyOneReferencePerEntry) {
  std::atomic<int> live{0};
  // The raw pointer is kept to read the count and owns nothing; it stays valid as long as mine
  // holds its reference.
  auto* raw = new TProbe(live);
  IPtr<IInterface> mine(raw);
  {
    TStringListForInterfaces map;
    map.Add("a", mine);
    // One reference is held by mine and one by the map. The found pointer below raises this to 3
    // until its block ends.
    EXPECT_EQ(raw->RefCount(), 2);
    {
      IPtr<IInterface> found;
      ASSERT_TRUE(map.find("a", found));
      EXPECT_EQ(raw->RefCount(), 3);
    }
    EXPECT_TRUE(map.Remove("A", true));
    EXPECT_EQ(raw->RefCount(), 1);
    map.Add("b", mine);
    // The map is the sole owner of this probe, so its end shows that destruction releases entries.
    map.Add("c", IPtr<IInterface>(new TProbe(live)));
    EXPECT_EQ(live, 2);
  }  // destruction releases what the map held
  EXPECT_EQ(raw->RefCount(), 1);
  EXPECT_EQ(live, 1);
}

TEST(StringListForInterfaces, RemoveOfAMissingKey) {
  TStringListForInterfaces map;
  map.Add("present", nullptr);
  // The flag chooses between a false result and an exception; either way the other entry stays.
  EXPECT_FALSE(map.Remove("absent", false));
  EXPECT_EQ(raisedMessage([&] { map.Remove(" absent ", true); }),
            "(TStringListForInterfaces.Remove) Key does not exist: ABSENT");
  EXPECT_EQ(map.getCount(), 1);
}

TEST(StringListForInterfaces, FindOfAMissingKeyGivesNilAndDropsTheOldReference) {
  std::atomic<int> live{0};
  TStringListForInterfaces map;
  // This pointer holds the only reference to the probe, so clearing it on a failed find must free
  // the object.
  IPtr<IInterface> out(new TProbe(live));
  EXPECT_FALSE(map.find("nothing", out));
  EXPECT_FALSE(out);
  EXPECT_EQ(live, 0);
}

TEST(StringListForInterfaces, ReplaceOfAPresentKeyReleasesTheOldReference) {
  // Separate counters tell the release of the old object from the life of the new one.
  std::atomic<int> liveOld{0}, liveNew{0};
  TStringListForInterfaces map;
  map.Add("k", IPtr<IInterface>(new TProbe(liveOld)));
  IPtr<IInterface> replacement(new TProbe(liveNew));

  EXPECT_TRUE(map.Replace(" K ", replacement, true));
  // The map held the last reference to the old object, so the count drops to 0 as soon as Replace
  // returns.
  EXPECT_EQ(liveOld, 0);
  IPtr<IInterface> found;
  ASSERT_TRUE(map.find("k", found));
  EXPECT_EQ(found, replacement);
  EXPECT_EQ(map.getCount(), 1);
}

TEST(StringListForInterfaces, ReplaceOfAMissingKey) {
  std::atomic<int> live{0};
  TStringListForInterfaces map;
  IPtr<IInterface> probe(new TProbe(live));

  // The message names Remove because Replace calls it first. Its exception stops Replace before
  // the Add, so the new object is not stored.
  EXPECT_EQ(raisedMessage([&] { map.Replace("gone", probe, true); }),
            "(TStringListForInterfaces.Remove) Key does not exist: GONE");
  EXPECT_EQ(map.getCount(), 0);

  // The result tells whether the key was there: false here because it was added, true when an
  // entry was swapped.
  EXPECT_FALSE(map.Replace("gone", probe, false));  // added
  IPtr<IInterface> found;
  EXPECT_TRUE(map.find("GONE", found));
  EXPECT_EQ(found, probe);
}

// Replace runs the virtual Remove and Add under one hold of the lock.
class TRecordingMap : public TStringListForInterfaces {
 public:
  std::vector<std::string> calls;
  void Add(const std::string& key, const IPtr<IInterface>& intf) override {
    // Records the key as received, before the base class normalizes it, so the log shows what
    // Replace passed on.
    calls.push_back("Add " + key);
    TStringListForInterfaces::Add(key, intf);
  }
  bool Remove(const std::string& key, bool raiseIfMissing) override {
    calls.push_back("Remove " + key);
    return TStringListForInterfaces::Remove(key, raiseIfMissing);
  }
};

TEST(StringListForInterfaces, ReplaceGoesThroughRemoveAndAdd) {
  TRecordingMap map;
  map.Add("x", nullptr);
  // Drops the record of the Add used for setup.
  map.calls.clear();
  map.Replace(" x", nullptr, true);
  // Replace was given " x", but both calls received "X": it prepares the key before handing it on.
  EXPECT_EQ(map.calls, (std::vector<std::string>{"Remove X", "Add X"}));
}

TEST(StringListForInterfaces, KeysKeepTheListOrderWithoutRegardToCase) {
  TKeyedMap map;
  for (const char* k : {"b", "_x", "a", "10", "9"}) map.Add(k, nullptr);
  // Keys compare as text, so "10" comes before "9". The underscore sorts ahead of the letters,
  // although its byte value is above that of "A".
  EXPECT_EQ(map.keys(), (std::vector<std::string>{"10", "9", "_X", "A", "B"}));
}

// Keys are upper-cased on the Windows-1252 table and accented keys sort with their letter.
TEST(StringListForInterfaces, EightBitKeysFollowTheWindows1252Table) {
  TKeyedMap map;
  for (const char* k : {"zoo", "\xE9t\xE9", "f", "\xE4pfel", "e", "b"}) map.Add(k, nullptr);
  // By byte value the accented keys would come after "ZOO". Here they sort beside their base
  // letter, between "E" and "F" for example.
  EXPECT_EQ(map.keys(), (std::vector<std::string>{"\xC4PFEL", "B", "E", "\xC9T\xC9", "F", "ZOO"}));
  IPtr<IInterface> found;
  EXPECT_TRUE(map.find(" \xC9T\xE9 ", found));
  EXPECT_EQ(raisedMessage([&] { map.Add("\xC9T\xC9", nullptr); }),
            "(TStringListForInterfaces.Add) Duplicate key: \xC9T\xC9");
  // One key for each pair that the case table pairs, and for nothing else.
  for (int a = 1; a < 256; ++a) {
    // Such a key would be trimmed to nothing and raise; the inner loop starts at 33 for the same
    // reason.
    if (a <= ' ') continue;  // trimmed away
    // A new map for each byte holds that one key, so a hit can come from no other entry.
    TStringListForInterfaces one;
    one.Add(std::string(1, char(a)), nullptr);
    for (int b = 33; b < 256; ++b)
      ASSERT_EQ(one.find(std::string(1, char(b)), found),
                AnsiSameText(std::string(1, char(a)), std::string(1, char(b))))
          << a << " " << b;
  }
}

TEST(StringListForInterfaces, ReaderNeverSeesAReplacedKeyMissing) {
  std::atomic<int> live{0};
  TStringListForInterfaces map;
  map.Add("shared", IPtr<IInterface>(new TProbe(live)));
  std::atomic<bool> done{false};
  // Counts two kinds of failure: a lookup that finds nothing, and an exception in a writer.
  std::atomic<int> misses{0};

  std::thread reader([&] {
    IPtr<IInterface> found;
    while (!done)
      if (!map.find("shared", found) || !found) ++misses;
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w)
    writers.emplace_back([&, w] {
      // An exception that leaves a thread function ends the whole program, so it is caught and
      // counted instead.
      try {
        for (int i = 0; i < 2000; ++i) {
          map.Replace("shared", IPtr<IInterface>(new TProbe(live)), true);
          // The name is unique to writer and round, such as "w1_17", so Add and Remove cannot
          // clash with another thread. They keep the list growing and shrinking while "shared" is
          // being looked up.
          std::string own = "w" + IntToStr(w) + "_" + IntToStr(i);
          map.Add(own, nullptr);
          map.Remove(own, true);
        }
      } catch (const Exception&) {
        ++misses;  // another writer's Replace was seen half done
      }
    });
  // The writers must finish first; the reader loops until done is set, so joining it earlier would
  // hang.
  for (auto& t : writers) t.join();
  done = true;
  reader.join();

  EXPECT_EQ(misses, 0);
  EXPECT_EQ(map.getCount(), 1);
  // Of the 6001 probes created, only the last one stored may remain, which shows that no
  // replacement leaked.
  EXPECT_EQ(live, 1);
}

// ---------------------------------------------------------------- operation states

IPtr<IOperationState> newState(uint8_t state) {
  IPtr<IOperationState> s;
  newOperationState(s);
  s->setState(state);
  return s;
}

TEST(OperationStateCollection, AddAndFind) {
  TOperationStateCollection states;
  IPtr<IOperationState> s = newState(OPERATION_STATE_FAILED);
  states.addOpState("statemPrepareSkypeEnvironment_", s);

  IPtr<IOperationState> found;
  ASSERT_TRUE(states.findOpState(" STATEMPREPARESKYPEENVIRONMENT_ ", found));
  EXPECT_EQ(found, s);
  EXPECT_TRUE(found->isFailed());

  // Set to a real object first, so the failed find has something to clear.
  found = s;
  EXPECT_FALSE(states.findOpState("other", found));
  EXPECT_FALSE(found);
  EXPECT_EQ(
      raisedMessage([&] { states.addOpState("statemprepareskypeenvironment_", newState(0)); }),
      "(TStringListForInterfaces.Add) Duplicate key: STATEMPREPARESKYPEENVIRONMENT_");
}

TEST(OperationStateCollection, AnEntryThatIsNoOperationStateRaises) {
  std::atomic<int> live{0};
  TOperationStateCollection states;
  // The inherited Add takes any interface, so a foreign object can get in; the type is checked
  // when it is looked up.
  states.Add("stranger", IPtr<IInterface>(new TProbe(live)));
  IPtr<IOperationState> found = newState(0);
  // This message carries the key as the caller gave it, so its leading space adds a second blank
  // after "Key:".
  EXPECT_EQ(
      raisedMessage([&] { states.findOpState(" stranger", found); }),
      "(TOperationStateCollection.findOpState) The returned interface object does not support "
      "IOperationState.  Key:  stranger");
  // The old reference is dropped even though the call ends in an exception.
  EXPECT_FALSE(found);
}

TEST(OperationStateCollection, ReplaceSwapsOrAdds) {
  TOperationStateCollection states;
  IPtr<IOperationState> first = newState(OPERATION_STATE_PENDING);
  states.addOpState("op", first);
  // RefCount is not reached through the interface, hence the cast. The pointer owns nothing and
  // relies on first to keep the object alive.
  auto* firstObj = dynamic_cast<TInterfacedObject*>(first.get());
  ASSERT_NE(firstObj, nullptr);
  EXPECT_EQ(firstObj->RefCount(), 2);

  IPtr<IOperationState> second = newState(OPERATION_STATE_SUCCEEDED);
  states.replaceOpState("OP", second);
  EXPECT_EQ(firstObj->RefCount(), 1);  // the collection let go of the old state
  IPtr<IOperationState> found;
  ASSERT_TRUE(states.findOpState("op", found));
  EXPECT_TRUE(found->isSucceeded());

  states.replaceOpState("new one", first);  // absent: added
  ASSERT_TRUE(states.findOpState("NEW ONE", found));
  EXPECT_EQ(found, first);
  EXPECT_EQ(states.getCount(), 2);
}

// ---------------------------------------------------------------- stack of strings

TEST(StackOfStrings, PopTakesTheOldestEntry) {
  // Entries leave in the order they were pushed, first in, first out. Later pushes go behind those
  // still waiting, so "c" comes after "b" and the empty string.
  TStackOfStrings stack;
  stack.push("a");
  stack.push("b");
  stack.push("");
  std::string text;
  EXPECT_TRUE(stack.pop(text));
  EXPECT_EQ(text, "a");
  stack.push("c");
  std::vector<std::string> rest;
  // The loop goes by the count and not by the text, because an empty string is a valid entry.
  while (stack.getCount() > 0) {
    ASSERT_TRUE(stack.pop(text));
    rest.push_back(text);
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"b", "", "c"}));

  text = "left over";
  // The output is cleared as well, so a caller that ignores the result does not reuse the previous
  // text.
  EXPECT_FALSE(stack.pop(text));  // empty: nothing taken
  EXPECT_EQ(text, "");
  EXPECT_EQ(stack.getCount(), 0);
}

TEST(StackOfStrings, IndexedReadsCountFromTheOldest) {
  TStackOfStrings stack;
  for (const char* s : {"first", "second", "third"}) stack.push(s);
  std::string text;
  stack.getStackString(0, text);
  EXPECT_EQ(text, "first");
  stack.getStackString(2, text);
  EXPECT_EQ(text, "third");

  struct Case {
    int index;
    bool valid;
  };
  // With three entries the valid indexes are 0 to 2. Indexed reads remove nothing, so the count is
  // still 3 at the end.
  for (Case c : {Case{-1, false}, Case{0, true}, Case{2, true}, Case{3, false}, Case{100, false}}) {
    EXPECT_EQ(stack.isValidIndex(c.index), c.valid) << c.index;
    if (!c.valid) {
      EXPECT_EQ(raisedMessage([&] { stack.getStackString(c.index, text); }),
                "(TStackOfStrings.getStackString) Invalid index: " + IntToStr(c.index) + ".");
    }
  }
  EXPECT_EQ(stack.getCount(), 3);
}

// ---------------------------------------------------------------- object container

int gLiveNotes = 0;

// A line is the note's name; a line "bad" cannot be read.
class TNote : public TObjectContained {
 public:
  RTL_CLASS_NAME(TNote, TObjectContained)
  TNote() { ++gLiveNotes; }
  // Both constructors raise the live count, to balance the destructor.
  explicit TNote(std::string name) : name(std::move(name)) { ++gLiveNotes; }
  ~TNote() override { --gLiveNotes; }

  // The prefix is written on save but not expected on load, so a saved file shows that its text
  // came from this method.
  void SaveToString(std::string& text) override { text = "note:" + name; }
  void loadFromString(const std::string& text) override {
    // Thrown before name is assigned, so a failed load does not change the note.
    if (text == "bad") throw Exception("(TNote.loadFromString) Unreadable: " + text);
    name = text;
  }
  bool isSameAs(TObjectContained* other) override {
    // The cast gives null for a null pointer or another type, and the notes then count as
    // different.
    auto* o = dynamic_cast<TNote*>(other);
    return o && o->name == name;
  }
  TObjectContained* clone() override { return new TNote(name); }

  std::string name;
};

class TNotes : public TObjectContainer {
 public:
  // The base class gets a factory for notes, which it needs to create objects while loading lines.
  TNotes() : TObjectContainer(newObjectContained<TNote>) {}
  void getKey(TObjectContained* object, std::string& key) override {
    auto* note = dynamic_cast<TNote*>(object);
    // A null object gets a key of its own, so the save test can add an empty entry.
    key = note ? note->name : "(nil)";
  }
  void onBeforeDelete(TObjectContained* object) override {
    auto* note = dynamic_cast<TNote*>(object);
    deleted.push_back(note ? note->name : "?");
    // Taken inside the hook: if the note had been freed already, the count would be one lower.
    liveAtDelete = gLiveNotes;
  }
  bool skipOnSave(TObjectContained* object) override {
    auto* note = dynamic_cast<TNote*>(object);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    return note && note->name.rfind("skip", 0) == 0;
  }

  // Entries must be non-null notes, since the cast result is used without a check.
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (int i = 0; i < getCount(); ++i)
      out.push_back(dynamic_cast<TNote*>(getObjectByNdx(i))->name);
    return out;
  }

  std::vector<std::string> deleted;
  // -1 means that the hook has not run yet.
  int liveAtDelete = -1;
};

class ObjectContainer : public ::testing::Test {
 protected:
  void SetUp() override { gLiveNotes = 0; }
  // Runs after the test body, when its local containers are gone. A positive count is a leak, a
  // negative one a double free.
  void TearDown() override { EXPECT_EQ(gLiveNotes, 0) << "notes leaked or freed twice"; }

  static std::string tempFile(const std::string& name) {
    return std::string(std::getenv("HUB_TEST_TMP")) + "/" + name;
  }
  static std::string fileText(const std::string& fileName) {
    std::string data;
    EXPECT_TRUE(plat::readWholeFile(fileName, data));
    return data;
  }
};

TEST_F(ObjectContainer, LoadsNonBlankLinesAndSavesThemInKeyOrder) {
  TNotes notes;
  // Mixes both kinds of line end. Lines of blanks are dropped and " y " is trimmed, which leaves
  // two notes.
  notes.loadFromString("x\r\n\r\n   \r\n y \n");
  EXPECT_EQ(notes.getCount(), 2);
  EXPECT_EQ(notes.keys(), (std::vector<std::string>{"x", "y"}));

  std::string file = tempFile("notes.txt");
  // The old text is longer than the new one, so a save that did not cut the file short would leave
  // a visible tail.
  ASSERT_TRUE(plat::writeWholeFile(file, "old content that must go\r\n"));
  notes.saveToFile(file);
  EXPECT_EQ(fileText(file), "note:x\r\nnote:y\r\n");
}

TEST_F(ObjectContainer, KeysSortWithoutRegardToCase) {
  TNotes notes;
  notes.loadFromString("b\nA\nc\n9\n10\n");
  // Only the comparison ignores case; the stored names keep their own.
  EXPECT_EQ(notes.keys(), (std::vector<std::string>{"10", "9", "A", "b", "c"}));
  ASSERT_NE(notes.findObject("a"), nullptr);
  EXPECT_EQ(dynamic_cast<TNote*>(notes.findObject("B"))->name, "b");
  EXPECT_EQ(notes.findObject("d"), nullptr);
}

TEST_F(ObjectContainer, AccentedKeysSortWithTheirLetter) {
  TNotes notes;
  notes.loadFromString("zoo\n\xC9l\xE8ve\nf\ne\n\xE4pfel\nb\n");
  EXPECT_EQ(notes.keys(),
            (std::vector<std::string>{"\xE4pfel", "b", "e", "\xC9l\xE8ve", "f", "zoo"}));
  ASSERT_NE(notes.findObject("\xE9L\xC8VE"), nullptr);
}

TEST_F(ObjectContainer, AddRefusesADuplicateKeyAndLeavesTheObjectToTheCaller) {
  TNotes notes;
  notes.add(new TNote("one"));
  // A refused add does not take ownership. Both notes are alive afterwards, and the test has to
  // free this one itself.
  auto* dup = new TNote("ONE");
  EXPECT_EQ(raisedMessage([&] { notes.add(dup); }), "String list does not allow duplicates");
  EXPECT_EQ(notes.getCount(), 1);
  EXPECT_EQ(gLiveNotes, 2);
  delete dup;
}

TEST_F(ObjectContainer, DeleteCallsOnBeforeDeleteThenFrees) {
  TNotes notes;
  notes.loadFromString("keep\ndrop\n");
  // An unknown key raises before the hook is called, so nothing is recorded as deleted.
  EXPECT_EQ(raisedMessage([&] { notes.Delete("zz"); }),
            "(TObjectContainer.delete) There is no object with the ID: zz.");
  EXPECT_TRUE(notes.deleted.empty());

  notes.Delete("DROP");
  EXPECT_EQ(notes.deleted, (std::vector<std::string>{"drop"}));
  EXPECT_EQ(notes.liveAtDelete, 2);  // still alive when announced
  EXPECT_EQ(gLiveNotes, 1);
  EXPECT_EQ(notes.keys(), (std::vector<std::string>{"keep"}));
}

TEST_F(ObjectContainer, IndexOutsideTheListRaises) {
  TNotes notes;
  notes.loadFromString("a\nb\n");
  for (int bad : {-1, 2, 50})
    EXPECT_EQ(raisedMessage([&] { notes.getObjectByNdx(bad); }),
              "(TObjectContainer.validateIndex -> []) Invalid index: " + IntToStr(bad) + ".");
}

TEST_F(ObjectContainer, LoadingReplacesTheItemsAndKeepsDuplicateLines) {
  TNotes notes;
  notes.add(new TNote("earlier"));
  // Loading frees the earlier note and lets both "z" lines in, although add would refuse the
  // second. That gives three live notes.
  notes.loadFromString("z\nq\nz\n");
  EXPECT_EQ(notes.keys(), (std::vector<std::string>{"q", "z", "z"}));
  EXPECT_EQ(gLiveNotes, 3);
  // Sorted again afterwards: duplicates are refused once more.
  auto* again = new TNote("Q");
  EXPECT_EQ(raisedMessage([&] { notes.add(again); }), "String list does not allow duplicates");
  delete again;
}

TEST_F(ObjectContainer, AFailingLineKeepsWhatWasReadAndSortsIt) {
  TNotes notes;
  // Reading stops at "bad", so "a" is never reached. The notes read before it stay, sorted from
  // "m", "c" to "c", "m".
  EXPECT_EQ(raisedMessage([&] { notes.loadFromString("m\nc\nbad\na\n"); }),
            "(TNote.loadFromString) Unreadable: bad");
  EXPECT_EQ(notes.keys(), (std::vector<std::string>{"c", "m"}));
  EXPECT_EQ(gLiveNotes, 2);  // the unreadable note was freed
  // Finding a key and refusing a duplicate both show that the list is back in its sorted state
  // after the exception.
  ASSERT_NE(notes.findObject("M"), nullptr);
  auto* dup = new TNote("C");
  EXPECT_EQ(raisedMessage([&] { notes.add(dup); }), "String list does not allow duplicates");
  delete dup;
}

TEST_F(ObjectContainer, FileNameIsRememberedFromFilesOnly) {
  TNotes notes;
  std::string file = tempFile("in.txt");
  // The last line has no line end and must still be loaded.
  ASSERT_TRUE(plat::writeWholeFile(file, "k1\nk2"));
  notes.loadFromFile(file);
  EXPECT_EQ(notes.getFileName(), file);
  EXPECT_EQ(notes.keys(), (std::vector<std::string>{"k1", "k2"}));

  // Loading from a string clears the remembered name, because the items no longer come from that
  // file.
  notes.loadFromString("k3");
  EXPECT_EQ(notes.getFileName(), "");
  EXPECT_EQ(notes.keys(), (std::vector<std::string>{"k3"}));
}

TEST_F(ObjectContainer, MissingFileRaisesAndLeavesTheItems) {
  TNotes notes;
  notes.add(new TNote("stays"));
  std::string missing = tempFile("no/such/file.txt");
  std::string message = raisedMessage<EFOpenError>([&] { notes.loadFromFile(missing); });
  // Only the start of the message is compared, which leaves the text after it free to vary.
  EXPECT_EQ(message.rfind("Cannot open file \"" + missing + "\". ", 0), 0u) << message;
  // The open fails before the old items are cleared, so a bad file name loses no data.
  EXPECT_EQ(notes.keys(), (std::vector<std::string>{"stays"}));
  EXPECT_EQ(raisedMessage<EFCreateError>([&] {
              notes.saveToFile(missing);
            }).rfind("Cannot create file \"" + missing + "\". ", 0),
            0u);
}

TEST_F(ObjectContainer, SaveLeavesOutSkippedItemsAndRefusesAnEmptyEntry) {
  TNotes notes;
  notes.loadFromString("skip me\nb\na\n");
  std::string file = tempFile("out.txt");
  notes.saveToFile(file);
  EXPECT_EQ(fileText(file), "note:a\r\nnote:b\r\n");

  notes.add(nullptr);
  EXPECT_EQ(raisedMessage([&] { notes.saveToFile(file); }),
            "(TObjectContainer.saveToFile) NULL voice command to script record found.");
  // The null entry is found before the file is touched, so the result of the earlier save
  // survives.
  EXPECT_EQ(fileText(file), "note:a\r\nnote:b\r\n");  // nothing written
}

TEST_F(ObjectContainer, ClearAndDestructionFreeEveryItem) {
  {
    TNotes notes;
    notes.loadFromString("a\nb\nc\n");
    // Clearing leaves the container usable; the second load is then left for the destructor to
    // free.
    notes.clear();
    EXPECT_EQ(notes.getCount(), 0);
    EXPECT_EQ(gLiveNotes, 0);
    notes.loadFromString("d\ne\n");
  }
  EXPECT_EQ(gLiveNotes, 0);
}

}  // namespace
