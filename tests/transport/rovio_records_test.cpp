/*
 * Checks how the text of a Rovio reply becomes a record of typed fields, and how helper functions
 * interpret those fields. The constructor cuts off HTTP headers, splits the body into the command
 * line and fields, and gives each value a type by its shape; the helpers then read flags, charging
 * and privilege from the record. Records are also built from name and value pairs or from another
 * array, where the stored class name decides whether the input is accepted. The tests at the end
 * cover lookups that need no record: response code texts and video resolutions.
 */
#include "transport/rovio_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "foundation/records/associative_array.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"
#include "transport/simple_results.h"

namespace {

IPtr<IRovioReport> parseReport(const std::string& reply) {
  return IPtr<IRovioReport>(new TRovioReport(std::string_view(reply)));
}

// A field that the record declares but has no value for comes back as null, which is how the tests
// tell an absent field from one that was read.
Variant field(IAssociativeArray& report, const char* name) {
  Variant v;
  report.getVariable(name, v);
  return v;
}

TNameVariantPair pairOf(const char* name, const Variant& value) {
  TNameVariantPair pair;
  pair.name = name;
  pair.value = value;
  return pair;
}

std::string recordsMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "<no exception>";
}

// A line feed ends the command line and bars separate the fields. The flags value 6 is 2 + 4, so
// obstacle and IR are set and the home position is not.
const std::string kExampleReply = "Cmd = nav\nresponses = 0|x = 12|flags = 6|battery = 127";

TEST(RovioReport, ExampleReplyParsesFieldByField) {
  IPtr<IRovioReport> report = parseReport(kExampleReply);
  TRovioReport* obj = report->getRovioReportObject();

  EXPECT_EQ(VarType(field(*report, "Cmd")), varString);
  EXPECT_EQ(field(*report, "Cmd").AsString(), "nav");
  for (auto [index, name, expected] :
       {std::tuple{ROVIO_NDX_RESPONSES, "responses", 0}, std::tuple{ROVIO_NDX_X, "x", 12},
        std::tuple{ROVIO_NDX_FLAGS, "flags", 6}, std::tuple{ROVIO_NDX_BATTERY, "battery", 127}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(VarType(field(*report, name)), varInteger);
    EXPECT_EQ(obj->getIntegerByPropertyNdx(index), expected);
  }
  EXPECT_TRUE(rovioReportIsObstacleDetected(*report));
  EXPECT_TRUE(rovioReportIsIRActive(*report));
  EXPECT_FALSE(rovioReportIsHomePositionSet(*report));

  // Fields the reply did not carry stay null, and reading them by index fails.
  EXPECT_TRUE(VarIsNull(field(*report, "y")));
  // Null does not convert to an integer, so an absent field raises an error instead of passing for
  // 0. That matters because 0 has a meaning of its own, such as administrator for privilege or
  // roaming for charging.
  EXPECT_THROW(obj->getIntegerByPropertyNdx(ROVIO_NDX_CHARGING), EVariantError);
  EXPECT_THROW(rovioReportIsDocked(*report), EVariantError);
  EXPECT_EQ(obj->getReplyDocument(), kExampleReply);
}

TEST(RovioReport, RecordShapeAndInterfaces) {
  IPtr<IRovioReport> report = parseReport(kExampleReply);
  std::string cls;
  report->getSelfClassName(cls);
  EXPECT_EQ(cls, "TRovioReport");
  EXPECT_EQ(report->getRovioReportObject()->ClassName(), "TRovioReport");
  EXPECT_EQ(report->getCount(), ROVIO_REPORT_FIELD_COUNT + 1);  // fields and SelfClassName

  IPtr<ISimpleResult> simple;
  EXPECT_TRUE(Supports<ISimpleResult>(report, simple));
  IPtr<IRovioResponse> response;
  ASSERT_TRUE(Supports<IRovioResponse>(report, response));
  // The cast to the base class makes the two pointers comparable. Equality shows that both
  // interfaces lead to one object and not to a copy.
  EXPECT_EQ(static_cast<TRovioResponse*>(report->getRovioReportObject()),
            response->getRovioResponseObject());

  std::string name;
  // Values are also read by index, so the order of the names has to agree with the table; a moved
  // name would make an index read return another field.
  for (int32_t i = 0; i < ROVIO_REPORT_FIELD_COUNT; ++i) {
    report->getRovioReportObject()->getPropertyNameByNdx(i, name);
    EXPECT_EQ(name, ROVIO_REPORT_FIELD_NAMES[size_t(i)]);
  }
  EXPECT_EQ(name, "ac_freq");
  EXPECT_THROW(report->getRovioReportObject()->getPropertyNameByNdx(33, name), Exception);
}

TEST(RovioReport, FlagsBitsAndChargingAndPrivilege) {
  struct Case {
    int flags;
    bool home, obstacle, ir;
  };
  // The bits 1, 2 and 4 are tried one at a time and then together as 7, so a helper that compared
  // the whole value instead of its own bit would fail.
  for (const Case& c :
       {Case{0, false, false, false}, Case{1, true, false, false}, Case{2, false, true, false},
        Case{4, false, false, true}, Case{7, true, true, true}}) {
    SCOPED_TRACE(c.flags);
    IPtr<IRovioReport> r = parseReport("Cmd = nav\nflags = " + IntToStr(c.flags));
    EXPECT_EQ(rovioReportIsHomePositionSet(*r), c.home);
    EXPECT_EQ(rovioReportIsObstacleDetected(*r), c.obstacle);
    EXPECT_EQ(rovioReportIsIRActive(*r), c.ir);
  }

  struct Charging {
    int code;
    bool docked;
    const char* text;
  };
  // Charging codes are matched as whole values, not as bits. 73 is 64 + 8 + 1 and contains the
  // bits of the docked codes 64 and 72, yet it counts as not docked, and its text repeats the
  // number.
  for (const Charging& c :
       {Charging{0, false, "Roaming"}, Charging{64, true, "Docked but not charging"},
        Charging{72, true, "Charging (completed)"}, Charging{80, true, "Charging"},
        Charging{73, false, "Unknown charging/docked status code: 73"}}) {
    SCOPED_TRACE(c.code);
    IPtr<IRovioReport> r = parseReport("Cmd = nav\ncharging = " + IntToStr(c.code));
    EXPECT_EQ(rovioReportIsDocked(*r), c.docked);
    EXPECT_EQ(rovioReportChargingStatusText(*r), c.text);
  }

  EXPECT_TRUE(rovioReportIsAdministrator(*parseReport("Cmd = nav\nprivilege = 0")));
  EXPECT_FALSE(rovioReportIsAdministrator(*parseReport("Cmd = nav\nprivilege = 1")));
}

// An unknown name ends the parse without an error. Here responses is stored, foo is not added, and
// battery is not reached and stays null, so the caller gets a shortened record and no refusal.
TEST(RovioReport, UnknownFieldStopsTheParse) {
  IPtr<IRovioReport> r = parseReport("Cmd = nav\nresponses = 0|foo = 1|battery = 100");
  EXPECT_EQ(field(*r, "responses").AsInteger(), 0);
  EXPECT_TRUE(VarIsNull(field(*r, "battery")));
  EXPECT_FALSE(r->variableExists("foo"));

  // Names are exact: a different case is unknown too, and so is the reserved name.
  r = parseReport("Cmd = nav\nBattery = 100|battery = 100");
  EXPECT_TRUE(VarIsNull(field(*r, "battery")));
  // The command line counts as the first field.
  r = parseReport("Status: ok\nbattery = 100");
  EXPECT_TRUE(VarIsNull(field(*r, "Cmd")));
  EXPECT_TRUE(VarIsNull(field(*r, "battery")));
  // SelfClassName exists in the record but is not accepted as a reply field, so a reply cannot
  // change the class name that copying later depends on.
  r = parseReport("Cmd = nav\nSelfClassName = TSimpleResult|battery = 100");
  std::string cls;
  r->getSelfClassName(cls);
  EXPECT_EQ(cls, "TRovioReport");
  EXPECT_TRUE(VarIsNull(field(*r, "battery")));
}

// The headers up to the blank line are not part of the stored document. Line breaks may stand on
// either side of a bar, and the spaces around the equals sign may be missing.
TEST(RovioReport, BodyAfterHttpHeadersAndMultiLineFields) {
  const std::string reply =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 99\r\n\r\n"
      "Cmd = nav\r\nresponses = 0|x=-3|y=7|theta=-1.5\r\n|ss=20475|flags=1|resolution=3\r\n"
      "|wifi_ss=75%|privilege=0|charging=80|sm=15|pp=0.\r\n";
  IPtr<IRovioReport> r = parseReport(reply);
  TRovioReport* obj = r->getRovioReportObject();
  EXPECT_EQ(obj->getReplyDocument().substr(0, 9), "Cmd = nav");
  EXPECT_EQ(field(*r, "Cmd").AsString(), "nav");
  EXPECT_EQ(obj->getIntegerByPropertyNdx(ROVIO_NDX_X), -3);
  EXPECT_EQ(obj->getIntegerByPropertyNdx(ROVIO_NDX_SS), 20475);
  EXPECT_EQ(VarType(field(*r, "theta")), varDouble);
  EXPECT_DOUBLE_EQ(field(*r, "theta").AsDouble(), -1.5);
  // The percent sign is ignored and 75% reads as 75; in the next check the closing dot is ignored
  // as well, so 0. reads as 0.
  EXPECT_EQ(obj->getIntegerByPropertyNdx(ROVIO_NDX_WIFI_SS), 75);
  EXPECT_EQ(obj->getIntegerByPropertyNdx(ROVIO_NDX_PP), 0);
  EXPECT_EQ(rovioVideoResolutionToWidth(obj->getIntegerByPropertyNdx(ROVIO_NDX_RESOLUTION)), 640);
  EXPECT_TRUE(rovioReportIsHomePositionSet(*r));
  EXPECT_TRUE(rovioReportIsAdministrator(*r));
  EXPECT_TRUE(rovioReportIsDocked(*r));
}

// The type follows from the shape of the text and not from the field, since every case is put into
// the same field. An integer may carry either sign, and a value that fits no number or boolean
// form stays text.
TEST(RovioReport, ValueTyping) {
  struct Case {
    const char* text;
    TVarType type;
    const char* asText;
  };
  for (const Case& c : {
           Case{"42", varInteger, "42"},
           Case{"+42", varInteger, "42"},
           Case{"-42", varInteger, "-42"},
           Case{"-1.5", varDouble, "-1.5"},
           Case{"2.5e-3", varDouble, "0.0025"},
           Case{"1e5", varString, "1e5"},    // exponent without minus stays text
           Case{"+1.5", varString, "+1.5"},  // a float takes only a leading minus
           Case{"True", varBoolean, "True"},
           Case{"fAlSe", varBoolean, "False"},
           Case{"nav", varString, "nav"},
           Case{"-", varString, "-"},  // a sign alone is no number
           Case{"Charging.", varString, "Charging"},
           Case{"", varString, ""},
       }) {
    SCOPED_TRACE(c.text);
    IPtr<IRovioReport> r = parseReport(std::string("Cmd = nav\nstate = ") + c.text);
    Variant v = field(*r, "state");
    EXPECT_EQ(VarType(v), c.type);
    // Booleans are compared as the words True and False, so fAlSe in the reply comes out as False.
    if (c.type == varBoolean)
      EXPECT_EQ(BoolToStr(v.AsBoolean(), true), c.asText);
    else
      EXPECT_EQ(VarToStr(v), c.asText);
  }
}

// 1e- has the minus exponent that marks a float but no digits after it, so the conversion fails.
// The message then adds the field, its value and the code of each character: 1 is 49, e is 101 and
// the minus is 45.
TEST(RovioReport, ConversionErrorNamesTheFieldAndBytes) {
  try {
    parseReport("Cmd = nav\nx = 1e-");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message,
              "'1e-' is not a valid floating point value <-> Field name: x, Field value: 1e- "
              "<-> ASCII values of each character: 49,101,45");
  }
  try {
    // Eleven nines have the shape of an integer but exceed the 32-bit limit of 2147483647. Only
    // the added part of the message is compared, which leaves the wording of the conversion error
    // open.
    parseReport("Cmd = nav\nbattery = 99999999999");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_NE(e.Message.find(" <-> Field name: battery, Field value: 99999999999 <-> ASCII "
                             "values of each character: 57,57,57,57,57,57,57,57,57,57,57"),
              std::string::npos)
        << e.Message;
  }
}

// A blank body is refused with or without headers before it. The command line needs its line feed,
// and at least one field that is not blank has to follow; the last case has only bars and white
// space there.
TEST(RovioReport, MalformedReplies) {
  struct Case {
    const char* reply;
    const char* message;
  };
  for (const Case& c : {
           Case{"", "(TRovioReport.Create) The HTTP reply document from Rovio is empty."},
           Case{" \r\n\t ", "(TRovioReport.Create) The HTTP reply document from Rovio is empty."},
           Case{"HTTP/1.1 200 OK\r\nServer: x\r\n\r\n \r\n",
                "(TRovioReport.Create) The HTTP reply document from Rovio is empty."},
           Case{"Cmd = nav", "(TRovioReport.Create) The initial LF delimiter is missing."},
           Case{"Cmd = nav\n| |\r\n|",
                "(TRovioReport.Create) The HTTP reply document contained no fields beyond the "
                "Cmd field."},
       }) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(recordsMessageOf([&] { parseReport(c.reply); }), c.message);
  }
}

TEST(RovioReport, CopyAndAdoptingConstruction) {
  IPtr<IRovioReport> original = parseReport(kExampleReply);
  std::string nvp2;
  original->getAsNvp2String(nvp2);

  // Through the wire form: the pairs of a received report.
  IPtr<IAssociativeArray> received(new TAssociativeArray(true, 10, false));
  received->setFromNvp2String(nvp2);
  TDynamicNameVariantPairArray pairs;
  received->getNameVariantPairsCopy(pairs);
  // The exported pairs include SelfClassName, which this constructor requires, so a received array
  // can be adopted without being marked first.
  IPtr<IRovioReport> rebuilt(new TRovioReport(pairs));
  EXPECT_TRUE(rebuilt->isEqual(IPtr<IAssociativeArray>(original)));
  EXPECT_EQ(rebuilt->getRovioReportObject()->getIntegerByPropertyNdx(ROVIO_NDX_FLAGS), 6);
  EXPECT_TRUE(rovioReportIsIRActive(*rebuilt));
  // The reply text is not one of the pairs, so a rebuilt record has the values but no document.
  EXPECT_TRUE(rebuilt->getRovioReportObject()->getReplyDocument().empty());

  // Copying from an array: the class name is matched without regard to case, and a change in
  // the copy does not show in the source.
  IPtr<IAssociativeArray> source(new TAssociativeArray(TDynamicNameVariantPairArray{
      pairOf("SelfClassName", Variant("trovioreport")), pairOf("battery", Variant(90))}));
  IPtr<IRovioReport> copy(new TRovioReport(source));
  EXPECT_EQ(copy->getRovioReportObject()->getIntegerByPropertyNdx(ROVIO_NDX_BATTERY), 90);
  EXPECT_TRUE(VarIsNull(field(*copy, "flags")));
  copy->setVariable("battery", Variant(10));
  Variant v;
  source->getVariable("battery", v);
  EXPECT_EQ(v.AsInteger(), 90);
}

TEST(RovioReport, CopyConstructionRefusals) {
  EXPECT_EQ(
      recordsMessageOf([] { IPtr<IRovioReport> r(new TRovioReport(IPtr<IAssociativeArray>())); }),
      "(TRovioReport.Create) The input associative array is unassigned.");

  const std::string notAReport =
      "(TRovioReport.Create) The input associative array is not a \"TRovioReport\" class "
      "instance.";
  EXPECT_EQ(
      recordsMessageOf([] {
        IPtr<IRovioReport> r(new TRovioReport(TDynamicNameVariantPairArray{
            pairOf("SelfClassName", Variant("TSimpleResult")), pairOf("battery", Variant(1))}));
      }),
      notAReport);
  // A missing class name is refused with the same message as a wrong one.
  EXPECT_EQ(recordsMessageOf([] {
              IPtr<IRovioReport> r(
                  new TRovioReport(TDynamicNameVariantPairArray{pairOf("battery", Variant(1))}));
            }),
            notAReport);

  try {
    // The class name is right, so the refusal comes from the setter of the underlying array. In a
    // reply an unknown field only ends the parse; in pairs it is an error.
    IPtr<IRovioReport> r(new TRovioReport(TDynamicNameVariantPairArray{
        pairOf("SelfClassName", Variant("TRovioReport")), pairOf("foo", Variant(1))}));
    FAIL() << "no exception";
  } catch (const EAA_VariableNotFound& e) {
    EXPECT_EQ(e.Message, "(TAssociativeArray.doSetVariable) Invalid variable name: foo");
  }
}

// The second argument has to fit the table: 1 goes with the entries 0 and 1, 5 does not, and an
// empty table is refused even with 0.
TEST(RovioResponse, FreshRecordFromATable) {
  const TDynamicIntegerStringPairArray table = {{0, "a"}, {1, "b"}};
  IPtr<IRovioResponse> r(new TRovioResponse(table, 1));
  std::string cls;
  r->getSelfClassName(cls);
  EXPECT_EQ(cls, "TRovioResponse");
  EXPECT_TRUE(VarIsNull(field(*r, "b")));
  EXPECT_TRUE(Supports<ISimpleResult>(r.get()));
  EXPECT_THROW(IPtr<IRovioResponse>(new TRovioResponse(table, 5)), Exception);
  EXPECT_THROW(IPtr<IRovioResponse>(new TRovioResponse({}, 0)), Exception);
}

TEST(RovioCodes, ResponseCodeDescriptions) {
  EXPECT_EQ(rovioErrorCodeToDescription(0), "CGI command successful");
  EXPECT_EQ(rovioErrorCodeToDescription(3), "CGI nav command: unknown action requested");
  EXPECT_EQ(rovioErrorCodeToDescription(11),
            "Save path command received while not in recording mode");
  EXPECT_EQ(rovioErrorCodeToDescription(14), "Flash operation failed");
  EXPECT_EQ(rovioErrorCodeToDescription(16), "Flash failed");
  EXPECT_EQ(rovioErrorCodeToDescription(21), "Not applicable");
  EXPECT_EQ(rovioErrorCodeToDescription(23), "One or more parameters are missing");
  int known = 0;
  // The loop goes one step beyond both ends and tries 26 codes. -1, 4 and 24 have to throw, which
  // leaves 23. The final count catches a code that stops throwing, and the check in the handler
  // catches one that starts to.
  for (int code = -1; code <= 24; ++code) {
    try {
      rovioErrorCodeToDescription(code);
      ++known;
    } catch (const Exception& e) {
      EXPECT_TRUE(code == -1 || code == 4 || code == 24) << code;
      EXPECT_EQ(e.Message,
                "(rovioErrorCodeToDescription) Invalid Rovio response code:" + IntToStr(code));
    }
  }
  EXPECT_EQ(known, 23);
}

TEST(RovioCodes, VideoResolutions) {
  struct Case {
    int code, width, height;
  };
  for (const Case& c :
       {Case{0, 176, 144}, Case{1, 320, 240}, Case{2, 352, 240}, Case{3, 640, 480}}) {
    EXPECT_EQ(rovioVideoResolutionToWidth(c.code), c.width);
    EXPECT_EQ(rovioVideoResolutionToHeight(c.code), c.height);
    EXPECT_EQ(videoWidthHeightToRovioResolution(c.width, c.height), c.code);
  }
  EXPECT_EQ(recordsMessageOf([] { rovioVideoResolutionToWidth(4); }),
            "(rovioVideoResolutionToWidth) Invalid video resolution constant.");
  EXPECT_EQ(recordsMessageOf([] { rovioVideoResolutionToHeight(-1); }),
            "(rovioVideoResolutionToHeight) Invalid video resolution constant.");
  // The width 640 alone would match code 3, so the refusal shows that the height is compared too.
  EXPECT_EQ(recordsMessageOf([] { videoWidthHeightToRovioResolution(640, 360); }),
            "(videoWidthHeightToRovioResolution) Invalid width/height pair: 640, 360");
}

}  // namespace
