// Error objects, the operation state, the free functions and the exception tree.
#include "foundation/records/error_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/records/associative_array.h"
#include "foundation/records/exception_classes.h"
#include "rtl/variant.h"

namespace {

using EO = IPtr<IErrorObject>;
using AA = IPtr<IAssociativeArray>;

// Runs the function and folds the outcome into "Class: message", so one comparison checks both
// parts. If nothing is raised, the fixed text in the last line makes the mismatch readable.
// Exceptions not derived from Exception pass through.
std::string raisedClassAndMessage(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.ClassName() + ": " + e.Message;
  }
  return "(nothing raised)";
}

// Keeps the order in which the array lists its pairs, because the tests compare order as well as
// content.
std::vector<std::string> namesOf(const AA& a) {
  TDynamicNameVariantPairArray pairs;
  a->getNameVariantPairsCopy(pairs);
  std::vector<std::string> names;
  for (const auto& p : pairs) names.push_back(p.name);
  return names;
}

// The order in which a new error object lists its fields. Tests that expect more fields append
// them to a copy, since additions come after these six.
const std::vector<std::string> kFieldOrder = {"SelfClassName",        "ERROR_MESSAGE",
                                              "ERROR_TYPE",           "IS_EXCEPTION",
                                              "EXCEPTION_CLASS_NAME", "IS_TIMEOUT"};

// The getters answer through an out parameter; taking the getter as a member pointer lets a test
// use the result directly inside an expectation.
std::string text(const EO& e, void (IErrorObject::*getter)(std::string&)) {
  std::string t;
  ((*e).*getter)(t);
  return t;
}

// A detail object that tells when it is freed.
class TTestDetail : public TObject {
 public:
  // Supplies the class name that the holder later reports as its own name.
  RTL_CLASS_NAME(TTestDetail, TObject)
  explicit TTestDetail(bool* freed) : freed_(freed) {}
  ~TTestDetail() override { *freed_ = true; }

 private:
  // Points at a flag of the test, which must outlive this object because the destructor writes to
  // it.
  bool* freed_;
};

}  // namespace

// ---- serialisation and rebuilding ----

TEST(ErrorObject, SerialisesInFieldOrderAndRebuildsEqual) {
  // With a message alone, the type becomes GENERAL_ERROR, both flags are false and the exception
  // class name is empty, as the JSON below shows.
  EO e(new TErrorObject("x"));
  EXPECT_EQ(namesOf(e), kFieldOrder);

  std::string json;
  e->getObjectAsJson(json);
  EXPECT_EQ(json,
            "{\"SelfClassName\":\"TErrorObject\",\"ERROR_MESSAGE\":\"x\",\"ERROR_TYPE\":\"GENERAL_"
            "ERROR\","
            "\"IS_EXCEPTION\":false,\"EXCEPTION_CLASS_NAME\":\"\",\"IS_TIMEOUT\":false}");

  std::string nvp2;
  e->getAsNvp2String(nvp2);

  // Both transport formats go through the same checks, so a rebuilt error must not depend on how
  // it travelled.
  struct Case {
    const char* how;
    std::function<void(const AA&)> decode;
  } cases[] = {
      {"NVP2", [&](const AA& a) { a->setFromNvp2String(nvp2); }},
      {"JSON", [&](const AA& a) { a->setObjectFromJson(json); }},
  };
  for (const auto& c : cases) {
    // A new array for each format, so no field from the first round can hide one lost in the
    // second.
    AA received(new TAssociativeArray(true, 10, false));
    c.decode(received);
    EO rebuilt(new TErrorObject(received));
    EXPECT_TRUE(rebuilt->isEqual(e)) << c.how;
    EXPECT_EQ(namesOf(rebuilt), kFieldOrder) << c.how;
    std::string cls;
    rebuilt->getSelfClassName(cls);
    EXPECT_EQ(cls, "TErrorObject") << c.how;
    EXPECT_EQ(text(rebuilt, &IErrorObject::getErrorMessage), "x") << c.how;
    EXPECT_EQ(text(rebuilt, &IErrorObject::getErrorType), "GENERAL_ERROR") << c.how;
    EXPECT_FALSE(rebuilt->isException()) << c.how;
    EXPECT_FALSE(rebuilt->isTimeOut()) << c.how;
    EXPECT_TRUE(rebuilt->hasAllFields()) << c.how;
    std::string again;
    // Writing the rebuilt error out again must give the first NVP2 text, even when it arrived as
    // JSON; this catches changes of order or value form.
    rebuilt->getAsNvp2String(again);
    EXPECT_EQ(again, nvp2) << c.how;
  }
}

TEST(ErrorObject, RichDocumentTravelsWithTheError) {
  // The two flags are time-out first, then is-exception; both are true here, so the next test but
  // several is the one that tells them apart.
  EO e(new TErrorObject("m", STATEM_ERROR, true, true, "ETimeOut", nullptr));
  e->setRichErrorDocument(" <b>m</b> ", HTML_ERROR_DOCUMENT);
  std::string json;
  e->getObjectAsJson(json);
  AA received(new TAssociativeArray(true, 10, false));
  received->setObjectFromJson(json);
  EO rebuilt(new TErrorObject(received));
  EXPECT_TRUE(rebuilt->isEqual(e));
  // The surrounding blanks survive: the document is stored as given, not trimmed.
  EXPECT_EQ(text(rebuilt, &IErrorObject::getRichErrorDocument), " <b>m</b> ");
  EXPECT_EQ(text(rebuilt, &IErrorObject::getRichErrorDocumentType), "HTML_ERROR_DOCUMENT");
  EXPECT_TRUE(rebuilt->isTimeOut());
  EXPECT_TRUE(rebuilt->isException());
  EXPECT_EQ(text(rebuilt, &IErrorObject::getExceptionClassName), "ETimeOut");
}

TEST(ErrorObject, RebuildRefusesTheFirstMissingField) {
  const char* fields[] = {"ERROR_MESSAGE", "ERROR_TYPE", "IS_EXCEPTION", "EXCEPTION_CLASS_NAME",
                          "IS_TIMEOUT"};
  const char* messages[] = {
      "(TErrorObject.Create) Missing error message field.",
      "(TErrorObject.Create) Missing error type field.",
      "(TErrorObject.Create) Missing error \"is-exception\" field.",
      "(TErrorObject.Create) Missing error exception class name field.",
      "(TErrorObject.Create) Missing time-out true/false field.",
  };
  // Each source lacks one field, so the message must name that one. SelfClassName is left out
  // throughout without being reported, which shows that it is not required.
  for (int missing = 0; missing < 5; ++missing) {
    // Every field but the missing one, so the order of the tests shows.
    AA source(new TAssociativeArray(true, 10, false));
    // Filled from last to first, so the fields are found by name and not by position. The flags
    // hold the text "v" as well, and this does not stop the later checks from being reached.
    for (int i = 4; i >= 0; --i)
      if (i != missing) source->addOrReplaceVariable(fields[i], Variant(std::string("v")));
    EXPECT_EQ(raisedClassAndMessage([&] { EO e(new TErrorObject(source)); }),
              std::string("Exception: ") + messages[missing])
        << fields[missing];
  }
}

TEST(ErrorObject, RebuildKeepsExtraVariablesAndTheSourceClassName) {
  // A derived error brings CLOSE_CONNECTION as a seventh field, which the plain class must carry
  // along without knowing it.
  EO original(new TPipeMessageErrorObject("m", INVALID_PIPE_MESSAGE, true));
  // The attachment lives in the object but not in its text form, so the trip through NVP2 below
  // leaves it behind.
  original->setAttachedIntf(IPtr<IInterface>(new TPostMessageUserData("att")));
  AA source(new TAssociativeArray(true, 10, false));
  std::string nvp2;
  original->getAsNvp2String(nvp2);
  source->setFromNvp2String(nvp2);
  source->addOrReplaceVariable("EXTRA", 5);

  // Built as the base class, yet the stored class name stays that of the sender.
  EO rebuilt(new TErrorObject(source));
  std::vector<std::string> names = kFieldOrder;
  names.push_back("CLOSE_CONNECTION");
  names.push_back("EXTRA");
  EXPECT_EQ(namesOf(rebuilt), names);
  std::string cls;
  rebuilt->getSelfClassName(cls);
  EXPECT_EQ(cls, "TPipeMessageErrorObject");
  Variant v;
  rebuilt->getVariable("EXTRA", v);
  EXPECT_EQ(v.AsInteger(), 5);
  // In-memory extras never travel.
  IPtr<IInterface> att;
  // Filled with an empty pointer instead of raising.
  rebuilt->getAttachedIntf(att);
  EXPECT_FALSE(att);
  EXPECT_EQ(rebuilt->getErrorDetailObject(), nullptr);
  // The rebuilt object is a copy: changing it leaves the source alone.
  rebuilt->setErrorMessage("changed");
  // Read from the source after the change; "m" proves that the two do not share their variables.
  Variant m;
  source->getVariable("ERROR_MESSAGE", m);
  EXPECT_EQ(m.AsString(), "m");
}

// ---- operations ----

TEST(ErrorObject, FullConstructorAndDefaults) {
  // The flags differ here, which fixes their order in the constructor: time-out is true and
  // is-exception false.
  EO e(new TErrorObject("msg", ERROR_SOCKET, true, false, "EBufferOverflow", nullptr));
  EXPECT_EQ(text(e, &IErrorObject::getErrorType), "ERROR_SOCKET");
  EXPECT_TRUE(e->isTimeOut());
  EXPECT_FALSE(e->isException());
  EXPECT_EQ(text(e, &IErrorObject::getExceptionClassName), "EBufferOverflow");
  e->setIsTimeOut(false);
  EXPECT_FALSE(e->isTimeOut());
  EXPECT_EQ(e->getName(), "Associative Array");
  // With strict names, reading a variable that is not there raises instead of giving an empty
  // value.
  EXPECT_TRUE(e->getStrictNames());
  EXPECT_EQ(e->getErrorDetailObject(), nullptr);
}

// The document is checked before its type: with both empty, the message is about the document.
// Text made only of blanks counts as empty in either place. The type must then match exactly, so
// lower case or a leading blank is refused.
TEST(ErrorObject, SetRichErrorDocumentChecks) {
  struct Case {
    const char* document;
    const char* type;
    const char* error;
  } cases[] = {
      {"", "RTF_ERROR_DOCUMENT",
       "(TErrorObject.setRichErrorDocument) The rich error document is empty."},
      {" \t\r\n", "RTF_ERROR_DOCUMENT",
       "(TErrorObject.setRichErrorDocument) The rich error document is empty."},
      {"", "", "(TErrorObject.setRichErrorDocument) The rich error document is empty."},
      {"doc", "  ", "(TErrorObject.setRichErrorDocument) The rich error document type is empty."},
      {"doc", "rtf_error_document",
       "(TErrorObject.setRichErrorDocument) Invalid rich error document type."},
      {"doc", " RTF_ERROR_DOCUMENT",
       "(TErrorObject.setRichErrorDocument) Invalid rich error document type."},
      {"doc", "TEXT", "(TErrorObject.setRichErrorDocument) Invalid rich error document type."},
  };
  for (const auto& c : cases) {
    EO e(new TErrorObject("m"));
    EXPECT_EQ(raisedClassAndMessage([&] { e->setRichErrorDocument(c.document, c.type); }),
              std::string("Exception: ") + c.error)
        << c.document << "/" << c.type;
    // A refused call must leave nothing behind, or a later reader would get a document without a
    // valid type.
    EXPECT_FALSE(e->variableExists("RICH_ERROR_DOCUMENT"));
  }
}

TEST(ErrorObject, RichDocumentFallsBackToTheMessage) {
  EO e(new TErrorObject("plain"));
  // Without a rich document the reader still gets something to show: the plain message.
  EXPECT_EQ(text(e, &IErrorObject::getRichErrorDocument), "plain");
  // Absent, the type answers empty rather than raising.
  EXPECT_EQ(text(e, &IErrorObject::getRichErrorDocumentType), "");
  e->setRichErrorDocument("{\\rtf1 a}", RTF_ERROR_DOCUMENT);
  e->setRichErrorDocument("{\\rtf1 b}", RTF_ERROR_DOCUMENT);  // replaces
  EXPECT_EQ(text(e, &IErrorObject::getRichErrorDocument), "{\\rtf1 b}");
  EXPECT_EQ(text(e, &IErrorObject::getRichErrorDocumentType), "RTF_ERROR_DOCUMENT");
  // Six basic fields plus the document and its type. Ten would mean that the second call had added
  // a pair instead of replacing the first.
  EXPECT_EQ(e->getCount(), 8);
}

// An empty text adds nothing, not even the line break that was asked for. An empty message does
// not suppress the break, so "" and "b" on a new line give "\r\nb".
TEST(ErrorObject, AppendToErrorMessage) {
  struct Case {
    const char* message;
    const char* text;
    bool onNewLine;
    const char* result;
  } cases[] = {
      {"a", "b", true, "a\r\nb"}, {"a", "b", false, "ab"}, {"a", "", true, "a"},
      {"", "b", true, "\r\nb"},   {"", "b", false, "b"},
  };
  for (const auto& c : cases) {
    EO e(new TErrorObject(c.message));
    e->appendToErrorMessage(c.text, c.onNewLine);
    EXPECT_EQ(text(e, &IErrorObject::getErrorMessage), c.result) << c.message << "+" << c.text;
  }
}

TEST(ErrorObject, ErrorReportText) {
  EO e(new TErrorObject("Disk full", CRITICAL_ERROR, false, true, "EInOutError", nullptr));
  // The report opens with the object's name, which is still the default of the underlying array
  // here.
  EXPECT_EQ(text(e, &IErrorObject::getErrorReportText),
            "Associative Array\r\nError Message: Disk full\r\nError Type: CRITICAL_ERROR\r\n"
            "Exception class: EInOutError\r\n");
  e->setName("Drive screen");
  // "Drive screen" has 12 characters and the line break 2, hence 14.
  EXPECT_EQ(text(e, &IErrorObject::getErrorReportText).substr(0, 14), "Drive screen\r\n");
}

TEST(ErrorObject, ReadingAFieldAReceivedErrorLacksRaisesTheStrictNameError) {
  // Holds just the five required fields, so the rebuilt error has no rich document and no type for
  // one.
  AA source(new TAssociativeArray(true, 10, false));
  for (const char* f :
       {"ERROR_MESSAGE", "ERROR_TYPE", "IS_EXCEPTION", "EXCEPTION_CLASS_NAME", "IS_TIMEOUT"})
    source->addOrReplaceVariable(f, Variant(false));
  EO e(new TErrorObject(source));
  std::string type;
  // The dedicated getter tolerates the missing field, while the general read below raises for the
  // same one.
  e->getRichErrorDocumentType(type);
  EXPECT_EQ(type, "");
  // Cut to the 20 characters of the class name, so the wording of the message stays open.
  EXPECT_EQ(raisedClassAndMessage([&] {
              Variant v;
              e->getVariable("RICH_ERROR_DOCUMENT", v);
            }).substr(0, 20),
            "EAA_VariableNotFound");
}

// ---- detail objects ----

TEST(ErrorDetailObjectHolder, OwnsAndFreesItsObject) {
  // A holder without an object is refused at creation, so code using a holder need not test for
  // null.
  EXPECT_EQ(raisedClassAndMessage(
                [] { IPtr<IErrorDetailObjectHolder> h(new TErrorDetailObjectHolder(nullptr)); }),
            "Exception: (TErrorDetailObjectHolder.Create) The error detail object is unassigned.");

  bool freed = false;
  // Not reference counted, so the holder is its owner and the test must not delete it.
  auto* detail = new TTestDetail(&freed);
  {
    IPtr<IErrorDetailObjectHolder> holder(new TErrorDetailObjectHolder(detail));
    EXPECT_EQ(holder->getName(), "TTestDetail");
    EO e(new TErrorObject("m", GENERAL_ERROR, false, false, "", holder));
    // Gives up the test's own reference. The error object now keeps the holder alive, and the
    // detail is freed when the error goes at the end of the block.
    holder.reset();
    EXPECT_EQ(e->getErrorDetailObject(), detail);
    EXPECT_FALSE(freed);
  }
  EXPECT_TRUE(freed);
}

TEST(ErrorDetailObjectHolder, ReferenceCountedDetailOutlivesTheHolderWhileReferenced) {
  class TMyDetail : public TErrorDetailObject {
   public:
    RTL_CLASS_NAME(TMyDetail, TErrorDetailObject)
    TMyDetail() : TErrorDetailObject("TMyDetail") {}
  };
  auto* detail = new TMyDetail();
  // Taken before the holder exists, so one reference stays after the holder has gone.
  IPtr<IPostMessageUserData> keep(detail);
  {
    IPtr<IErrorDetailObjectHolder> holder(new TErrorDetailObjectHolder(detail));
    EXPECT_EQ(holder->getName(), "TMyDetail");
    EXPECT_EQ(holder->getDetailObject(), detail);
  }
  // The holder must release a counted detail, not delete it; otherwise this line would read a
  // destroyed object.
  EXPECT_EQ(keep->getObjectInstance()->ClassName(), "TMyDetail");
  EXPECT_TRUE(keep->getObjectInstance()->InheritsFromName("TErrorDetailObject"));
}

// ---- pipe message errors and operation states ----

TEST(PipeMessageErrorObject, AddsCloseConnection) {
  // The third argument is the close-connection flag; time-out and is-exception are not asked for
  // and stay false, as checked below.
  IPtr<IPipeMessageErrorObject> e(new TPipeMessageErrorObject("denied", CONNECTION_DENIED, true));
  std::vector<std::string> names = kFieldOrder;
  names.push_back("CLOSE_CONNECTION");
  EXPECT_EQ(namesOf(e), names);
  std::string cls;
  e->getSelfClassName(cls);
  EXPECT_EQ(cls, "TPipeMessageErrorObject");
  EXPECT_TRUE(e->getCloseConnection());
  e->setCloseConnection(false);
  EXPECT_FALSE(e->getCloseConnection());
  EXPECT_FALSE(e->isTimeOut());
  EXPECT_FALSE(e->isException());

  IPtr<IErrorObject> asError;
  // The derived interface must still be recognised as an error object, both by query and through
  // the general user data interface.
  EXPECT_TRUE(supportsErrorObject(e, asError));
  EXPECT_TRUE(isErrorObjectInstance(IPtr<IPostMessageUserData>(e)));
  EXPECT_EQ(e->getObjectInstance()->ClassName(), "TPipeMessageErrorObject");
}

TEST(OperationState, StatesAndErrorObject) {
  IPtr<IOperationState> s;
  // Hands the new state back through its argument.
  newOperationState(s);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->getName(), "TOperationState");
  struct Case {
    uint8_t state;
    bool pending, failed, succeeded;
  } cases[] = {{0, true, false, false},
               {1, false, true, false},
               {2, false, false, true},
               {3, false, false, false}};
  // Checked before the first setState, so it shows that a new state begins as pending.
  EXPECT_TRUE(s->isPending());
  // The three questions exclude one another, and state 3 answers no to all of them; code that
  // takes "not pending" to mean succeeded or failed would be wrong there.
  for (const auto& c : cases) {
    s->setState(c.state);
    EXPECT_EQ(s->getState(), c.state);
    EXPECT_EQ(s->isPending(), c.pending) << int(c.state);
    EXPECT_EQ(s->isFailed(), c.failed) << int(c.state);
    EXPECT_EQ(s->isSucceeded(), c.succeeded) << int(c.state);
  }
  EO e;
  // Without an error set, the argument comes back empty and nothing is raised.
  s->getErrorObject(e);
  EXPECT_FALSE(e);
  EO err(new TErrorObject("x"));
  s->setErrorObject(err);
  s->getErrorObject(e);
  EXPECT_EQ(e, err);
}

// ---- free functions ----

TEST(ErrorObjectFunctions, InstanceAndExceptionClassTests) {
  // Null is an ordinary "no", so callers need not test for it first.
  EXPECT_FALSE(isErrorObjectInstance(nullptr));
  IPtr<IPostMessageUserData> plain(new TAssociativeArray(true, 10, false));
  EXPECT_FALSE(isErrorObjectInstance(plain));
  IPtr<IPostMessageUserData> err(
      new TErrorObject("m", GENERAL_ERROR, false, true, "EConnectionDropped", nullptr));
  EXPECT_TRUE(isErrorObjectInstance(err));

  // Starts with a wrong value to prove that a failed test overwrites the name with "(none)" and
  // does not leave it alone.
  std::string name = "junk";
  EXPECT_FALSE(isErrorObjectOfExceptionClass(plain, "EConnectionDropped", name));
  EXPECT_EQ(name, "(none)");
  name = "junk";
  EXPECT_FALSE(isErrorObjectOfExceptionClass(nullptr, "EConnectionDropped", name));
  EXPECT_EQ(name, "(none)");
  // The whole name is compared and ancestry is ignored: "EConnection" does not match a stored
  // "EConnectionDropped".
  EXPECT_FALSE(isErrorObjectOfExceptionClass(err, "EConnection", name));
  EXPECT_EQ(name, "(none)");
  // Letter case is ignored, and the name comes back in its stored spelling, not as the caller
  // wrote it.
  EXPECT_TRUE(isErrorObjectOfExceptionClass(err, "econnectiondropped", name));
  EXPECT_EQ(name, "EConnectionDropped");

  IPtr<IErrorObject> out;
  EXPECT_FALSE(supportsErrorObject(plain, out));
  EXPECT_FALSE(out);
  EXPECT_TRUE(supportsErrorObject(err, out));
  // Two interfaces to one object: the addresses behind them must agree, so the query made no copy.
  EXPECT_EQ(static_cast<void*>(out->getObjectInstance()),
            static_cast<void*>(err->getObjectInstance()));
}

TEST(ErrorObjectFunctions, ExceptionToErrorObject) {
  struct Case {
    // Each row throws its own type and the test catches the base, so the class name has to come
    // from the object itself.
    std::function<void()> raise;
    const char* className;
    // Set for ETimeOut alone; a dropped connection is an error of its own kind and not a time-out.
    bool timeOut;
  } cases[] = {
      {[] { throw ETimeOut("late"); }, "ETimeOut", true},
      {[] { throw EConnectionDropped_audio("late"); }, "EConnectionDropped_audio", false},
      {[] { throw Exception("late"); }, "Exception", false},
      {[] { throw EConvertError("late"); }, "EConvertError", false},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
    } catch (const Exception& E) {
      EO e;
      exceptionToErrorObject(E, GENERAL_CONNECTION, e);
      EXPECT_EQ(text(e, &IErrorObject::getErrorMessage), "late");
      EXPECT_EQ(text(e, &IErrorObject::getErrorType), "GENERAL_CONNECTION");
      EXPECT_EQ(text(e, &IErrorObject::getExceptionClassName), c.className);
      EXPECT_TRUE(e->isException()) << c.className;
      EXPECT_EQ(e->isTimeOut(), c.timeOut) << c.className;
      // The short form puts the class name in parentheses, such as "(ETimeOut) - late".
      EXPECT_EQ(exceptionClassAndMessage(E), std::string("(") + c.className + ") - late");
    }
  }
}

TEST(ErrorObjectFunctions, RaiseErrorObjectAsException) {
  // A missing error object raises a plain Exception, so a handler for EHasErrorObject can rely on
  // there being an object.
  EXPECT_EQ(raisedClassAndMessage([] { raiseErrorObjectAsException(nullptr); }),
            "Exception: (raiseErrorObjectAsException) The error object is unassigned.");
  EO e(new TErrorObject("boom"));
  try {
    raiseErrorObjectAsException(e);
    // Reached when nothing was raised; without it the test would pass silently.
    FAIL() << "nothing raised";
  } catch (const EHasErrorObject& x) {
    EXPECT_EQ(x.ClassName(), "EHasErrorObject");
    EXPECT_EQ(x.getErrorObject(), e);
    // The exception carries the full report as its message, not just "boom".
    EXPECT_EQ(x.Message, text(e, &IErrorObject::getErrorReportText));
  }
}

// ---- the exception tree ----

TEST(ExceptionClasses, NamesAndAncestryAreData) {
  EO err(new TErrorObject("m"));
  struct Case {
    // The results are held as the base type, so names and ancestry must be answered by the object
    // and not by the static type.
    std::function<std::unique_ptr<Exception>()> make;
    std::vector<std::string> chain;  // the class, then its ancestors
  } cases[] = {
      {[] { return std::make_unique<EBufferOverflow>("m"); }, {"EBufferOverflow", "Exception"}},
      {[] { return std::make_unique<ETimeOut>("m"); }, {"ETimeOut", "Exception"}},
      {[] { return std::make_unique<EConnection>("m"); }, {"EConnection", "Exception"}},
      {[] { return std::make_unique<EConnectionAttemptFailed>("m"); },
       {"EConnectionAttemptFailed", "EConnection", "Exception"}},
      {[] { return std::make_unique<EConnectionDropped>("m"); },
       {"EConnectionDropped", "EConnection", "Exception"}},
      {[] { return std::make_unique<EConnectionDropped_video>("m"); },
       {"EConnectionDropped_video", "EConnectionDropped", "EConnection", "Exception"}},
      {[] { return std::make_unique<EConnectionDropped_audio>("m"); },
       {"EConnectionDropped_audio", "EConnectionDropped", "EConnection", "Exception"}},
      {[] { return std::make_unique<ETimestampInvalid>("m"); },
       {"ETimestampInvalid", "EConnectionDropped", "EConnection", "Exception"}},
      {[] { return std::make_unique<EBufferStorageNoData>("m"); },
       {"EBufferStorageNoData", "EConnectionDropped", "EConnection", "Exception"}},
      {[] { return std::make_unique<EHasErrorObject>("m"); }, {"EHasErrorObject", "Exception"}},
      {[] { return std::make_unique<EComponentWithErrorObject>("comp", "m"); },
       {"EComponentWithErrorObject", "EHasErrorObject", "Exception"}},
      {[] { return std::make_unique<ETinySockIntfInvalidated_direct>("owner", "TOwner", "m"); },
       {"ETinySockIntfInvalidated_direct", "EAbort", "Exception"}},
  };
  // Names from different branches of the tree. For EConnectionDropped_video the first two must
  // match and the other three must not.
  const char* unrelated[] = {"EConnection", "EConnectionDropped", "EHasErrorObject", "EAbort",
                             "ETimeOut"};
  for (const auto& c : cases) {
    std::unique_ptr<Exception> e = c.make();
    EXPECT_EQ(e->ClassName(), c.chain[0]);
    for (const auto& ancestor : c.chain)
      EXPECT_TRUE(e->InheritsFromName(ancestor)) << c.chain[0] << " " << ancestor;
    for (const char* other : unrelated) {
      bool inChain = std::find(c.chain.begin(), c.chain.end(), other) != c.chain.end();
      EXPECT_EQ(e->InheritsFromName(other), inChain) << c.chain[0] << " " << other;
    }
    // Of these classes, the one derived from EAbort is the only one to count as an abort.
    EXPECT_EQ(IsAbortException(*e), c.chain[0] == "ETinySockIntfInvalidated_direct");
    // A kept copy raises as the same class.
    std::unique_ptr<Exception> copy = e->Clone();
    try {
      // Raise must throw the actual class of the copy; throwing the dereferenced base pointer
      // would cut it down to Exception.
      copy->Raise();
    } catch (const Exception& again) {
      EXPECT_EQ(again.ClassName(), c.chain[0]);
      EXPECT_EQ(again.Message, "m");
    }
  }
}

// The names in the test above are data, so this one checks the C++ inheritance that catch clauses
// depend on.
TEST(ExceptionClasses, CaughtByTheirBaseTypes) {
  EXPECT_THROW(throw EConnectionDropped_video("v"), EConnection);
  EXPECT_THROW(throw ETimestampInvalid("t"), EConnectionDropped);
  EXPECT_THROW(throw EComponentWithErrorObject("c", "m"), EHasErrorObject);
  EXPECT_THROW(throw ETinySockIntfInvalidated_direct("o", "T", "m"), EAbort);
}

TEST(ExceptionClasses, HasErrorObjectConstruction) {
  EHasErrorObject byMessage("plain");
  EXPECT_EQ(byMessage.Message, "plain");
  EXPECT_FALSE(byMessage.getErrorObject());
  // Passing an empty error object is refused, while building from a message, as above, leaves the
  // object unassigned without complaint.
  EXPECT_EQ(raisedClassAndMessage([] { throw EHasErrorObject(EO()); }),
            "Exception: (EHasErrorObject.Create::2) The error object is not assigned.");

  EO e(new TErrorObject("m", STATEM_ERROR, false, false, "", nullptr));
  std::unique_ptr<Exception> kept;
  {
    EHasErrorObject x(e);
    EXPECT_EQ(x.Message,
              "Associative Array\r\nError Message: m\r\nError Type: STATEM_ERROR\r\nException "
              "class: \r\n");
    // Cloned while the original is alive; the copy must hold a reference of its own once x is
    // gone.
    kept = x.Clone();
  }
  // Drops the test's reference too, so what is read below is kept alive by the clone.
  e.reset();
  // The kept copy still holds the error object.
  auto* again = dynamic_cast<EHasErrorObject*>(kept.get());
  // Stops the test here, because the next lines dereference the pointer.
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(again->getErrorObject());
  EXPECT_EQ(text(again->getErrorObject(), &IErrorObject::getErrorType), "STATEM_ERROR");
}

TEST(ExceptionClasses, ComponentWithErrorObjectNeedsAName) {
  // Tabs and line breaks count as blank too, so a name must hold something visible.
  for (const char* blank : {"", "   ", "\t\r\n"})
    EXPECT_EQ(raisedClassAndMessage([&] { throw EComponentWithErrorObject(blank, "m"); }),
              "Exception: (EComponentWithErrorObject.Create) The component name is empty.")
        << "[" << blank << "]";
  // Blanks around the name are trimmed off before it is stored, and no error object is attached.
  EComponentWithErrorObject x("  drive  ", "lost");
  EXPECT_EQ(x.getComponentName(), "drive");
  EXPECT_EQ(x.Message, "lost");
  EXPECT_FALSE(x.getErrorObject());
}

TEST(ExceptionClasses, TinySockIntfInvalidatedKeepsItsOwner) {
  // Description, class name, then message: the owner is kept as text and so can be read without
  // the owner itself.
  ETinySockIntfInvalidated_direct x("request step 4", "TRequestStep", "gone");
  EXPECT_EQ(x.OwnerDescription, "request step 4");
  EXPECT_EQ(x.OwnerClassName, "TRequestStep");
  EXPECT_EQ(x.Message, "gone");
}
