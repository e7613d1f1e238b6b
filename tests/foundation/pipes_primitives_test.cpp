/*
 * Pins down the text format of name/value and name/variant arrays, from quoting and splitting up
 * to the compacted bytes. Encoding builds quoted name:"value" elements, joins them with commas and
 * passes the text through deflateString; decoding inflates first, then splits and unquotes. A
 * name/variant pair is quoted twice, once per field and once as a whole tuple. Golden tests
 * compare with bytes built by hand, tables cover the single steps, and round trips cover awkward
 * input. Expected codes are one higher than the index in kCompactionTerms.
 */
#include "foundation/records/pipes_primitives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/raised.h"
#include "foundation/records/variant_conversion.h"
#include "rtl/exception.h"
#include "rtl/variant.h"

namespace {

// The two bytes that stand for term number n (or, with 0xFF, a literal 0xFF).
std::string code(int n) { return std::string{'\xFF', char(n)}; }
const std::string FF = "\xFF";

// The ASSERT on the sizes leaves this helper before the loop could index past the shorter array;
// the calling test itself goes on.
void expectSamePairs(const TDynamicNameVariantPairArray& expected,
                     const TDynamicNameVariantPairArray& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].name, actual[i].name) << i;
    EXPECT_EQ(expected[i].xmask, actual[i].xmask) << i;
    // Variant text compares type and value at every depth.
    EXPECT_EQ(Var2XML(expected[i].value), Var2XML(actual[i].value)) << i;
  }
}

// ---- golden bytes ----

// Derived by hand:
// pair 0: name "SkypeName", text <x>"y",z, no mask.
//   name element        name:"SkypeName"
//   Variant text        <varString>\<x\>"y",z</varString>
//   theVariant element  theVariant:"<varString>\<x\>\"y\",z</varString>"
//   mask element        variableExtractionMask:""
//   the tuple is quoted again, each " gaining one more backslash (\" becomes \\"):
//   arrayElement:"name:\"SkypeName\",theVariant:\"<varString>\<x\>\\"y\\",z</varString>\",
//                 variableExtractionMask:\"\""
// pair 1: name "k", integer 7, mask one 0xFF byte.
//   arrayElement:"name:\"k\",theVariant:\"<varInteger>7</varInteger>\",variableExtractionMask:\"<FF>\""
// Joined by ",". Compaction: the 0xFF becomes FF FF; then by table order varInteger (5) twice,
// varString (12) twice, "name" (13) once per pair (not inside "SkypeName"), theVariant (14),
// variableExtractionMask (15) and arrayElement (16) once per pair, SkypeName (70 = 'F') once.
TEST(PipesPrimitivesGolden, NameVariantRecordEncodesToTheDesignedBytes) {
  const TDynamicNameVariantPairArray pairs = {
      {"SkypeName", Variant("<x>\"y\",z"), ""},
      {"k", Variant(7), FF},
  };
  // Two layers of escaping meet here: the C++ literal \\\" is the two bytes \" in the text, and
  // \\\\\" is the three bytes \\". Terms are spliced in with code(), so the literals hold just the
  // characters between them.
  const std::string expected =
      code(16) + ":\"" + code(13) + ":\\\"" + code(70) + "\\\"," + code(14) + ":\\\"<" + code(12) +
      ">\\<x\\>\\\\\"y\\\\\",z</" + code(12) + ">\\\"," + code(15) + ":\\\"\\\"\"" + "," +
      code(16) + ":\"" + code(13) + ":\\\"k\\\"," + code(14) + ":\\\"<" + code(5) + ">7</" +
      code(5) + ">\\\"," + code(15) + ":\\\"" + FF + FF + "\\\"\"";
  EXPECT_EQ(encode_nvp2(pairs), expected);
  // Decoding starts from the hand-built bytes and not from the encoder's output, so a mistake made
  // alike on both sides cannot cancel out.
  expectSamePairs(pairs, decode_nvp2(expected));
  // The value kept its type.
  EXPECT_EQ(VarType(decode_nvp2(expected)[1].value), varInteger);
}

// FullName:"a\"b",Home:"<FF>" -> FF doubled, FullName is term 71 ('G'), Home term 72 ('H').
TEST(PipesPrimitivesGolden, NameValueRecordEncodesToTheDesignedBytes) {
  const TDynamicNameValuePairArray pairs = {{"FullName", "a\"b"}, {"Home", FF}};
  // The value a"b gains one backslash, as this format quotes once. The 0xFF value becomes two
  // bytes inside its quotes.
  const std::string expected = code(71) + ":\"a\\\"b\"," + code(72) + ":\"" + FF + FF + "\"";
  EXPECT_EQ(encode_nvp(pairs), expected);
  const TDynamicNameValuePairArray back = decode_nvp(expected);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "FullName");
  EXPECT_EQ(back[0].value, "a\"b");
  EXPECT_EQ(back[1].name, "Home");
  EXPECT_EQ(back[1].value, FF);
}

// Codes follow from table positions, so moving or inserting a term changes the bytes of every term
// behind it. Index 69 holds SkypeName, which gives code 70, the letter F.
TEST(PipesPrimitivesGolden, TermTableIsTheProtocolsOrder) {
  EXPECT_EQ(kCompactionTerms[0], "varEmpty");
  EXPECT_EQ(kCompactionTerms[12], "name");
  EXPECT_EQ(kCompactionTerms[17], "<{CB19FAA3-F55C-4889-B951-6DDC4BD4BB7B}>");
  EXPECT_EQ(kCompactionTerms[22], "KINETROVE_COMMAND_LIST");
  EXPECT_EQ(kCompactionTerms[49], "objectTypeStringList");
  EXPECT_EQ(kCompactionTerms[69], "SkypeName");
  EXPECT_EQ(kCompactionTerms[77], "MoodMessage");
  // Every term alone compacts to its code and back.
  for (int i = 0; i < kCompactionTermCount; ++i) {
    const std::string term(kCompactionTerms[i]);
    const std::string packed = deflateString(term);
    EXPECT_EQ(inflateString(packed), term);
    // In these four an earlier term matches a part of the text first, so the whole term is not
    // replaced by its own code. objectTypeStringList, for instance, has code 50 but packs to code
    // 49 followed by "List". They still have to inflate correctly, which the line above checks.
    if (term != "objectTypeStringList" && term != "pipeRequestIDChain" &&
        term != "STATE_MACHINE_COMPONENT" && term != "PEM_COMPONENT") {
      EXPECT_EQ(packed, code(i + 1)) << term;
    }
  }
}

// ---- compaction ----

struct DeflateCase {
  std::string text;
  std::string packed;
};

TEST(DeflateString, Table) {
  // Matching is case-sensitive and takes the terms in table order, not the longest first.
  // SkypeName packs whole because no earlier term matches inside it, while Skypename contains the
  // lower-case "name" and packs to "Skype" plus code 13. An incomplete term such as "nam" stays as
  // it is.
  const std::vector<DeflateCase> cases = {
      {"", ""},
      {"x", "x"},
      {"plain text, no terms", "plain text, no terms"},
      {FF, code(0xFF)},
      {FF + "name", code(0xFF) + code(13)},
      {"objectTypeStringList", code(49) + "List"},
      {"pipeRequestIDChain", code(55) + "Chain"},
      {"STATE_MACHINE_COMPONENT", "STATE_MACHINE_" + code(41)},
      {"SkypeName", code(70)},
      {"Skypename", "Skype" + code(13)},
      {"SkypeName name Name", code(70) + " " + code(13) + " Name"},
      {"namename", code(13) + code(13)},
      {"nam", "nam"},
      {"<varInteger>", "<" + code(5) + ">"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deflateString(c.text), c.packed) << c.text;
    // Inflating the expected text, not the result of the call above, tests the two directions
    // independently.
    EXPECT_EQ(inflateString(c.packed), c.text) << c.text;
  }
}

// A code byte can equal a later term's first letter ('F' is SkypeName's code and starts
// FullName); it must never be taken as part of a term.
TEST(DeflateString, CodeBytesAreNotMatchedByLaterTerms) {
  // SkypeNameullName packs to 0xFF, F, "ullName". A plain search for FullName would then find F
  // followed by "ullName" and swallow the code byte, leaving a lone 0xFF before a new code.
  const std::vector<std::string> texts = {"SkypeNameullName", "cmdPkgIDanLeaveVoiceMail",
                                          "cmdModWaitTimeisplayName",
                                          "CanLeaveVoiceMailoodMessage"};
  for (const auto& t : texts) EXPECT_EQ(inflateString(deflateString(t)), t) << t;
  EXPECT_EQ(deflateString("SkypeNameullName"), code(70) + "ullName");
  // After a literal 0xFF the next byte is ordinary text again.
  EXPECT_EQ(deflateString(FF + "FullName"), code(0xFF) + code(71));
}

TEST(DeflateString, AnyBytesSurviveTheRoundTrip) {
  // The fixed seed makes a failing round repeatable. The pieces mix lone capitals, tails of terms
  // and 0xFF bytes, so that joins between them can imitate codes or terms.
  std::mt19937 rng(12345);
  const std::vector<std::string> pieces = {
      FF,           FF + FF,      "F",    "C",       "M",
      "D",          "name",       "Name", "ullName", "anLeaveVoiceMail",
      "oodMessage", "isplayName", ",",    "\"",      std::string(1, '\0'),
      "\x01",       "N"};
  for (int round = 0; round < 3000; ++round) {
    std::string s;
    // Gives 0 to 11 pieces, so the empty string occurs as well.
    const int n = int(rng() % 12);
    for (int i = 0; i < n; ++i) {
      // About one piece in three is a whole table term; the others come from the awkward list.
      if (rng() % 3 == 0)
        s += kCompactionTerms[rng() % kCompactionTermCount];
      else
        s += pieces[rng() % pieces.size()];
    }
    ASSERT_EQ(inflateString(deflateString(s)), s) << round;
  }
}

TEST(InflateString, RaisesOnBrokenCodes) {
  const std::string lastByte =
      "(inflateString) Invalid character found in the last byte of the string.";
  const std::string badTerm = "(inflateString) Invalid term index.";
  // A 0xFF needs a second byte to say what it stands for, so one at the very end is an error.
  EXPECT_EQ(raisedMessage([&] { inflateString(FF); }), lastByte);
  EXPECT_EQ(raisedMessage([&] { inflateString("abc" + FF); }), lastByte);
  // The first two bytes form a complete literal 0xFF; the third starts a pair that has no second
  // byte.
  EXPECT_EQ(raisedMessage([&] { inflateString(code(0xFF) + FF); }), lastByte);
  // Valid term codes run from 1 to 78. The rows try 79 just above, 0 just below and 0xFE next to
  // the escape value, and the two accepted calls at the end of the test sit on the limits.
  EXPECT_EQ(raisedMessage([&] { inflateString(code(79)); }), badTerm);
  EXPECT_EQ(raisedMessage([&] { inflateString("x" + code(0)); }), badTerm);
  EXPECT_EQ(raisedMessage([&] { inflateString(code(0xFE)); }), badTerm);
  EXPECT_EQ(inflateString(code(78)), "MoodMessage");
  EXPECT_EQ(inflateString(code(1)), "varEmpty");
}

// ---- packages and elements ----

struct SplitCase {
  std::string text;
  std::vector<std::string> parts;
};

TEST(SplitPackage, Table) {
  // The number of parts is the number of commas outside quotes plus one, so empty text gives one
  // empty part and a trailing comma adds an empty part. Blanks are kept, and trimming is left to
  // decodeElement.
  const std::vector<SplitCase> cases = {
      {"", {""}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {"a,", {"a", ""}},
      {",,", {"", "", ""}},
      {" a , b ", {" a ", " b "}},
      {"x:\"a,b\",y", {"x:\"a,b\"", "y"}},
      {"x:\"a\\\",b\",c", {"x:\"a\\\",b\"", "c"}},  // an escaped quote does not close
      {"x:\"a\",y:\"b,c\"", {"x:\"a\"", "y:\"b,c\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitPackage(c.text), c.parts) << c.text;
}

TEST(SplitPackage, CountedOverloadRaisesOnAWrongCount) {
  // The caller's name is used for the error text and the last argument is the exact number of
  // parts required.
  EXPECT_EQ(splitPackage("caller", "a,b,c", 3).size(), 3u);
  EXPECT_EQ(raisedMessage([] { splitPackage("readHeader", "a,b", 3); }),
            "(readHeader:splitPackage) Invalid pipe message. Expected 3 fields, found: 2");
}

TEST(Elements, QuoteDecodeAndRefuse) {
  // This check looks for the colon and the quote. encodeElement, further down, is stricter.
  EXPECT_TRUE(isValidElementName(""));
  EXPECT_TRUE(isValidElementName("a b,c"));
  EXPECT_FALSE(isValidElementName("a:b"));
  EXPECT_FALSE(isValidElementName("a\"b"));

  EXPECT_EQ(encodeElement("n", "a,\"b\",c"), "n:\"a,\\\"b\\\",c\"");
  EXPECT_EQ(encodeElement("", ""), ":\"\"");
  const std::vector<std::string> parts =
      splitPackage(encodeElement("n", "a,\"b\",c") + "," + encodeElement("m", "x"));
  // The commas and quotes inside the first value are protected by its quoting, so just the comma
  // between the two elements splits.
  ASSERT_EQ(parts.size(), 2u);
  std::string name, value;
  decodeElement(parts[0], name, value);
  EXPECT_EQ(name, "n");
  EXPECT_EQ(value, "a,\"b\",c");

  // Blanks and line ends around the name and around the quoted value are dropped before the quotes
  // are removed.
  decodeElement("  key : \"v\"\r\n", name, value);
  EXPECT_EQ(name, "key");
  EXPECT_EQ(value, "v");
  // Without a colon the whole text is the name. The value must be cleared, as the variable still
  // holds "v" from the call before.
  decodeElement("justname", name, value);
  EXPECT_EQ(name, "justname");
  EXPECT_EQ(value, "");
  decodeElement("k:\"a:b\"", name, value);  // the first colon splits
  EXPECT_EQ(value, "a:b");

  EXPECT_EQ(unquoteElementValue("\"a\\\"b\""), "a\"b");
  // One quote cannot both open and close a value, so it comes back unchanged, whereas two quotes
  // are an empty value.
  EXPECT_EQ(unquoteElementValue("\""), "\"");
  EXPECT_EQ(unquoteElementValue("\"\""), "");
  // Text without surrounding quotes is returned as it stands, with its last backslash.
  EXPECT_EQ(unquoteElementValue("ab\\"), "ab\\");
  EXPECT_EQ(quoteElementValue("a\"b"), "\"a\\\"b\"");

  // The comma and the outer blanks are refused here although isValidElementName accepts a comma:
  // the name is written without quotes, so splitPackage would cut it at the comma and
  // decodeElement would trim the blanks.
  for (const std::string bad : {"a:b", "a\"b", "a,b", " a", "a "})
    EXPECT_EQ(raisedMessage([&] { encodeElement(bad, "v"); }),
              "(encodeElement) Invalid element name: " + bad);
  EXPECT_EQ(raisedMessage([] { encodeElement("n", "C:\\dir\\"); }),
            "(encodeElement) Invalid element value: a value cannot end with a backslash.");
}

TEST(EncodeNvp, RoundTripsAndRefusesBadNames) {
  EXPECT_EQ(encode_nvp({}), "");
  const TDynamicNameValuePairArray pairs = {
      {"a", "1"}, {"", ""}, {"b", "x,\"y\":z <w>"}, {"pipeMessageID", FF}};
  const TDynamicNameValuePairArray back = decode_nvp(encode_nvp(pairs));
  ASSERT_EQ(back.size(), pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(back[i].name, pairs[i].name);
    EXPECT_EQ(back[i].value, pairs[i].value);
  }
  // splitPackage returns one empty part for empty text, which decodes to one pair with empty name
  // and value. An empty array therefore does not come back empty, unlike with decode_nvp2.
  const TDynamicNameValuePairArray empty = decode_nvp("");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].name, "");
  EXPECT_EQ(empty[0].value, "");
  EXPECT_EQ(raisedMessage([] {
              // The valid first pair does not help: one bad name fails the whole call, and the
              // message names it.
              encode_nvp({{"ok", "1"}, {"a:b", "2"}});
            }),
            "(encode_nvp) Invalid field name found in Name/Value pair array: a:b");
}

// ---- name/variant texts ----

TEST(EncodeNvp2, QuotingGainsOneBackslashPerLevel) {
  const TDynamicNameVariantPairArray pairs = {{"n", Variant("\""), "a\"b"}};
  // Inflated first, so that the quoting can be searched as plain text with the term names written
  // out.
  const std::string text = inflateString(encode_nvp2(pairs));
  // Variant text <varString>"</varString>: \" inside theVariant, \\" inside arrayElement.
  EXPECT_NE(text.find("theVariant:\\\"<varString>\\\\\"</varString>\\\""), std::string::npos)
      << text;
  EXPECT_NE(text.find("variableExtractionMask:\\\"a\\\\\"b\\\"\""), std::string::npos) << text;
  // Texts that already hold backslashes next to quotes come back as they were.
  const std::vector<std::string> tricky = {"\"",          "\\\"",    "\\\\\"", "\"\"",
                                           "a\\\"b\\\"c", "\\<x\\>", ",\",\","};
  TDynamicNameVariantPairArray many;
  for (size_t i = 0; i < tricky.size(); ++i)
    many.push_back({"p" + std::to_string(i), Variant(tricky[i]), tricky[i]});
  expectSamePairs(many, decode_nvp2(encode_nvp2(many)));
}

TEST(EncodeNvp2, EveryValueKindRoundTrips) {
  // The inner array starts at 0 and the outer one at 1, so the lower bounds have to survive as
  // well as the elements. An array inside an array also nests the escaping of < and >.
  Variant inner = VarArrayCreate(0, 1, varVariant);
  VarArrayPut(inner, Variant("<in>"), 0);
  VarArrayPut(inner, Null(), 1);
  Variant outer = VarArrayCreate(1, 3, varVariant);
  VarArrayPut(outer, Variant("a<b>\"c\""), 1);
  VarArrayPut(outer, inner, 2);
  VarArrayPut(outer, Variant(2.5), 3);
  const TDynamicNameVariantPairArray pairs = {
      {"null", Null(), ""},
      {"empty", Variant(), "mask"},
      {"big", Variant(static_cast<long long>(INT64_MAX)), ""},
      {"small", Variant(static_cast<long long>(INT64_MIN)), ""},
      {"huge", Variant(18446744073709551615ULL), ""},
      {"arr", outer, "x:y"},
      {"when", VarFromDateTime(EncodeDateTime(2025, 1, 2, 3, 4, 5, 6)), ""},
      {"ccjJobID", Variant(true), FF + "name"},
  };
  const TDynamicNameVariantPairArray back = decode_nvp2(encode_nvp2(pairs));
  expectSamePairs(pairs, back);
  // Null and an empty variant are different values and must not turn into each other.
  EXPECT_TRUE(VarIsNull(back[0].value));
  EXPECT_TRUE(VarIsEmpty(back[1].value));
  EXPECT_EQ(back[2].value.AsInt64(), INT64_MAX);
  EXPECT_EQ(back[3].value.AsInt64(), INT64_MIN);
  // 18446744073709551615 is the largest unsigned 64-bit number and does not fit the signed type,
  // so it has to keep its unsigned kind.
  EXPECT_EQ(back[4].value.AsUInt64(), 18446744073709551615ULL);
  EXPECT_EQ(VarArrayGet(VarArrayGet(back[5].value, 2), 0).AsString(), "<in>");
  EXPECT_EQ(encode_nvp2({}), "");
  EXPECT_TRUE(decode_nvp2("").empty());
}

TEST(EncodeNvp2, RefusesBadNamesAndZeroBytes) {
  EXPECT_EQ(raisedMessage([] {
              encode_nvp2({{"a\"b", Variant(1), ""}});
            }),
            "(encode_nvp2) Invalid field name found in Name/Variant pair array: a\"b");
  // Built from a count and a character, because a string made from the literal "\0" would stop at
  // the zero and be empty.
  const std::string nul(1, '\0');
  EXPECT_EQ(raisedMessage([&] {
              encode_nvp2({{"a" + nul + "b", Variant(1), ""}});
            }),
            "(encode_nvp2::theName2 > NVP2 index: 0 C string NULL character in source string.\r\n"
            "name:\"a" +
                nul + "b\"\r\n");
  EXPECT_EQ(
      raisedMessage([&] {
        // The index in the message counts from 0 and points at the failing pair, here the second
        // one. The context before it tells which of the three fields held the zero byte.
        encode_nvp2({{"ok", Variant(1), ""}, {"v", Variant(nul), ""}});
      }),
      "(encode_nvp2::theVariantAsXML > NVP2 index: 1 C string NULL character in source string.\r\n"
      "<varString>" +
          nul + "</varString>\r\n");
  EXPECT_EQ(raisedMessage([&] {
              encode_nvp2({{"m", Variant(1), nul}});
            }),
            "(encode_nvp2::theExtractionMask2 > NVP2 index: 0 C string NULL character in source "
            "string.\r\n"
            "variableExtractionMask:\"" +
                nul + "\"\r\n");
  EXPECT_EQ(raisedMessage([&] { checkNoNulCharacter("x" + nul, "ctx"); }),
            "(ctx C string NULL character in source string.\r\nx" + nul + "\r\n");
  checkNoNulCharacter("clean", "ctx");
}

// A pair name is a quoted value inside the tuple: commas, blanks and control characters at
// either end and every 8-bit byte come back; a quote, a colon and a last backslash are refused.
TEST(EncodeNvp2, PairNamesThatSurviveDecodingAreAccepted) {
  std::vector<std::string> names = {
      "a,b",   " lead",   "trail ", "\t x \r\n",    ",",        " ", "", "a\\b",
      "\\\\x", "x\\y\\z", "name",   "arrayElement", "<varNull>"};
  // Runs through every byte value except zero, which the end of this test covers, and the three
  // characters skipped below. A backslash inside a name is allowed and is covered by the list
  // above.
  for (int c = 1; c < 256; ++c) {
    if (c == '"' || c == ':' || c == '\\') continue;
    const std::string b(1, char(c));
    // Places the byte alone, at the end, at the start and between blanks, as trimming or splitting
    // errors would depend on the position.
    names.insert(names.end(), {b, "a" + b, b + "a", " " + b + " "});
  }
  for (const std::string& name : names) {
    // The same text serves as name, value and mask, and the second pair shows that the border
    // between two tuples was still found.
    const TDynamicNameVariantPairArray pairs = {{name, Variant(name), name},
                                                {"next", Variant(1), ""}};
    TDynamicNameVariantPairArray back;
    // raisedMessage returns "<no exception>" when nothing was thrown, so an unexpected error shows
    // its text in the failure. ASSERT stops here before the elements of an unfilled array are
    // read.
    ASSERT_EQ(raisedMessage([&] { back = decode_nvp2(encode_nvp2(pairs)); }), "<no exception>")
        << name;
    ASSERT_EQ(back.size(), 2u) << name;
    EXPECT_EQ(back[0].name, name);
    EXPECT_EQ(back[0].value.AsString(), name);
    EXPECT_EQ(back[0].xmask, name);
    EXPECT_EQ(back[1].name, "next");
  }
  for (const std::string bad : {"a\"b", "a:b", "ends\\", "\\"})
    EXPECT_EQ(raisedMessage([&] {
                encode_nvp2({{bad, Variant(1), ""}});
              }),
              "(encode_nvp2) Invalid field name found in Name/Variant pair array: " + bad);
  // A zero byte keeps its own refusal, wherever it stands.
  const std::string nul(1, '\0');
  for (const std::string& name : {nul, " " + nul, nul + ",", "x" + nul})
    EXPECT_EQ(raisedMessage([&] {
                encode_nvp2({{name, Variant(1), ""}});
              }),
              "(encode_nvp2::theName2 > NVP2 index: 0 C string NULL character in source string.\r\n"
              "name:\"" +
                  name + "\"\r\n");
}

struct DecodeErrorCase {
  std::string text;  // before compaction
  std::string message;
};

TEST(DecodeNvp2, RaisesOnMalformedTuples) {
  // Already escaped once, as it is placed between the quotes of an arrayElement. Appended fields
  // such as extra need the same level of escaping.
  const std::string okTuple =
      "name:\\\"n\\\",theVariant:\\\"<varInteger>1</"
      "varInteger>\\\",variableExtractionMask:\\\"\\\"";
  // The number of fields is checked before their names, so the rows about names hold exactly three
  // fields. With "name" given twice the count is right but the mask is absent, which gives the
  // message about missing fields; the unknown name colour is reported by itself.
  const std::vector<DecodeErrorCase> cases = {
      {"other:\"" + okTuple + "\"", "(decode_nvp2) Could not find the \"arrayElement\" package."},
      {"arrayElement:\"" + okTuple + ",extra:\\\"1\\\"\"",
       "(decode_nvp2) Found 4 fields in the Name/Variant encoded tuple, expected 3."},
      {"arrayElement:\"name:\\\"n\\\"\"",
       "(decode_nvp2) Found 1 fields in the Name/Variant encoded tuple, expected 3."},
      {"arrayElement:\"name:\\\"n\\\",name:\\\"m\\\",theVariant:\\\"<varNull></varNull>\\\"\"",
       "(decode_nvp2) Missing fields for Name/Variant pair array element."},
      {"arrayElement:\"name:\\\"n\\\",colour:\\\"red\\\",theVariant:\\\"<varNull></varNull>\\\"\"",
       "(decode_nvp2) Invalid Name/Variant pair field name: colour"},
      {"arrayElement:\"name:\\\"n\\\",theVariant:\\\"<varBad>1</"
       "varBad>\\\",variableExtractionMask:\\\"\\\"\"",
       "(XML2Var) Illegal tag name: <varBad>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(raisedMessage([&] { decode_nvp2(deflateString(c.text)); }), c.message) << c.text;
  // The well-formed tuple itself decodes.
  const auto ok = decode_nvp2("arrayElement:\"" + okTuple + "\"");
  // The tuple was passed without deflateString. It contains no 0xFF byte, so inflating leaves it
  // unchanged and uncompacted text decodes too.
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_EQ(ok[0].value.AsInteger(), 1);
}

// Large texts must not take quadratic time: a few megabytes of awkward bytes in one value.
TEST(EncodeNvp2, LargeTextsRoundTrip) {
  std::string big;
  // Each round adds 12 bytes, about 2.4 million in total, with a quote, a comma, brackets, a 0xFF
  // and a table term in each. The hexadecimal escape ends before the n, which is no hexadecimal
  // digit.
  for (int i = 0; i < 200000; ++i) big += "<a\",b>\xFFname ";
  const TDynamicNameVariantPairArray pairs = {{"big", Variant(big), big}};
  const auto back = decode_nvp2(encode_nvp2(pairs));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].value.AsString(), big);
  EXPECT_EQ(back[0].xmask, big);
}

}  // namespace
