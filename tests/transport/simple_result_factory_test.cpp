/*
 * Checks that a result object sent as NVP2 text can be built again as the right class. The first
 * test sends each object through nvp2 and rebuild, which encode it, decode the pairs, pick out the
 * class name and hand both to newSimpleResult_classfactory. The later tests call the factory
 * directly with hand-made pairs, to pin down how it matches names and how it refuses them.
 * Supports then shows which interface the returned object really has.
 */
#include "transport/simple_result_factory.h"

#include <gtest/gtest.h>

#include <string>

#include "common/raised.h"
#include "foundation/records/associative_array.h"
#include "foundation/records/pipes_primitives.h"
#include "transport/ccj_records.h"
#include "transport/rovio_records.h"
#include "transport/simple_results.h"

namespace {

// Turns the output parameter into a return value, so that the text can go straight into
// decode_nvp2.
std::string nvp2(IAssociativeArray& a) {
  std::string text;
  a.getAsNvp2String(text);
  return text;
}

// What a receiver does with a body: decode it, read SelfClassName, let the factory build it.
IPtr<ISimpleResult> rebuild(IAssociativeArray& sent) {
  TDynamicNameVariantPairArray pairs = decode_nvp2(nvp2(sent));
  std::string className;
  // The last matching pair wins. Without one, className stays empty and the factory raises its
  // empty-name error.
  for (const TNameVariantPair& p : pairs)
    if (p.name == "SelfClassName") className = p.value.AsString();
  return newSimpleResult_classfactory(className, pairs);
}

TEST(SimpleResultFactory, RebuildsEachKnownClassFromItsWireText) {
  // The quotes and the comma in the message must survive encoding and decoding unchanged.
  IPtr<ISimpleResult_basic> basic(new TSimpleResult_basic("Moved \"forward\", 3 steps"));
  IPtr<ICCJAcknowledged> ack(new TCCJAcknowledged("drive_forward"));
  IPtr<IRovioReport> report(new TRovioReport(
      std::string_view("Cmd = nav\nresponses = 0|x = 12|flags = 6|battery = 127")));

  IPtr<ISimpleResult> got = rebuild(*basic);
  IPtr<ISimpleResult_basic> gotBasic;
  ASSERT_TRUE(Supports(got, gotBasic));
  EXPECT_EQ(gotBasic->getUserMessage(), "Moved \"forward\", 3 steps");
  // Compares the whole array, so a pair lost or changed on the way fails here even if the getter
  // above reads correctly.
  EXPECT_TRUE(got->isEqual(IPtr<IAssociativeArray>(basic.get())));

  got = rebuild(*ack);
  IPtr<ICCJAcknowledged> gotAck;
  ASSERT_TRUE(Supports(got, gotAck));
  EXPECT_EQ(gotAck->getCmdPkgCommandName(), "drive_forward");
  EXPECT_TRUE(got->isEqual(IPtr<IAssociativeArray>(ack.get())));

  got = rebuild(*report);
  IPtr<IRovioReport> gotReport;
  ASSERT_TRUE(Supports(got, gotReport));
  // The answer comes from the rebuilt report, so flags = 6 must have made the trip in a form the
  // check can still read.
  EXPECT_TRUE(rovioReportIsObstacleDetected(*gotReport));
  EXPECT_TRUE(got->isEqual(IPtr<IAssociativeArray>(report.get())));
}

TEST(SimpleResultFactory, ClassNameIsComparedWithoutRegardToCase) {
  for (const char* name : {"tsimpleresult_basic", "TSIMPLERESULT_BASIC", "TSimpleResult_Basic"}) {
    SCOPED_TRACE(name);
    // The pair keeps one spelling while the argument varies, which tells the two apart in the
    // class name check below.
    TDynamicNameVariantPairArray pairs{{"SelfClassName", Variant("TSimpleResult_basic"), ""},
                                       {"SIMPLE_RESULT_USER_MESSAGE", Variant("ok"), ""}};
    IPtr<ISimpleResult> got = newSimpleResult_classfactory(name, pairs);
    IPtr<ISimpleResult_basic> basic;
    ASSERT_TRUE(Supports(got, basic));
    EXPECT_EQ(basic->getUserMessage(), "ok");
    // The pairs are adopted as they are: the class name is the received one.
    std::string cls;
    got->getSelfClassName(cls);
    EXPECT_EQ(cls, "TSimpleResult_basic");
  }
  TDynamicNameVariantPairArray ackPairs{{"SelfClassName", Variant("TCCJAcknowledged"), ""},
                                        {"cmdPkgCommandName", Variant("stop"), ""}};
  IPtr<ICCJAcknowledged> ack;
  EXPECT_TRUE(Supports(newSimpleResult_classfactory("tccjacknowledged", ackPairs), ack));
  TDynamicNameVariantPairArray reportPairs{{"SelfClassName", Variant("TRovioReport"), ""},
                                           {"battery", Variant(90), ""}};
  IPtr<IRovioReport> report;
  EXPECT_TRUE(Supports(newSimpleResult_classfactory("TROVIOREPORT", reportPairs), report));
}

TEST(SimpleResultFactory, RefusesUnknownClassNames) {
  // The same pairs serve every name, so the differing messages can only come from the argument.
  // The name with a trailing blank is refused too: the factory does not trim before it compares.
  TDynamicNameVariantPairArray pairs{{"SelfClassName", Variant("TSimpleResult"), ""}};
  for (const char* name : {"TSimpleResult", "TSimpleResult_basic ", "TRovioResponse",
                           "TAssociativeArray", "TProgressOrNotificationMessage"}) {
    SCOPED_TRACE(name);
    try {
      newSimpleResult_classfactory(name, pairs);
      // Not fatal, so the remaining names are still tried.
      ADD_FAILURE() << "no exception";
    } catch (const ESelfClassNameUnknown& e) {
      EXPECT_EQ(e.Message,
                std::string("(newSimpleResult_classfactory) Invalid class name: ") + name);
      EXPECT_EQ(e.selfClassName, name);
      EXPECT_EQ(e.ClassName(), "ESelfClassNameUnknown");
      EXPECT_TRUE(e.InheritsFromName("Exception"));
    }
  }
}

TEST(SimpleResultFactory, ExceptionNeedsAClassName) {
  ESelfClassNameUnknown e("TFoo", "message");
  EXPECT_EQ(e.selfClassName, "TFoo");
  EXPECT_EQ(e.Message, "message");
  std::unique_ptr<Exception> kept = e.Clone();
  // The cast is unchecked and relies on Clone returning the derived type, not a copy cut down to
  // Exception.
  EXPECT_EQ(static_cast<ESelfClassNameUnknown&>(*kept).selfClassName, "TFoo");

  const std::string empty = "(ESelfClassNameUnknown.Create) The selfClassName parameter is empty.";
  EXPECT_EQ(raisedMessage([] { ESelfClassNameUnknown x("", "message"); }), empty);
  // The factory given an empty name ends in the same base error, not in an
  // ESelfClassNameUnknown.
  EXPECT_EQ(raisedMessage([] { newSimpleResult_classfactory("", {}); }), empty);
  // Only an ESelfClassNameUnknown leaves the lambda; its handler must stand first, or the
  // Exception handler would swallow it as well. No exception here therefore means the error was of
  // another type, and the check above has shown that one is raised.
  EXPECT_EQ(raisedMessage<ESelfClassNameUnknown>([] {
              try {
                newSimpleResult_classfactory("", {});
              } catch (const ESelfClassNameUnknown&) {
                throw;
              } catch (const Exception&) {
              }
            }),
            "<no exception>");
}

}  // namespace
