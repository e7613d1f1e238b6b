/*
 * Checks records that keep their data as named variants: step error details, simple results and
 * progress messages. A record is built fresh by its class or factory, or adopted from a list of
 * pairs, and is then read back through its typed getters and through the generic field list. Fresh
 * records get their fields from the constructor, while adopted ones have just the pairs they were
 * given, so the same setter can work on one and raise on the other. Round trips send one record
 * through throughWire and compare the copy with the original.
 */
#include "transport/simple_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/pipes_primitives.h"
#include "rtl/variant.h"
#include "transport/support/wire.h"

namespace {

// What a peer's frame body becomes on this side.
std::string selfClassNameOf(IAssociativeArray& record) {
  // getSelfClassName answers through an out parameter; returning the text lets the call sit inside
  // an EXPECT.
  std::string name;
  record.getSelfClassName(name);
  return name;
}

// ---------------- error details ----------------

TEST(RQSErrorDetails, FreshRecordHasNineEmptyTextFieldsInOrder) {
  IPtr<IRQSErrorDetails> details(new TRQSErrorDetails());
  // Ten names are listed because SelfClassName takes index 0 ahead of the nine text fields. The
  // order is part of the check, since the loop below reads by position.
  EXPECT_EQ(namesOf(*details),
            (std::vector<std::string>{"SelfClassName", "RQS_REQUEST_ID", "RQS_REQUEST_TYPE",
                                      "RQS_CLASS_NAME", "RQS_EVENT_NAME", "RQS_DESCRIPTION",
                                      "RQS_ADDITIONAL_ERROR_INFO", "RQS_ORG_EXCEPT_MSG",
                                      "RQS_COMPONENT_NAME", "RQS_IS_TIME_OUT"}));
  EXPECT_EQ(selfClassNameOf(*details), "TRQSErrorDetails");
  EXPECT_TRUE(details->getStrictNames());
  // Starts at 1 to pass over SelfClassName, which is already filled.
  for (int32_t i = 1; i < details->getCount(); ++i) {
    TNameVariantPair pair;
    details->getPairByIndex(i, pair);
    // This holds for RQS_IS_TIME_OUT too: the flag starts as an empty text and not as a Boolean
    // false.
    EXPECT_EQ(pair.value.VType(), varString) << pair.name;
    EXPECT_EQ(pair.value.AsString(), "") << pair.name;
  }
  // Empty fields keep their labels and brackets in the text, but the Additional Details line is
  // left out altogether.
  EXPECT_EQ(details->getErrorDetailsText(),
            "(Request Step Error Details) ID(), Type(), Class(), Event Name()\r\n  Description: ");
}

// The flag's initial empty text does not convert to a Boolean, so the getter raises instead of
// answering false. A reader can therefore tell "not set" from "set to false".
TEST(RQSErrorDetails, TimeOutFlagReadsOnlyOnceSet) {
  IPtr<IRQSErrorDetails> details(new TRQSErrorDetails());
  EXPECT_THROW(details->getIsTimeOut(), EVariantError);
  details->setIsTimeOut(true);
  EXPECT_TRUE(details->getIsTimeOut());
  details->setIsTimeOut(false);
  EXPECT_FALSE(details->getIsTimeOut());
}

TEST(RQSErrorDetails, AdditionalDetailsLineOnlyWhenNotBlank) {
  const std::string head =
      "(Request Step Error Details) ID({A}), Type(HEARTBEAT_CHECK), Class(TRequestStep), "
      "Event Name(doExecute)\r\n  Description: checks the peer";
  // The blank test ignores white space, yet the value is printed untrimmed. For "  kept as given "
  // three spaces follow the colon, one from the label and two from the value, and the trailing
  // space stays as well.
  struct Case {
    std::string additional;
    std::string expected;
  } cases[] = {
      {"", head},
      {"   ", head},
      {"\t\r\n ", head},
      {"socket closed", head + "\r\n  Additional Details: socket closed"},
      {"  kept as given ", head + "\r\n  Additional Details:   kept as given "},
  };
  for (const Case& c : cases) {
    // A new record for every case, so the text of one case cannot carry over into the next.
    IPtr<IRQSErrorDetails> details(new TRQSErrorDetails());
    details->setRequestID("{A}");
    details->setRequestType("HEARTBEAT_CHECK");
    details->setClassName("TRequestStep");
    details->setEventName("doExecute");
    details->setDescription("checks the peer");
    details->setAdditionalErrorInfo(c.additional);
    EXPECT_EQ(details->getErrorDetailsText(), c.expected) << '"' << c.additional << '"';
  }
}

TEST(RQSErrorDetails, RoundTripsThroughWireAndAdoption) {
  IPtr<IRQSErrorDetails> sent(new TRQSErrorDetails());
  sent->setRequestID("{11111111-2222-3333-4444-555555555555}");
  sent->setRequestType("CUSTOM_COMMAND_JOB_REQUEST");
  sent->setClassName("TRequestStep_ccj");
  sent->setEventName("vsi_OnExecute");
  // The comma, quotes and colon here, and the line break in the next value, are characters a text
  // form could mistake for its own punctuation. They must come back unchanged.
  sent->setDescription("drive, \"forward\": 3");
  sent->setAdditionalErrorInfo("line one\r\nline two");
  sent->setOrgExceptMsg("(TFoo.bar) broke");
  sent->setComponentName("rqsDrive");
  sent->setIsTimeOut(true);

  // The receiving side is built from the decoded pairs, so its fields come from the wire and not
  // from the constructor's own list.
  IPtr<IRQSErrorDetails> received(new TRQSErrorDetails(throughWire(*sent)));
  EXPECT_EQ(namesOf(*received), namesOf(*sent));
  EXPECT_EQ(received->getRequestID(), "{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(received->getRequestType(), "CUSTOM_COMMAND_JOB_REQUEST");
  EXPECT_EQ(received->getClassName(), "TRequestStep_ccj");
  EXPECT_EQ(received->getEventName(), "vsi_OnExecute");
  EXPECT_EQ(received->getDescription(), "drive, \"forward\": 3");
  EXPECT_EQ(received->getAdditionalErrorInfo(), "line one\r\nline two");
  EXPECT_EQ(received->getOrgExceptMsg(), "(TFoo.bar) broke");
  EXPECT_EQ(received->getComponentName(), "rqsDrive");
  EXPECT_TRUE(received->getIsTimeOut());
  EXPECT_EQ(received->getErrorDetailsText(), sent->getErrorDetailsText());
  // isEqual takes the base interface, hence the conversion of the typed pointer.
  EXPECT_TRUE(received->isEqual(IPtr<IAssociativeArray>(sent)));
}

TEST(RQSErrorDetails, SettersNeedTheFieldToExist) {
  // An adopted record holds only what the peer sent; set does not add a field.
  IPtr<IRQSErrorDetails> details(
      new TRQSErrorDetails(pairsOf({{"SelfClassName", "TRQSErrorDetails"}})));
  // The typed setter goes through the array's own name lookup, so the error names the array method
  // and the stored field name, not setRequestID.
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { details->setRequestID("x"); }),
            "(TAssociativeArray.doSetVariable) Invalid variable name: RQS_REQUEST_ID");
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { details->getDescription(); }),
            "(TAssociativeArray.doGetVariable) Invalid variable name: RQS_DESCRIPTION");
  // Neither refused call left a field behind; SelfClassName is still alone.
  EXPECT_EQ(details->getCount(), 1);
}

// ---------------- simple results ----------------

TEST(SimpleResult, NewSimpleResultAdoptsPeerPairsAsTheyAre) {
  IPtr<ISimpleResult> result = newSimpleResult(
      pairsOf({{"SelfClassName", "TPeerResult"}, {"battery", 87}, {"docked", true}}));
  // The sender's class name survives adoption and is not replaced by TSimpleResult, so it tells
  // what the peer made, not which class holds it here.
  EXPECT_EQ(selfClassNameOf(*result), "TPeerResult");
  EXPECT_EQ(namesOf(*result), (std::vector<std::string>{"SelfClassName", "battery", "docked"}));
  Variant v;
  result->getVariable("battery", v);
  EXPECT_EQ(v.AsInteger(), 87);
  EXPECT_TRUE(result->getStrictNames());
  // The interface comes from the C++ class that newSimpleResult creates. Code that wants a user
  // message has to ask for ISimpleResult_basic first.
  EXPECT_FALSE(Supports<ISimpleResult_basic>(result.get()));
}

TEST(SimpleResult, FreshResultHoldsOnlyItsClassName) {
  IPtr<ISimpleResult> result(new TSimpleResult());
  EXPECT_EQ(namesOf(*result), (std::vector<std::string>{"SelfClassName"}));
  EXPECT_EQ(selfClassNameOf(*result), "TSimpleResult");
}

TEST(SimpleResultBasic, FactoryTrimsTheMessageAndNamesTheObject) {
  // Trimming takes control characters as well as blanks off both ends: "\t\r\ndone\x01" becomes
  // "done". Spaces inside the text are kept, as "two  words" shows.
  struct Case {
    std::string given, expected;
  } cases[] = {
      {"  done  ", "done"},
      {"\t\r\ndone\x01", "done"},
      {"two  words", "two  words"},
      {"x", "x"},
  };
  for (const Case& c : cases) {
    IPtr<ISimpleResult_basic> result = newSimpleResult_basic(c.given);
    EXPECT_EQ(result->getUserMessage(), c.expected);
    // The object's name is the trimmed message too, which sets the factory apart from the bare
    // constructor tested further down.
    EXPECT_EQ(result->getName(), c.expected);
    EXPECT_EQ(selfClassNameOf(*result), "TSimpleResult_basic");
    EXPECT_TRUE(Supports<ISimpleResult>(result.get()));
  }
}

TEST(SimpleResultBasic, FactoryRefusesAnEmptyMessage) {
  // The emptiness check works on the trimmed text, so three blanks are refused just like "".
  for (const std::string given : {"", "   ", "\t\r\n"})
    EXPECT_EQ(raisedMessage([&] { newSimpleResult_basic(given); }),
              "(newSimpleResult_basic) The user message is empty.")
        << '"' << given << '"';
}

TEST(SimpleResultBasic, ConstructorKeepsTheMessageAsGiven) {
  IPtr<ISimpleResult_basic> result(new TSimpleResult_basic("  padded "));
  EXPECT_EQ(result->getUserMessage(), "  padded ");
  // A plain array supplies the default name to compare with, so this test does not depend on what
  // that name is.
  IPtr<IAssociativeArray> plain(new TAssociativeArray(true, 10, false));
  EXPECT_EQ(result->getName(), plain->getName());  // the array's default name
  result->setUserMessage("second");
  EXPECT_EQ(result->getUserMessage(), "second");
  // SelfClassName and the message make two; the second setUserMessage replaced the value in place.
  EXPECT_EQ(result->getCount(), 2);
}

TEST(SimpleResultBasic, ReceivedFromPeerReadsTheSentMessage) {
  IPtr<ISimpleResult_basic> sent = newSimpleResult_basic("Robot is docked, \"charging\".");
  // Uses the constructor that takes pairs, not the one that takes a message, so the text has to be
  // found in the received fields.
  IPtr<ISimpleResult_basic> received(new TSimpleResult_basic(throughWire(*sent)));
  EXPECT_EQ(received->getUserMessage(), "Robot is docked, \"charging\".");
  EXPECT_EQ(selfClassNameOf(*received), "TSimpleResult_basic");
  EXPECT_TRUE(received->isEqual(IPtr<IAssociativeArray>(sent)));
  EXPECT_TRUE(Supports<ISimpleResult>(received.get()));
  // Goes from the interface back to the object to check its class chain: TSimpleResult_basic
  // descends from TSimpleResult, which is how it supports both interfaces.
  TObject* object = received->getObjectInstance();
  EXPECT_EQ(object->ClassName(), "TSimpleResult_basic");
  EXPECT_TRUE(object->InheritsFromName("TSimpleResult"));
}

TEST(SimpleResultBasic, SetterNeedsTheFieldToExist) {
  // The class name alone does not bring the message field with it; a peer that left the field out
  // gets a record on which both setter and getter raise.
  IPtr<ISimpleResult_basic> result(
      new TSimpleResult_basic(pairsOf({{"SelfClassName", "TSimpleResult_basic"}})));
  EXPECT_EQ(raisedMessage<EAA_VariableNotFound>([&] { result->setUserMessage("x"); }),
            "(TAssociativeArray.doSetVariable) Invalid variable name: SIMPLE_RESULT_USER_MESSAGE");
  EXPECT_THROW(result->getUserMessage(), EAA_VariableNotFound);
}

// ---------------- progress messages ----------------

TEST(ProgressMessage, FactoryTrimsAndKeepsTheDefaultName) {
  IPtr<IProgressOrNotificationMessage> message =
      newProgressOrNotificationMessage_basic(" \t50% uploaded\r\n");
  EXPECT_EQ(message->getUserMessage(), "50% uploaded");
  IPtr<IAssociativeArray> plain(new TAssociativeArray(true, 10, false));
  // Unlike newSimpleResult_basic, this factory does not name the object after its message.
  EXPECT_EQ(message->getName(), plain->getName());
  // The message sits under the same field name that simple results use, so the field list cannot
  // tell the two kinds apart. The class name and the interface can.
  EXPECT_EQ(namesOf(*message),
            (std::vector<std::string>{"SelfClassName", "SIMPLE_RESULT_USER_MESSAGE"}));
  EXPECT_EQ(selfClassNameOf(*message), "TProgressOrNotificationMessage");
}

TEST(ProgressMessage, FactoryRefusesAnEmptyMessage) {
  for (const std::string given : {"", " ", "\r\n\t"})
    EXPECT_EQ(raisedMessage([&] { newProgressOrNotificationMessage_basic(given); }),
              "(newProgressOrNotificationMessage_basic) The user message is empty.");
}

TEST(ProgressMessage, RoundTripsAndIsNotASimpleResult) {
  IPtr<IProgressOrNotificationMessage> sent = newProgressOrNotificationMessage_basic("step 2 of 5");
  IPtr<IProgressOrNotificationMessage> received(
      new TProgressOrNotificationMessage(throughWire(*sent)));
  EXPECT_EQ(received->getUserMessage(), "step 2 of 5");
  // Compared before the next line edits the received copy, after which the two would differ.
  EXPECT_TRUE(received->isEqual(IPtr<IAssociativeArray>(sent)));
  received->setUserMessage("step 3 of 5");
  EXPECT_EQ(received->getUserMessage(), "step 3 of 5");
  // Receivers tell record kinds apart by interface.
  EXPECT_FALSE(Supports<ISimpleResult>(received.get()));
  EXPECT_FALSE(Supports<ISimpleResult_basic>(received.get()));
  // Same text and same field name as the progress message, yet the interface check must still fail
  // in this direction too.
  IPtr<ISimpleResult_basic> basic = newSimpleResult_basic("step 2 of 5");
  EXPECT_FALSE(Supports<IProgressOrNotificationMessage>(basic.get()));
}

}  // namespace
