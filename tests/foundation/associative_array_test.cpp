/*
 * Exercises the associative array, an insertion-ordered list of name and variant pairs, by
 * comparing its contents, exported texts and exact error messages with fixed expectations. Tests
 * build arrays mostly through makeArray, fill them with addOrReplaceVariable or setVariable, and
 * read them back through get, namesOf and json. An array built by makeArray holds its class name
 * as entry 0, so that entry shows up in the counts, the name lists and the JSON. Further groups
 * cover iterators, merging, equality, child arrays, JSON and NVP2 round trips, tables of indexed
 * property names, concurrent writers and command line arguments.
 */
#include "foundation/records/associative_array.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "common/raised.h"
#include "foundation/settings/command_line_args.h"
#include "rtl/sysutils.h"

namespace {

using AA = IPtr<IAssociativeArray>;

// The defaults give a strict array with room for 10 entries and no thread safety. Tests that need
// setVariable to create names pass strict as false.
AA makeArray(bool strict = true, int32_t capacity = 10, bool threadSafe = false) {
  return AA(new TAssociativeArray(strict, capacity, threadSafe));
}

// An unknown name raises EAA_VariableNotFound out of this helper, so callers use it only for names
// they know exist, or to provoke that exception.
Variant get(const AA& a, std::string_view name) {
  Variant v;
  a->getVariable(name, v);
  return v;
}

// Lists the names in stored order. A new iterator stands before the first entry, so next() must
// succeed once before getIterValue may be called.
std::vector<std::string> namesOf(const AA& a) {
  std::vector<std::string> names;
  IPtr<IAssociativeArrayIterator> it;
  a->getIterator(it);
  TNameVariantPair p;
  while (it->next()) {
    it->getIterValue(p);
    names.push_back(p.name);
  }
  return names;
}

std::string json(const AA& a) {
  std::string text;
  a->getObjectAsJson(text);
  return text;
}

// Starts with a space because the tests put the raising method's name in brackets directly in
// front of it. The same text is expected from both setVariable and addOrReplaceVariable.
const char* const kClassNameError =
    " The class name field can only be set in the TAssociativeArray constructor.  "
    "Current class name: TAssociativeArray";

// Fixes the baseline for later counts: the class name occupies index 0, so the first variable
// added to such an array gets index 1.
TEST(AssociativeArray, NewArrayHoldsOnlyItsClassName) {
  AA a = makeArray();
  EXPECT_EQ(a->getCount(), 1);
  std::string cls;
  a->getSelfClassName(cls);
  EXPECT_EQ(cls, "TAssociativeArray");
  EXPECT_EQ(a->getName(), "Associative Array");
  TNameVariantPair p;
  a->getNvpByNdx(0, p);
  EXPECT_EQ(p.name, "SelfClassName");
}

// The same failed lookup gives a different text depending on strictness, but the exception type
// and its VariableName stay the same.
TEST(AssociativeArray, LookupOfUnknownNameCarriesItsText) {
  struct Case {
    bool strict;
    const char* message;
  } cases[] = {
      {true, "(TAssociativeArray.doGetVariable) Invalid variable name: x"},
      {false, "(TAssociativeArray.doGetVariable) Variable has not been given a value yet: x"},
  };
  for (const auto& c : cases) {
    AA a = makeArray(c.strict);
    try {
      get(a, "x");
      // Reached only when the lookup returns normally. Without this line a missing exception would
      // let the test pass, since the checks sit in the catch block.
      ADD_FAILURE() << "no exception";
    } catch (const EAA_VariableNotFound& e) {
      EXPECT_EQ(e.Message, c.message);
      EXPECT_EQ(e.VariableName, "x");
      EXPECT_EQ(e.ClassName(), "EAA_VariableNotFound");
    }
  }
}

TEST(AssociativeArray, SetVariableOfNewNameOnlyOnNonStrictArrays) {
  AA strict = makeArray(true);
  try {
    strict->setVariable("x", 1);
    ADD_FAILURE() << "no exception";
  } catch (const EAA_VariableNotFound& e) {
    EXPECT_EQ(e.Message, "(TAssociativeArray.doSetVariable) Invalid variable name: x");
    EXPECT_EQ(e.VariableName, "x");
  }
  // The refused write must not leave a half-made entry behind; only the class name is counted.
  EXPECT_EQ(strict->getCount(), 1);
  strict->addOrReplaceVariable("x", 1);  // strictness does not apply here
  strict->setVariable("x", 2);
  EXPECT_EQ(get(strict, "x").AsInteger(), 2);

  AA loose = makeArray(false);
  loose->setVariable("x", "value");
  EXPECT_EQ(loose->getCount(), 2);
  EXPECT_EQ(get(loose, "x").AsString(), "value");
}

// The value returned is the entry's index: "Name" gets 1, "name" gets 2, and writing "Name" again
// returns 1 because the existing entry is reused.
TEST(AssociativeArray, NamesAreCaseSensitive) {
  AA a = makeArray();
  EXPECT_EQ(a->addOrReplaceVariable("Name", 1), 1);
  EXPECT_EQ(a->addOrReplaceVariable("name", 2), 2);
  EXPECT_EQ(a->addOrReplaceVariable("Name", 3), 1);
  EXPECT_EQ(a->getCount(), 3);
  EXPECT_EQ(get(a, "Name").AsInteger(), 3);
  EXPECT_EQ(get(a, "name").AsInteger(), 2);
  EXPECT_FALSE(a->variableExists("NAME"));
}

TEST(AssociativeArray, SelfClassNameIsReservedInAnyCaseAndSealed) {
  for (const char* name : {"SelfClassName", "SELFCLASSNAME", "selfclassname", "sElFcLaSsNaMe"}) {
    // Not strict on purpose: a strict array could refuse setVariable because the spelling is
    // unknown, which would hide whether the reserved name check ignores case.
    AA a = makeArray(false);
    EXPECT_EQ(raisedMessage([&] { a->addOrReplaceVariable(name, "X"); }),
              std::string("(TAssociativeArray.doAddOrReplaceVariable)") + kClassNameError)
        << name;
    EXPECT_EQ(raisedMessage([&] { a->setVariable(name, "X"); }),
              std::string("(TAssociativeArray.doSetVariable)") + kClassNameError)
        << name;
    std::string cls;
    a->getSelfClassName(cls);
    EXPECT_EQ(cls, "TAssociativeArray");
    EXPECT_EQ(a->getCount(), 1);
  }
  // A near miss is an ordinary name.
  AA a = makeArray();
  a->addOrReplaceVariable("SelfClassNam", 1);
  EXPECT_EQ(a->getCount(), 2);
}

TEST(AssociativeArray, CapacityLimits) {
  // The constructor itself refuses a negative capacity, and below it also refuses 1000, while 999
  // is accepted.
  EXPECT_EQ(raisedMessage([] { makeArray(true, -1); }),
            "(TAssociativeArray.Create) Initial capacity can not be less than 0.");
  const std::string growth =
      "(TAssociativeArray.doGrowArray) Array has grown beyond the maximum capacity limit of :1000";
  EXPECT_EQ(raisedMessage([] { makeArray(true, 1000); }), growth);

  // The expected sizes follow from doubling that is refused once the capacity has reached 1000.
  // From 10 it goes 20, 40 and on to 640, and then 1280, where the next growth fails. From 999 a
  // single doubling gives 1998, and from 0 or 1 the powers of two end at 1024. The final size can
  // therefore exceed 1000.
  struct Case {
    int32_t capacity;
    int fits;
  } cases[] = {{10, 1280}, {0, 1024}, {999, 1998}, {1, 1024}};
  for (const auto& c : cases) {
    AA a = makeArray(true, c.capacity);
    // Counts from 1 because the class name already fills one slot. For 1280 this adds v1 to v1279,
    // which makes 1280 entries and leaves no free slot.
    for (int i = 1; i < c.fits; ++i) a->addOrReplaceVariable("v" + IntToStr(i), i);
    ASSERT_EQ(a->getCount(), c.fits) << c.capacity;
    EXPECT_EQ(raisedMessage([&] { a->addOrReplaceVariable("one too many", 0); }), growth)
        << c.capacity;
    // The failed add stored nothing; what was there is intact and replaceable.
    EXPECT_EQ(a->getCount(), c.fits);
    EXPECT_FALSE(a->variableExists("one too many"));
    EXPECT_EQ(get(a, "v" + IntToStr(c.fits - 1)).AsInteger(), c.fits - 1);
    // Replacing needs no new slot, so it must still work when the array is full.
    a->addOrReplaceVariable("v1", -1);
    EXPECT_EQ(get(a, "v1").AsInteger(), -1);
  }
}

// Order is the order of first insertion, not alphabetical, and replacing a value does not move its
// entry. The iterator part walks through its three states: before the first entry, on an entry,
// and past the end.
TEST(AssociativeArray, IndexAccessAndIteration) {
  AA a = makeArray();
  a->addOrReplaceVariable("b", 1);
  a->addOrReplaceVariable("a", 2);
  a->addOrReplaceVariable("c", 3);
  a->addOrReplaceVariable("b", 4);  // keeps its place
  EXPECT_EQ(namesOf(a), (std::vector<std::string>{"SelfClassName", "b", "a", "c"}));

  TNameVariantPair p;
  a->getNvpByNdx(1, p);
  EXPECT_EQ(p.name, "b");
  EXPECT_EQ(p.value.AsInteger(), 4);
  // With four entries the valid indices are 0 to 3, so 4 is the first one past the end.
  for (int bad : {-1, 4})
    EXPECT_EQ(raisedMessage([&] { a->getNvpByNdx(bad, p); }),
              "(TAssociativeArray.getNvpByNdx) Invalid index.");

  IPtr<IAssociativeArrayIterator> it;
  a->getIterator(it);
  std::string name;
  it->getName(name);
  // An iterator that was given no name reports its class name in lower case.
  EXPECT_EQ(name, "tassociativearrayiterator");
  // In this state there is no current entry, so both ways of reading a value raise instead of
  // returning the first pair.
  EXPECT_TRUE(it->isBeforeFirst());
  EXPECT_EQ(raisedMessage([&] { it->getIterValue(p); }),
            "(TAssociativeArrayIterator.getIterValue) The iterator index is invalid.");
  EXPECT_EQ(raisedMessage([&] { it->getRawIterValue(p); }),
            "(TAssociativeArrayIterator.getRawIterValue) The iterator index is invalid.");
  int steps = 0;
  while (it->next()) ++steps;
  EXPECT_EQ(steps, 4);
  // Only successful steps count: the call to next() that ended the loop returned false and added
  // nothing, and neither does the further one below.
  EXPECT_EQ(it->getIterationCount(), 4);
  EXPECT_FALSE(it->next());
  EXPECT_EQ(it->getIndex(), 4);  // stays at the count
  EXPECT_EQ(it->getIterationCount(), 4);
  EXPECT_EQ(raisedMessage([&] { it->getIterValue(p); }),
            "(TAssociativeArrayIterator.getIterValue) The iterator index is invalid.");
  // Puts the iterator back before the first entry and clears the iteration count, which is why a
  // single next() afterwards gives 1.
  it->reset();
  EXPECT_TRUE(it->next());
  it->getRawIterValue(p);
  EXPECT_EQ(p.name, "SelfClassName");
  EXPECT_EQ(it->getIterationCount(), 1);
}

TEST(AssociativeArray, IteratorNames) {
  AA a = makeArray();
  // The braces matter: with round brackets the line would declare a function named it, and no
  // constructor would run.
  EXPECT_EQ(raisedMessage([] { TAssociativeArrayIterator it{AA()}; }),
            "(TAssociativeArrayIterator.Create) The associative array is unassigned.");
  IPtr<IAssociativeArrayIterator> it(new TAssociativeArrayIterator(a));
  // Names are trimmed and lowered before they are stored. A name of blanks only is empty after
  // trimming and is refused, and the earlier name stays in place.
  it->setName("  My Walk ");
  std::string name;
  it->getName(name);
  EXPECT_EQ(name, "my walk");
  EXPECT_EQ(raisedMessage([&] { it->setName("   "); }),
            "(TIteratorForLists.Create) The name is empty.");
  it->getName(name);
  EXPECT_EQ(name, "my walk");
}

// Entries of the source that the target lacks are appended in source order, while shared ones are
// overwritten where they stand. The target is strict, yet merge still adds new2 and new1, and the
// class name is not duplicated.
TEST(AssociativeArray, MergeAddsAndReplacesInSourceOrder) {
  AA target = makeArray(true);
  target->addOrReplaceVariable("keep", 1);
  target->addOrReplaceVariable("shared", 2);
  AA source = makeArray(false);
  source->addOrReplaceVariable("new2", "b");
  source->addOrReplaceVariable("shared", 20);
  source->addOrReplaceVariable("new1", "a");
  target->merge(source);
  EXPECT_EQ(namesOf(target),
            (std::vector<std::string>{"SelfClassName", "keep", "shared", "new2", "new1"}));
  EXPECT_EQ(get(target, "shared").AsInteger(), 20);
  EXPECT_EQ(get(target, "keep").AsInteger(), 1);
  // A null source is accepted and changes nothing; it does not raise.
  target->merge(AA());  // nothing
  EXPECT_EQ(target->getCount(), 5);
}

TEST(AssociativeArray, MergeNeedsTheSameClassNameExactly) {
  AA target = makeArray();
  // Ordinary writes cannot set the class name, so the pair array constructor is used to get one
  // that differs from the target's only in case.
  AA other(new TAssociativeArray(
      TDynamicNameVariantPairArray{{"SelfClassName", "tassociativearray", ""}, {"x", 1, ""}}));
  EXPECT_EQ(raisedMessage([&] { target->merge(other); }),
            "(TAssociativeArray.doMerge) The source associative array's self class "
            "name(tassociativearray) does not match ours: TAssociativeArray");
  // The names are compared before anything is copied, so a refused merge leaves the target
  // unchanged.
  EXPECT_FALSE(target->variableExists("x"));
  auto* impl = dynamic_cast<TAssociativeArray*>(target.get());
  // This check ignores case while merge does not: the same lower case name matches here but was
  // refused above. A null array raises instead of returning false.
  EXPECT_TRUE(impl->isSelfClassNameMatch(other));
  EXPECT_EQ(raisedMessage([&] { impl->isSelfClassNameMatch(AA()); }),
            "(TAssociativeArray.isSelfClassNameMatch) The associative array is unassigned.");
}

// This constructor adds no class name of its own, so entry 0 is the first pair given.
TEST(AssociativeArray, PairArrayConstructorHoldsExactlyThePairs) {
  AA a(new TAssociativeArray(TDynamicNameVariantPairArray{{"a", 1, ""}, {"b", "two", ""}}));
  EXPECT_EQ(namesOf(a), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(a->variableExists("SelfClassName"));
  a->addOrReplaceVariable("c", 3);  // grows past the adopted storage
  EXPECT_EQ(a->getCount(), 3);

  // Taking a name and a value, this constructor does add the class name first, and the array is
  // strict without being asked.
  AA one(new TAssociativeArray("n", Variant(5)));
  EXPECT_EQ(namesOf(one), (std::vector<std::string>{"SelfClassName", "n"}));
  EXPECT_TRUE(one->getStrictNames());
  // A single text is a description, not a variable, so only the class name is counted.
  AA labelled(new TAssociativeArray("a description"));
  EXPECT_EQ(labelled->getCount(), 1);
}

// Names are matched by lookup rather than by position, and values are compared as variants, so
// integer 1 equals 1.0 although the type tags differ.
TEST(AssociativeArray, IsEqualIgnoresOrderButNotNamesOrValues) {
  AA a = makeArray(), b = makeArray();
  a->addOrReplaceVariable("x", 1);
  a->addOrReplaceVariable("y", "text");
  b->addOrReplaceVariable("y", "text");
  b->addOrReplaceVariable("x", 1.0);  // same value, other tag
  EXPECT_TRUE(a->isEqual(b));
  EXPECT_TRUE(b->isEqual(a));
  b->addOrReplaceVariable("x", 2);
  EXPECT_FALSE(a->isEqual(b));
  AA c = makeArray();
  c->addOrReplaceVariable("x", 1);
  c->addOrReplaceVariable("Y", "text");
  // Both arrays have three entries here, so it is the case of "Y" that makes them differ and not
  // the count.
  EXPECT_FALSE(a->isEqual(c));
  c->addOrReplaceVariable("y", "text");
  EXPECT_FALSE(a->isEqual(c));  // one more
  AA d = makeArray();
  d->addOrReplaceVariable("x", 1);
  d->addOrReplaceVariable("y", Null());
  EXPECT_FALSE(a->isEqual(d));
  // Comparing with a null array returns false and does not raise.
  EXPECT_FALSE(a->isEqual(AA()));
}

TEST(AssociativeArray, ValueQueries) {
  AA a = makeArray();
  auto* impl = dynamic_cast<TAssociativeArray*>(a.get());
  a->addOrReplaceVariable("n", 5);
  // The comparison converts between types, so integer 5 equals the text "5". A missing name gives
  // false where getVariable would raise.
  EXPECT_TRUE(a->isVariableEqualTo("n", "5"));
  EXPECT_FALSE(a->isVariableEqualTo("n", 6));
  EXPECT_FALSE(a->isVariableEqualTo("missing", 5));
  // True needs at least one entry and no entry that is Empty or Null. Both kinds are tried below,
  // followed by an array with no entries, which also gives false.
  EXPECT_TRUE(impl->allVariablesHaveValues());
  a->addOrReplaceVariable("e", Variant());
  EXPECT_FALSE(impl->allVariablesHaveValues());
  a->setVariable("e", Null());
  EXPECT_FALSE(impl->allVariablesHaveValues());
  AA empty(new TAssociativeArray(TDynamicNameVariantPairArray{}));
  EXPECT_FALSE(dynamic_cast<TAssociativeArray*>(empty.get())->allVariablesHaveValues());
}

TEST(AssociativeArray, PairCopiesAndStorage) {
  AA a = makeArray();
  a->addOrReplaceVariable("x", 1);
  TDynamicNameVariantPairArray pairs;
  a->getNameVariantPairs(pairs);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].name, "x");
  a->addOrReplaceVariable("y", 2);  // grows again after the trim
  a->getNameVariantPairsCopy(pairs);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[2].name, "y");
  EXPECT_TRUE(pairs[2].xmask.empty());

  // Replaces the whole contents, class name included. An empty list then leaves a count of 0, but
  // the array remains usable and can grow again.
  a->setNameVariantPairs({{"only", "one", ""}});
  EXPECT_EQ(namesOf(a), (std::vector<std::string>{"only"}));
  a->setNameVariantPairs({});
  EXPECT_EQ(a->getCount(), 0);
  a->getNameVariantPairs(pairs);
  EXPECT_TRUE(pairs.empty());
  a->addOrReplaceVariable("again", 1);
  EXPECT_EQ(a->getCount(), 1);
}

// Pairs are joined by single spaces and values are not quoted, so "two words" cannot be told apart
// from a separator. Null values and child arrays appear as fixed placeholders.
TEST(AssociativeArray, NameValueText) {
  AA a = makeArray();
  a->addOrReplaceVariable("n", 7);
  a->addOrReplaceVariable("z", Null());
  a->addOrReplaceVariable("c", AA(makeArray()));
  a->addOrReplaceVariable("t", "two words");
  std::string text, text2;
  a->toNameValueText(text);
  a->toNameValueText2(text2);
  EXPECT_EQ(text,
            "SelfClassName=TAssociativeArray n=7 z=(null_variant) c=(custom_variant) t=two words");
  EXPECT_EQ(text2, text);
}

// The two overloads treat trouble differently. The one with an output argument raises when the
// field holds something other than an array, while the returning one gives null. Both give null
// for a missing name and raise for an empty one.
TEST(AssociativeArray, ChildArrays) {
  AA a = makeArray();
  AA child = makeArray();
  a->addOrReplaceVariable("child", child);
  a->addOrReplaceVariable("plain", 3);
  IPtr<IAssociativeArray> got;
  a->getChildAssociativeArray("child", got);
  // The array hands back the very object that was stored, not a copy, so changes made through got
  // are visible in child.
  EXPECT_EQ(got.get(), child.get());
  EXPECT_TRUE(a->getChildAssociativeArray("child"));
  // got still holds the child from the earlier call, so the lookup must clear it when the name is
  // missing.
  a->getChildAssociativeArray("missing", got);
  EXPECT_FALSE(got);
  EXPECT_FALSE(a->getChildAssociativeArray("missing"));
  EXPECT_FALSE(a->getChildAssociativeArray("plain"));
  EXPECT_EQ(raisedMessage([&] { a->getChildAssociativeArray("plain", got); }),
            "(TAssociativeArray.getChildAssociativeArray) Field(plain) found but it does not "
            "contain an associative array.");
  const char* empty = "(TAssociativeArray.getChildAssociativeArray) The field name is empty.";
  EXPECT_EQ(raisedMessage([&] { a->getChildAssociativeArray("", got); }), empty);
  EXPECT_EQ(raisedMessage([&] { a->getChildAssociativeArray(""); }), empty);
}

// ---------------- JSON ----------------

TEST(AssociativeArrayJson, WriterForm) {
  AA a = makeArray();
  a->addOrReplaceVariable("int", 42);
  a->addOrReplaceVariable("neg", short(-3));
  a->addOrReplaceVariable("dbl", 2.5);
  a->addOrReplaceVariable("yes", true);
  a->addOrReplaceVariable("no", false);
  a->addOrReplaceVariable("nul", Null());
  a->addOrReplaceVariable("emptyText", "");
  a->addOrReplaceVariable("empty", Variant());
  // Texts that look like JSON must stay quoted texts, or reading them back would turn them into
  // lists or objects.
  a->addOrReplaceVariable("looksLikeJson", "[1,2]");
  a->addOrReplaceVariable("brace", "{x}");
  a->addOrReplaceVariable("esc", std::string("q\"b\\s/c:[]{}\n\x01"));
  a->addOrReplaceVariable("na\"me", 1);
  a->addOrReplaceVariable("big", 12345678901LL);
  a->addOrReplaceVariable("list", VarArrayOf({1, "two", 2.5}));
  EXPECT_EQ(json(a),
            "{\"SelfClassName\":\"TAssociativeArray\",\"int\":42,\"neg\":-3,\"dbl\":2.5,"
            "\"yes\":true,\"no\":false,"
            "\"nul\":\"varNull(61195F56-16CF-463D-A064-4A860065C05C)\","
            "\"emptyText\":\"\",\"empty\":\"\",\"looksLikeJson\":\"[1,2]\",\"brace\":\"{x}\","
            "\"esc\":\"q\\\"b\\\\s/c:[]{}\\u000A\\u0001\",\"na\\\"me\":1,\"big\":\"12345678901\","
            "\"list\":[\"1\",\"two\",\"2.5\"]}");
}

TEST(AssociativeArrayJson, ChildArraysAreNestedObjects) {
  AA a = makeArray();
  AA child = makeArray();
  child->addOrReplaceVariable("c", 1);
  a->addOrReplaceVariable("child", child);
  EXPECT_EQ(json(a),
            "{\"SelfClassName\":\"TAssociativeArray\",\"child\":"
            "{\"SelfClassName\":\"TAssociativeArray\",\"c\":1}}");
}

TEST(AssociativeArrayJson, RoundTripGivesAnEqualArray) {
  AA grandChild = makeArray();
  grandChild->addOrReplaceVariable("deep", "bottom \"quoted\"");
  AA child = makeArray();
  child->addOrReplaceVariable("n", -17);
  child->addOrReplaceVariable("grand", grandChild);
  AA a = makeArray();
  a->addOrReplaceVariable("text", "a\\b\t\"c\" [x] {y}: /");
  a->addOrReplaceVariable("bracketed", "[not json");
  a->addOrReplaceVariable("int", 2147483647);
  a->addOrReplaceVariable("frac", 0.125);
  a->addOrReplaceVariable("flag", true);
  a->addOrReplaceVariable("nothing", Null());
  a->addOrReplaceVariable("empty", "");
  a->addOrReplaceVariable("na:me\n", "odd name");
  // Texts, because the writer quotes list elements: a number 1 would be written as "1" and come
  // back as text.
  a->addOrReplaceVariable("list", VarArrayOf({"x", "y"}));
  a->addOrReplaceVariable("child", child);

  std::string text = json(a);
  AA b = makeArray(false);
  b->setObjectFromJson(text);
  // b holds child arrays of its own, so this passes only if children are compared by contents and
  // not by identity.
  EXPECT_TRUE(a->isEqual(b)) << text;
  EXPECT_EQ(namesOf(b), namesOf(a));
  EXPECT_EQ(json(b), text);
  EXPECT_TRUE(VarIsNull(get(b, "nothing")));
  IPtr<IAssociativeArray> bc, bg;
  b->getChildAssociativeArray("child", bc);
  // Must stop the test on null, since the next line calls through bc.
  ASSERT_TRUE(bc);
  bc->getChildAssociativeArray("grand", bg);
  ASSERT_TRUE(bg);
  EXPECT_EQ(get(bg, "deep").AsString(), "bottom \"quoted\"");

  // A changed nested value makes the arrays differ.
  bg->setVariable("deep", "other");
  EXPECT_FALSE(a->isEqual(b));
}

TEST(AssociativeArrayJson, FractionsUseAPointWhateverTheLocale) {
  // Copied into a string because a later setlocale call may overwrite the text that the returned
  // pointer refers to.
  std::string saved = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale returns null and leaves the locale unchanged, so skipping here needs no
  // restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma";
  AA a = makeArray();
  a->addOrReplaceVariable("f", 1.5);
  std::string text = json(a);
  AA b = makeArray();
  b->setObjectFromJson(text);
  Variant f = get(b, "f");
  // Writing and reading have both run under the decimal comma by now. The locale is restored
  // before the checks, which only look at the stored results.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(text, "{\"SelfClassName\":\"TAssociativeArray\",\"f\":1.5}");
  EXPECT_EQ(f.AsDouble(), 1.5);
}

TEST(AssociativeArrayJson, Reader) {
  AA a = makeArray();
  a->setObjectFromJson(
      "{\"n\":1,\"big\":9000000000,\"f\":0.5,\"s\":\"t\",\"b\":false,\"z\":null,"
      "\"m\":\"varNull(61195F56-16CF-463D-A064-4A860065C05C)\",\"l\":[1,\"a\"]}");
  // Reading replaces the contents, so the class name is gone as well: the names are those in the
  // text, in text order.
  EXPECT_EQ(namesOf(a), (std::vector<std::string>{"n", "big", "f", "s", "b", "z", "m", "l"}));
  EXPECT_EQ(VarType(get(a, "n")), varInteger);
  EXPECT_EQ(get(a, "big").AsInt64(), 9000000000LL);
  EXPECT_EQ(get(a, "f").AsDouble(), 0.5);
  EXPECT_EQ(get(a, "s").AsString(), "t");
  EXPECT_FALSE(get(a, "b").AsBoolean());
  // Both the JSON null and the writer's marker text are read as a Null variant.
  EXPECT_TRUE(VarIsNull(get(a, "z")));
  EXPECT_TRUE(VarIsNull(get(a, "m")));
  Variant l = get(a, "l");
  ASSERT_TRUE(VarIsArray(l));
  EXPECT_EQ(VarArrayGet(l, 1).AsString(), "a");

  // A text that does not read leaves the array as it was.
  for (const char* bad : {"", "[1,2]", "{\"a\":", "\"x\"", "{'a':1}"})
    EXPECT_EQ(raisedMessage([&] { a->setObjectFromJson(bad); }),
              "(TAssociativeArray.doSetObjectFromJson) Invalid JSON string.  Can not decode.")
        << bad;
  // Of the refused texts, [1,2] and "x" are valid JSON, but the outermost value has to be an
  // object. All eight entries from the successful read are still there.
  EXPECT_EQ(a->getCount(), 8);
}

// Reading is a way past the seal on the class name: the text may leave it out or set another one.
TEST(AssociativeArrayJson, ReaderTakesTheClassNameFromTheText) {
  AA a = makeArray();
  a->setObjectFromJson("{\"x\":1}");
  EXPECT_FALSE(a->variableExists("SelfClassName"));
  a->setObjectFromJson("{\"SelfClassName\":\"TErrorObject\",\"x\":1}");
  std::string cls;
  a->getSelfClassName(cls);
  EXPECT_EQ(cls, "TErrorObject");
  // Still sealed for ordinary writes.
  EXPECT_EQ(raisedMessage([&] { a->addOrReplaceVariable("SelfClassName", "Y"); }),
            std::string("(TAssociativeArray.doAddOrReplaceVariable)") + kClassNameError);
}

// The base class has no JSON form for an unsigned byte and raises; a derived class supplies one by
// overriding translateVarUnknown_json.
TEST(AssociativeArrayJson, UnsignedByteNeedsATranslation) {
  AA a = makeArray();
  a->addOrReplaceVariable("b", static_cast<unsigned char>(7));
  EXPECT_EQ(raisedMessage([&] { json(a); }),
            "(TAssociativeArray.translateVarUnknown_json) Sub-class forgot to provide a "
            "translation call to translate the field named: \"b\".");
}

// Fills in the two hooks that JSON writing calls: one translates values the base class cannot
// write, the other supplies the text of an object whose members are merged into the result.
class TTranslatingArray : public TAssociativeArray {
 public:
  TTranslatingArray(std::string extra)
      : TAssociativeArray(true, 10, false), extra_(std::move(extra)) {}

 protected:
  void translateVarUnknown_json(const TNameVariantPair& pair, std::string& text) override {
    // Doubles the value so that a result from this hook is recognisable: a stored 7 must appear as
    // 14.
    text = IntToStr(pair.value.AsInteger() * 2);
  }
  void getAdditionalJson(std::string& text) override { text = extra_; }

 private:
  std::string extra_;
};

TEST(AssociativeArrayJson, DerivedTranslationAndAdditionalMembers) {
  // The additional members are applied after the array's own. "b" exists already, so its
  // translated value is overwritten in place, while "extra" and "t" are appended.
  AA a(new TTranslatingArray("{\"b\":\"replaced\",\"extra\":[1,\"x\"],\"t\":true}"));
  a->addOrReplaceVariable("b", static_cast<unsigned char>(7));
  a->addOrReplaceVariable("k", "v");
  EXPECT_EQ(json(a),
            "{\"SelfClassName\":\"TAssociativeArray\",\"b\":\"replaced\",\"k\":\"v\","
            "\"extra\":[1,\"x\"],\"t\":true}");

  AA same(new TTranslatingArray("{}"));
  same->addOrReplaceVariable("b", static_cast<unsigned char>(7));
  EXPECT_EQ(json(same), "{\"SelfClassName\":\"TAssociativeArray\",\"b\":14}");

  // Additional members may be plain values or lists, as above, but a nested object raises while
  // the text is being written.
  AA nested(new TTranslatingArray("{\"o\":{\"p\":1}}"));
  EXPECT_EQ(raisedMessage([&] { json(nested); }),
            "(cloneLkJsonObject) Can not clone objects of type jsBase or jsObject.");
}

// 8-bit texts are written as UTF-8 and read back byte for byte.
TEST(AssociativeArrayJson, EightBitTextsAreUtf8InTheJsonText) {
  AA a = makeArray();
  a->addOrReplaceVariable("city", "M\xFCnchen caf\xE9");
  // Byte 80 is the euro sign in Windows-1252, U+20AC, which takes the three UTF-8 bytes E2 82 AC.
  // Byte 9F is U+0178 and becomes C5 B8.
  a->addOrReplaceVariable("Jos\xE9", "\x80 \x9F");
  EXPECT_EQ(json(a),
            "{\"SelfClassName\":\"TAssociativeArray\",\"city\":\"M\xC3\xBCnchen caf\xC3\xA9\","
            "\"Jos\xC3\xA9\":\"\xE2\x82\xAC \xC5\xB8\"}");

  std::string everyHighByte;
  // The counter is an int because an unsigned char could never exceed 0xFF, and the loop would not
  // end. The range includes the bytes Windows-1252 leaves unassigned, such as 81, which must
  // survive the round trip too.
  for (int c = 0x80; c <= 0xFF; ++c) everyHighByte += char(c);
  AA all = makeArray();
  for (int c = 0x80; c <= 0xFF; ++c)
    all->addOrReplaceVariable("n" + std::string(1, char(c)), everyHighByte);
  all->addOrReplaceVariable("list", VarArrayOf({everyHighByte, "\xE9"}));
  AA child = makeArray();
  child->addOrReplaceVariable(everyHighByte, everyHighByte);
  all->addOrReplaceVariable("child", child);
  const std::string text = json(all);
  AA back = makeArray(false);
  back->setObjectFromJson(text);
  EXPECT_TRUE(all->isEqual(back));
  EXPECT_EQ(namesOf(back), namesOf(all));
  EXPECT_EQ(json(back), text);
}

TEST(AssociativeArrayJson, AdditionalMembersMergeIntoATextWithEightBitBytes) {
  // The additional text arrives as 8-bit bytes, while the array's own text is already UTF-8 when
  // the two are merged. Each part must be converted exactly once: a second pass would turn C3 A9
  // into C3 83 C2 A9.
  AA a(new TTranslatingArray("{\"extra\":\"gr\xE4n\"}"));
  a->addOrReplaceVariable("user", "Jos\xE9");
  EXPECT_EQ(json(a),
            "{\"SelfClassName\":\"TAssociativeArray\",\"user\":\"Jos\xC3\xA9\",\"extra\":"
            "\"gr\xC3\xA4n\"}");
  AA back = makeArray(false);
  back->setObjectFromJson(json(a));
  EXPECT_EQ(get(back, "user").AsString(), "Jos\xE9");
  EXPECT_EQ(get(back, "extra").AsString(), "gr\xE4n");
}

TEST(AssociativeArrayJson, ForeignJsonIsReadAsWindows1252) {
  AA a = makeArray(false);
  a->setObjectFromJson("{\"caf\\u00e9\":\"\\u20ac \xC3\xA9\",\"l\":[\"\\u0178\"]}");
  EXPECT_EQ(get(a, "caf\xE9").AsString(), "\x80 \xE9");
  EXPECT_EQ(VarArrayGet(get(a, "l"), 0).AsString(), "\x9F");

  // A character that Windows-1252 cannot hold is refused; the array stays as it was.
  struct Case {
    const char* text;
    // The hex digits the message must show after U+, at least four of them.
    const char* code;
  } cases[] = {
      {"{\"a\":\"\\u0100\"}", "0100"},
      {"{\"\xC4\x80\":1}", "0100"},
      {"{\"a\":[\"x\",\"\xE2\x82\xAD\"]}", "20AD"},
      {"{\"a\":{\"b\":\"\\ud83d\\ude00\"}}", "1F600"},
      {"{\"a\":\"\\u0080\"}", "0080"},
  };
  // The refused character sits in a value, a name, a list and a nested object in turn. The pair
  // d83d de00 is joined first and reported as 1F600. U+0080 is refused although byte 80 exists,
  // because that byte stands for the euro sign.
  for (const Case& c : cases) {
    EXPECT_EQ(raisedMessage([&] { a->setObjectFromJson(c.text); }),
              std::string(
                  "(TAssociativeArray.doSetObjectFromJson) The JSON text holds the character U+") +
                  c.code + ", which has no Windows-1252 form.")
        << c.text;
    // The two entries are the name ending in byte E9 and "l", both from the successful read above.
    EXPECT_EQ(a->getCount(), 2);
  }
  // Bytes that are no UTF-8 make no JSON text.
  EXPECT_EQ(raisedMessage([&] { a->setObjectFromJson("{\"a\":\"caf\xE9\"}"); }),
            "(TAssociativeArray.doSetObjectFromJson) Invalid JSON string.  Can not decode.");
}

// ---------------- indexed properties ----------------

class TTwoFields : public TAAWithIndexedProperties {
 public:
  RTL_CLASS_NAME(TTwoFields, TAAWithIndexedProperties)
  TTwoFields() : TAAWithIndexedProperties("TTwoFields", {{0, "a"}, {5, "b"}}) {}
};

// The indices in the table need not be consecutive: with 0 and 5 defined, 1 lies within bounds but
// has no name, while -1 and 6 are out of bounds. The two failures have different messages.
TEST(AssociativeArrayIndexed, PropertyNamesByTheirIndices) {
  IPtr<TTwoFields> t(new TTwoFields);
  // Each AA made from t.get() is a further counted reference to the same object; t keeps its own,
  // so the object outlives these temporaries.
  EXPECT_EQ(namesOf(AA(t.get())), (std::vector<std::string>{"SelfClassName", "a", "b"}));
  std::string cls;
  t->getSelfClassName(cls);
  EXPECT_EQ(cls, "TTwoFields");
  // Fields from the table exist from construction on, with Null as their value until they are set.
  EXPECT_TRUE(VarIsNull(get(AA(t.get()), "a")));

  std::string name;
  t->getPropertyNameByNdx(0, name);
  EXPECT_EQ(name, "a");
  t->getPropertyNameByNdx(5, name);
  EXPECT_EQ(name, "b");
  EXPECT_EQ(raisedMessage([&] { t->getPropertyNameByNdx(1, name); }),
            "(TAssociativeArray.getPropertyNameByNdx) The property name index(1 could not be "
            "found in the look-up array for class name: TTwoFields");
  for (int bad : {-1, 6})
    EXPECT_EQ(raisedMessage([&] { t->getPropertyNameByNdx(bad, name); }),
              "(TAssociativeArray.getPropertyNameByNdx) The property name index is out of bounds(" +
                  IntToStr(bad) + ") for class name: TTwoFields");
  // A failed lookup does not leave the earlier result "b" in the output argument.
  EXPECT_EQ(name, "");

  t->setVariable("b", "12");
  // The value is converted on reading only: the entry still holds the text "12", as the following
  // lines show.
  EXPECT_EQ(t->getIntegerByPropertyNdx(5), 12);
  Variant v;
  t->getVariableByPropertyNdx(5, v);
  EXPECT_EQ(v.AsString(), "12");
  EXPECT_EQ(raisedMessage([&] { t->setVariable("c", 1); }),
            "(TAssociativeArray.doSetVariable) Invalid variable name: c");

  EXPECT_EQ(
      raisedMessage([&] { TAssociativeArray::findPropertyName({}, 0, name, "X"); }),
      "(TAssociativeArray.findPropertyName) The property names array is empty or unassigned.");
}

// Table names must be unique among themselves and must not clash with the class name, which counts
// as an existing entry.
TEST(AssociativeArrayIndexed, TableChecks) {
  EXPECT_EQ(raisedMessage([] { IPtr<IAssociativeArray> t(new TAAWithIndexedProperties({})); }),
            "(TAAWithIndexedProperties) The field index to name pairs array is empty.");
  EXPECT_EQ(raisedMessage([] {
              IPtr<IAssociativeArray> t(new TAAWithIndexedProperties({{0, "a"}, {1, "a"}}));
            }),
            "(TAAWithIndexedProperties.Create) The following field name already exists in the "
            "associative array: a");
  EXPECT_EQ(raisedMessage([] {
              IPtr<IAssociativeArray> t(new TAAWithIndexedProperties({{0, "SelfClassName"}}));
            }),
            "(TAAWithIndexedProperties.Create) The following field name already exists in the "
            "associative array: SelfClassName");
  AA plain = makeArray();
  std::string name;
  // A plain array has no table of indices, so the base method raises and names the class that
  // would have to override it.
  EXPECT_EQ(raisedMessage([&] {
              dynamic_cast<TAssociativeArray*>(plain.get())->getPropertyNameByNdx(0, name);
            }),
            "(TAssociativeArray.getPropertyNameByNdx) Derived class forgot to override this "
            "method.  Class name: TAssociativeArray");
}

// ---------------- threads and the command line ----------------

TEST(AssociativeArray, ThreadSafeArrayTakesConcurrentWriters) {
  // Not strict, so whichever thread writes "shared" first creates it. The start capacity of 10
  // makes the storage grow while other threads read and write.
  AA a = makeArray(false, 10, true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread adds 100 names of its own and also reads back and exports the array, so
      // writers overlap with lookups and with full walks.
      for (int i = 0; i < 100; ++i) {
        a->addOrReplaceVariable("t" + IntToStr(t) + "_" + IntToStr(i), i);
        a->setVariable("shared", t);
        Variant v;
        a->getVariable("shared", v);
        std::string text;
        a->getObjectAsJson(text);
      }
    });
  // All threads must be joined before the count is read and before the vector goes away, since
  // destroying a joinable thread ends the program.
  for (auto& th : threads) th.join();
  // The class name, "shared", and 4 times 100 thread-specific names, 402 in all. The last value of
  // "shared" depends on timing and is not checked.
  EXPECT_EQ(a->getCount(), 1 + 1 + 400);
}

TEST(AssociativeArray, CommandLineArguments) {
  setCommandLineArgumentsOverride(std::vector<std::string>{"-a=1", "-b=text"});
  TDynamicNameVariantPairArray expected;
  commandLineToNameVariantPairs(expected);
  IPtr<IAssociativeArray> args;
  commandLineToAssociativeArray(args);
  // The override is shared state, so it is removed before the first ASSERT, which could leave the
  // test early and pass the fake arguments on to later tests.
  setCommandLineArgumentsOverride(std::nullopt);
  ASSERT_TRUE(args);
  EXPECT_FALSE(args->variableExists("SelfClassName"));
  TDynamicNameVariantPairArray got;
  args->getNameVariantPairs(got);
  // Stops the test on a size mismatch, because the loop below uses the same index for both lists.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].name, expected[i].name);
}

}  // namespace

// ---------------- NVP2 ----------------

namespace {

TEST(AssociativeArrayNvp2, RoundTripGivesAnEqualArray) {
  AA a = makeArray();
  a->addOrReplaceVariable("text", "a <b> \"c\", d:e");
  a->addOrReplaceVariable("int", -42);
  a->addOrReplaceVariable("frac", 0.25);
  a->addOrReplaceVariable("flag", true);
  a->addOrReplaceVariable("nothing", Null());
  a->addOrReplaceVariable("empty", "");
  std::string text;
  a->getAsNvp2String(text);
  EXPECT_FALSE(text.empty());

  // Starts with an entry that the text does not have, to show that reading replaces the contents
  // and does not merge into them.
  AA b(new TAssociativeArray("target"));
  b->addOrReplaceVariable("old", 1);
  b->setFromNvp2String(text);
  EXPECT_TRUE(a->isEqual(b));
  EXPECT_EQ(namesOf(b), namesOf(a));
  EXPECT_FALSE(b->variableExists("old"));
  EXPECT_TRUE(VarIsNull(get(b, "nothing")));
  // The array keeps growing after adopting the decoded storage.
  b->addOrReplaceVariable("more", 1);
  EXPECT_EQ(b->getCount(), a->getCount() + 1);
}

TEST(AssociativeArrayNvp2, ClassNameComesFromTheText) {
  // Built from pairs in order to carry a foreign class name, which b must take over from the text
  // in place of its own.
  AA a(new TAssociativeArray(
      TDynamicNameVariantPairArray{{"SelfClassName", "TErrorObject", ""}, {"x", 1, ""}}));
  std::string text;
  a->getAsNvp2String(text);
  AA b = makeArray();
  b->setFromNvp2String(text);
  std::string cls;
  b->getSelfClassName(cls);
  EXPECT_EQ(cls, "TErrorObject");

  AA empty(new TAssociativeArray(TDynamicNameVariantPairArray{}));
  empty->getAsNvp2String(text);
  EXPECT_EQ(text, "");
  b->setFromNvp2String("");
  EXPECT_EQ(b->getCount(), 0);
}

// The text has to be decoded completely before the contents are replaced, so that a failure leaves
// both the class name and x in place.
TEST(AssociativeArrayNvp2, BadTextLeavesTheArrayAlone) {
  AA a = makeArray();
  a->addOrReplaceVariable("x", 1);
  EXPECT_ANY_THROW(a->setFromNvp2String("not an nvp2 text"));
  EXPECT_EQ(a->getCount(), 2);
  EXPECT_EQ(get(a, "x").AsInteger(), 1);
}

}  // namespace
