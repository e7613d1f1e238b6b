/*
 * Checks the runtime's exception classes as objects that know their own class name, can be stored,
 * copied and thrown again without losing their type. The tests ask for names through the base
 * class, then follow a message from construction through a rewrite to what() and a rethrow. Clone,
 * Raise and CaptureException together form a path on which a caught exception is kept behind a
 * base pointer and later thrown as its real class. Two local descendants show that declared
 * subclasses take part in the same way, and the last test covers the abort family.
 */
#include "rtl/exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A descendant declared the way the system's own code declares them.
RTL_DECLARE_EXCEPTION(EMyParseError, EConvertError)
RTL_DECLARE_EXCEPTION(EMyAbort, EAbort)

TEST(Exception, ClassNamesAreTheDesignedNames) {
  // The vector is filled inside a lambda because a braced list would have to copy its elements,
  // and unique_ptr cannot be copied.
  const std::vector<std::pair<std::unique_ptr<Exception>, std::string>> cases = [] {
    std::vector<std::pair<std::unique_ptr<Exception>, std::string>> v;
    v.emplace_back(std::make_unique<Exception>("x"), "Exception");
    v.emplace_back(std::make_unique<EAbort>("x"), "EAbort");
    v.emplace_back(std::make_unique<EConvertError>("x"), "EConvertError");
    v.emplace_back(std::make_unique<EDivByZero>("x"), "EDivByZero");
    v.emplace_back(std::make_unique<EStringListError>("x"), "EStringListError");
    v.emplace_back(std::make_unique<EFOpenError>("x"), "EFOpenError");
    v.emplace_back(std::make_unique<EVariantTypeCastError>("x"), "EVariantTypeCastError");
    v.emplace_back(std::make_unique<EArgumentOutOfRangeException>("x"),
                   "EArgumentOutOfRangeException");
    v.emplace_back(std::make_unique<EOSError>("x", 5u), "EOSError");
    v.emplace_back(std::make_unique<EInOutError>("x", 2), "EInOutError");
    v.emplace_back(std::make_unique<EMyParseError>("x"), "EMyParseError");
    return v;
  }();
  // InheritsFromName counts the class itself as well as its ancestors, so both its own name and
  // "Exception" must match.
  for (const auto& [e, name] : cases) {
    EXPECT_EQ(e->ClassName(), name);
    EXPECT_TRUE(e->ClassNameIs(name)) << name;
    EXPECT_TRUE(e->InheritsFromName(name)) << name;
    EXPECT_TRUE(e->InheritsFromName("Exception")) << name;
  }
}

TEST(Exception, InheritsFromNameWalksTheChainOnly) {
  struct Case {
    // A factory instead of a finished object: the cases are copied out of a braced list, which a
    // unique_ptr member would forbid.
    std::function<std::unique_ptr<Exception>()> make;
    std::vector<std::string> ancestors;
    std::vector<std::string> others;  // siblings, cousins and descendants
  };
  // The chain ends at "Exception", so "TObject" and the empty name are refused. EDivByZero and
  // EZeroDivide sound alike but sit on different branches, below EIntError and outside it.
  const std::vector<Case> cases = {
      {[] { return std::make_unique<EDivByZero>("x"); },
       {"EDivByZero", "EIntError", "EExternal", "Exception"},
       {"EZeroDivide", "EMathError", "ERangeError", "EAbort", "TObject", ""}},
      {[] { return std::make_unique<EFOpenError>("x"); },
       {"EFOpenError", "EFileStreamError", "EStreamError", "Exception"},
       {"EFCreateError", "EFilerError", "EReadError", "EOSError"}},
      {[] { return std::make_unique<EStringListError>("x"); },
       {"EStringListError", "EListError", "Exception"},
       {"EConvertError"}},
      {[] { return std::make_unique<EIntError>("x"); },
       {"EIntError", "EExternal", "Exception"},
       {"EDivByZero", "EMathError"}},
      {[] { return std::make_unique<EMyParseError>("x"); },
       {"EMyParseError", "EConvertError", "Exception"},
       {"EVariantError", "EAbort"}},
      {[] { return std::make_unique<EOSError>("x"); }, {"EOSError", "Exception"}, {"EInOutError"}},
      {[] { return std::make_unique<Exception>("x"); }, {"Exception"}, {"EAbort", "EExternal"}},
  };
  for (const auto& c : cases) {
    auto e = c.make();
    SCOPED_TRACE(e->ClassName());
    for (const auto& a : c.ancestors) EXPECT_TRUE(e->InheritsFromName(a)) << a;
    for (const auto& o : c.others) EXPECT_FALSE(e->InheritsFromName(o)) << o;
  }
}

TEST(Exception, ClassNameIsIsExact) {
  EDivByZero e("x");
  // Asking through a base reference shows that the name comes from the object, not from the static
  // type.
  const Exception& base = e;
  EXPECT_TRUE(base.ClassNameIs("EDivByZero"));
  EXPECT_FALSE(base.ClassNameIs("EIntError"));
  EXPECT_FALSE(base.ClassNameIs("Exception"));
  // One letter missing and one letter too many rule out a prefix comparison.
  EXPECT_FALSE(base.ClassNameIs("EDivByZer"));
  EXPECT_FALSE(base.ClassNameIs("EDivByZeroX"));
  EXPECT_TRUE(EIntError("x").ClassNameIs("EIntError"));
}

TEST(Exception, MessageIsSettableAndIsWhat) {
  EConvertError e("(TThing.load) bad value");
  EXPECT_STREQ(e.what(), "(TThing.load) bad value");
  // The longer text may move the string's buffer, so what() has to read the current Message and
  // not a pointer saved at construction.
  e.Message = "(TThing.load) bad value, rewritten with a much longer text than before";
  EXPECT_STREQ(e.what(), e.Message.c_str());
  e.Message += " and more";
  const std::exception& std_e = e;
  EXPECT_EQ(std::string(std_e.what()), e.Message);
  EXPECT_STREQ(Exception().what(), "");
}

TEST(Exception, RewrittenMessageTravelsWithTheThrow) {
  try {
    try {
      throw EStreamError("first");
    } catch (Exception& e) {
      // Catching by non-const reference edits the exception in flight, not a copy.
      e.Message = "(TOuter.run) " + e.Message;
      // A bare throw passes on the same object. "throw e;" would copy just the Exception part, and
      // the outer EStreamError handler would no longer match.
      throw;
    }
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message, "(TOuter.run) first");
  }
}

TEST(Exception, CloneKeepsTheDynamicClassAndFields) {
  EOSError original("(TPipe.open) Access is denied", 5);
  const Exception& base = original;
  std::unique_ptr<Exception> copy = base.Clone();
  EXPECT_EQ(copy->ClassName(), "EOSError");
  EXPECT_EQ(copy->Message, "(TPipe.open) Access is denied");
  // The base class gives no access to ErrorCode, so the cast checks the class and opens the way to
  // the field.
  auto* os = dynamic_cast<EOSError*>(copy.get());
  ASSERT_NE(os, nullptr);
  EXPECT_EQ(os->ErrorCode, 5u);

  // The copy owns its message; changing it must leave the original as it was.
  copy->Message = "changed";
  EXPECT_EQ(original.Message, "(TPipe.open) Access is denied");

  EInOutError io("disk", 103);
  auto ioCopy = static_cast<const Exception&>(io).Clone();
  ASSERT_NE(dynamic_cast<EInOutError*>(ioCopy.get()), nullptr);
  EXPECT_EQ(dynamic_cast<EInOutError*>(ioCopy.get())->ErrorCode, 103);
}

TEST(Exception, RaiseThrowsTheDynamicClass) {
  // The static type is Exception, so "throw *kept" would cut the object down to its base. Raise
  // has to throw as the dynamic class, with the message as it stands at that time.
  std::unique_ptr<Exception> kept = std::make_unique<EDivByZero>("Division by zero");
  kept->Message = "rewritten";
  try {
    // Handlers are tried from top to bottom, so the sibling EMathError comes first to catch a
    // wrong class chain.
    kept->Raise();
  } catch (const EMathError&) {
    ADD_FAILURE() << "caught as a sibling";
  } catch (const EIntError& e) {
    EXPECT_EQ(e.ClassName(), "EDivByZero");
    EXPECT_NE(dynamic_cast<const EDivByZero*>(&e), nullptr);
    EXPECT_EQ(e.Message, "rewritten");
  } catch (...) {
    ADD_FAILURE() << "caught as something else";
  }

  // The clone outlives the temporary it was made from.
  std::unique_ptr<Exception> custom = EMyParseError("p").Clone();
  EXPECT_THROW(custom->Raise(), EMyParseError);
  std::unique_ptr<Exception> os = std::make_unique<EOSError>("m", 87);
  try {
    os->Raise();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 87u);
  }
}

TEST(Exception, CaptureKeepsRuntimeExceptionsAndOthers) {
  // Generic in its argument because each lambda has its own type. A thrower that returns normally
  // yields a null pointer, which the ASSERT_TRUE checks report.
  auto capture = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      // current_exception() gives a null pointer outside a handler, so it must be called here.
      return CaptureException(std::current_exception());
    }
    return std::unique_ptr<Exception>();
  };

  // A standard exception becomes a plain Exception with its what() text; a thrown value with no
  // text, such as 42 below, gets a fixed message.
  auto fromStd = capture([] { throw std::runtime_error("disk on fire"); });
  ASSERT_TRUE(fromStd);
  EXPECT_EQ(fromStd->ClassName(), "Exception");
  EXPECT_EQ(fromStd->Message, "disk on fire");

  auto fromUnknown = capture([] { throw 42; });
  ASSERT_TRUE(fromUnknown);
  EXPECT_EQ(fromUnknown->ClassName(), "Exception");
  EXPECT_EQ(fromUnknown->Message, "Unknown exception");

  // A class of the runtime's own keeps its type, so Raise throws EOSError again.
  auto fromOurs = capture([] { throw EOSError("(TX.y) failed", 2); });
  ASSERT_TRUE(fromOurs);
  EXPECT_EQ(fromOurs->ClassName(), "EOSError");
  EXPECT_EQ(fromOurs->Message, "(TX.y) failed");
  EXPECT_THROW(fromOurs->Raise(), EOSError);

  auto fromAbort = capture([] { Abort(); });
  ASSERT_TRUE(fromAbort);
  EXPECT_TRUE(IsAbortException(*fromAbort));
}

TEST(Exception, AbortFamily) {
  try {
    Abort();
    ADD_FAILURE() << "Abort returned";
  } catch (const EAbort& e) {
    EXPECT_EQ(e.Message, "Operation aborted");
    EXPECT_TRUE(IsAbortException(e));
  }
  EXPECT_TRUE(IsAbortException(EAbort("quiet")));
  // Descendants of EAbort count as aborts too.
  EXPECT_TRUE(IsAbortException(EMyAbort("also quiet")));
  EXPECT_FALSE(IsAbortException(Exception("loud")));
  EXPECT_FALSE(IsAbortException(EOSError("loud", 1)));
  // The class decides, not the text: the same wording in an EConvertError is not an abort.
  EXPECT_FALSE(IsAbortException(EConvertError("Operation aborted")));
}

}  // namespace
