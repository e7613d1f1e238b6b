// Named object and interface collections: trimmed upper-case keys, add or replace, the texts of
// absent keys, and that the interface collection holds and releases its references.
#include "requests/named_collections.h"

#include <gtest/gtest.h>

#include "common/raised.h"
#include "requests/support/parms_fakes.h"

namespace {

using parmstest::TCounted;

TEST(NamedObjectCollection, KeysAreTrimmedAndUpperCasedAndReplaceTheirObject) {
  TNamedObjectCollection c;
  // The collection holds plain pointers and does not own the objects: these live on the stack, so
  // replacing or clearing must not delete them.
  TObject first, second;
  c.setNamedObject(" pass_me ", &first);
  EXPECT_EQ(c.getNamedObject("PASS_ME"), &first);
  c.setNamedObject("Pass_Me", &second);
  // " pass_me " and "Pass_Me" both become PASS_ME, so the second call replaced the entry and added
  // none.
  EXPECT_EQ(c.count(), 1);
  EXPECT_EQ(c.getNamedObject("pass_me\t"), &second);
  c.setNamedObject("\xe9t\xe9", &first);  // Windows-1252 letters take the same key in either case
  EXPECT_EQ(c.getNamedObject("\xc9T\xc9"), &first);
}

TEST(NamedObjectCollection, AbsentKeyRaisesWithTheUpperCasedKeyAndClearEmpties) {
  TNamedObjectCollection c;
  TObject o;
  c.setNamedObject("a", &o);
  c.clear();
  EXPECT_EQ(c.count(), 0);
  // The text shows the key as it was looked up: " a " has become A.
  EXPECT_EQ(raisedMessage([&] { c.getNamedObject(" a "); }),
            "(TNamedObjectCollection.getNamedObject) There is no object in the collection with the "
            "key: A");
}

TEST(NamedInterfaceCollection, HoldsAReferenceUntilReplacedOrCleared) {
  IPtr<TCounted> first(new TCounted), second(new TCounted);
  TNamedInterfaceCollection c;
  c.setNamedInterface("x", first);
  // One reference is the test's and the other the collection's.
  EXPECT_EQ(first->RefCount(), 2);
  IPtr<IInterface> got;
  c.getNamedInterface(" X ", got);
  EXPECT_EQ(got.get(), static_cast<IInterface*>(first.get()));
  // The fetched reference is dropped so that the counts below cover just the test and the
  // collection.
  got.reset();

  c.setNamedInterface("X", second);  // the old interface is let go
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(second->RefCount(), 2);
  EXPECT_EQ(c.count(), 1);

  c.setNamedInterface("y", first);
  // Two entries are held here, second under X and first under Y, and clearing releases both.
  c.clear();
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(second->RefCount(), 1);
  EXPECT_EQ(c.count(), 0);
}

TEST(NamedInterfaceCollection, DestructionReleasesAndAbsentKeyNamesTheObjectCollection) {
  IPtr<TCounted> held(new TCounted);
  {
    // The inner scope ends the collection's life before the last count is taken.
    TNamedInterfaceCollection c;
    c.setNamedInterface("held", held);
    EXPECT_EQ(held->RefCount(), 2);
    IPtr<IInterface> got;
    // The failed look-up raises and takes no reference to the held object, so the count is back to
    // 1 after the scope.
    EXPECT_EQ(raisedMessage([&] { c.getNamedInterface("other", got); }),
              "(TNamedObjectCollection.getNamedInterface) There is no interface in the collection "
              "with the key: OTHER");
  }
  EXPECT_EQ(held->RefCount(), 1);
}

}  // namespace
