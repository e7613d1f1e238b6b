// 8-bit texts (every byte from 0x80 to 0xFF, in names and in values) come back equal through
// every boundary that carries them: JSON, name/variant texts, ini files and pipe frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/records/associative_array.h"
#include "plat/ini_file.h"
#include "transport/pipe_message_header.h"
#include "transport/pipes.h"
#include "transport/support/wire.h"

namespace {

std::vector<std::string> eightBitTexts() {
  std::string all;
  for (int c = 0x80; c <= 0xFF; ++c) all += char(c);
  std::vector<std::string> texts = {all,
                                    "Jos\xE9",
                                    "M\xFCnchen caf\xE9",
                                    "\x80 100,- \x9F",
                                    "\xFF\xFF",
                                    "gr\xC4N \"quoted\" <b> a:b"};
  for (int c = 0x80; c <= 0xFF; ++c) texts.push_back("n" + std::string(1, char(c)));
  return texts;
}

IPtr<IAssociativeArray> recordOf(const std::vector<std::string>& texts) {
  IPtr<IAssociativeArray> a(new TAssociativeArray(false, 10, false));
  for (size_t i = 0; i < texts.size(); ++i) {
    // The name may hold no colon or double quote in a name/variant text.
    std::string name = texts[i];
    for (char& c : name)
      if (c == ':' || c == '"') c = '_';
    a->addOrReplaceVariable(std::to_string(i) + name, texts[i]);
  }
  return a;
}

// The record written as text by `write` and read back into a new record by `read`.
void expectRecordComesBack(void (IAssociativeArray::*write)(std::string&),
                           void (IAssociativeArray::*read)(const std::string&)) {
  IPtr<IAssociativeArray> a = recordOf(eightBitTexts());
  std::string text;
  (a.get()->*write)(text);
  IPtr<IAssociativeArray> back(new TAssociativeArray(false, 10, false));
  (back.get()->*read)(text);
  EXPECT_TRUE(a->isEqual(back));
}

TEST(EightBitTexts, ComeBackEqualThroughJson) {
  expectRecordComesBack(&IAssociativeArray::getObjectAsJson, &IAssociativeArray::setObjectFromJson);
}

TEST(EightBitTexts, ComeBackEqualThroughNameVariantTexts) {
  expectRecordComesBack(&IAssociativeArray::getAsNvp2String, &IAssociativeArray::setFromNvp2String);
}

TEST(EightBitTexts, ComeBackEqualThroughIniFiles) {
  TIniFile ini(std::string(std::getenv("HUB_TEST_TMP")) + "/eight_bit.ini");
  const std::vector<std::string> texts = eightBitTexts();
  // Names equal but for letter case are one name in an ini file: the number keeps them apart.
  for (size_t i = 0; i < texts.size(); ++i)
    ini.WriteString("S" + texts[i], std::to_string(i) + texts[i], texts[i]);
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(ini.ReadString("S" + texts[i], std::to_string(i) + texts[i], "missing"), texts[i]);
  std::vector<std::string> keys;
  ini.ReadSection("S" + texts[0], keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"0" + texts[0]}));
}

TEST(EightBitTexts, ComeBackEqualThroughAPipeFrame) {
  auto cipher = testCipher();
  TAccumulatePipeMessage accumulator{testCipher()};
  for (const std::string& t : eightBitTexts()) {
    IPtr<IPipeMessageHeaderHelper> header(new TPipeMessageHeaderHelper(true, 10, false));
    header->setPipeMessageID("DATA_LINK_RESULT");
    header->setPipeRequestType("GET_STATUS");
    header->setPipeRequestID(t);
    header->addOrReplaceVariable("x" + t.substr(t.size() - 1), t);
    const std::string frame = encodePipeMessage(cipher.get(), header, t, true);
    TDynamicPipeMessageRecordArray records;
    accumulator.accumulateData("EightBitTexts", int32_t(frame.size()), frame, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].header->getPipeRequestID(), t);
    Variant v;
    records[0].header->getVariable("x" + t.substr(t.size() - 1), v);
    EXPECT_EQ(v.AsString(), t);
    EXPECT_EQ(decipherPipeText(cipher.get(), records[0].body), t);
  }
}

}  // namespace
