// The colouring table and the rich edit that applies it: which slot colours a line, where the
// head ends, the fonts and back colours of the runs, and the text from the caret.
#include "foundation/logs/rich_edit_exttext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/raised.h"
#include "vcl/application.h"
#include "vcl/forms.h"

namespace {

TFont fontOf(TColor color, int size, TFontStyles style) {
  TFont font;
  font.SetColor(color);
  font.SetSize(size);
  font.SetStyle(style);
  return font;
}

TEST(ExtendedTextAttributesTest, IndexOutsideTheSlotsRaisesNamingTheOperation) {
  TJvExtendedTextAttributes table(nullptr);
  // The table has ten slots, 0 to 9, so these are the nearest indexes on either side.
  for (int index : {-1, 10}) {
    const std::string i = std::to_string(index);
    EXPECT_EQ(raisedMessage([&] { table.SetFont(index, TFont()); }),
              "(TJvExtendedTextAttributes.SetFont) Invalid index: " + i);
    EXPECT_EQ(raisedMessage([&] { table.GetFont(index); }),
              "(TJvExtendedTextAttributes.GetFont) Invalid index: " + i);
    EXPECT_EQ(raisedMessage([&] { table.GetBackColor(index); }),
              "(TJvExtendedTextAttributes.GetBackColor) Invalid index: " + i);
    EXPECT_EQ(raisedMessage([&] { table.GetSrc(index); }),
              "(TJvExtendedTextAttributes.GetSrc) Invalid index: " + i);
  }
}

TEST(ExtendedTextAttributesTest, SetFontCopiesAndPairsHoldOnlyUsedSlotsTrimmedInSlotOrder) {
  TJvExtendedTextAttributes table(nullptr);
  EXPECT_TRUE(table.getSrcFontPairs().empty());
  TFont red = fontOf(clRed, 10, fsBold);
  table.SetFont(7, red);
  // Changing the caller's font after SetFont must leave the slot red, which shows that the slot
  // holds a copy.
  red.SetColor(clBlue);
  EXPECT_EQ(table.GetFont(7)->Color(), clRed);
  EXPECT_EQ(table.GetFont(7)->Size(), 10);
  // Slots 2 and 7 alone have text left after trimming, so two pairs are expected. GetSrc still
  // returns the untrimmed string; trimming happens only in the pairs.
  table.font_src = {"", "  ", " Failed\t", "", "", "", "", "late \x80", "", ""};
  table.font_backcolor[7] = clSilver;
  EXPECT_EQ(table.GetSrc(2), " Failed\t");
  EXPECT_EQ(table.GetBackColor(7), clSilver);
  const TDynamicSrcFontPairArray pairs = table.getSrcFontPairs();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].src, "Failed");
  // Compares pointers: a pair refers to the slot's own font object, not to a copy of it.
  EXPECT_EQ(pairs[0].font, table.GetFont(2));
  EXPECT_EQ(pairs[0].backColor, clWhite);
  EXPECT_EQ(pairs[1].src, "late \x80");
  EXPECT_EQ(pairs[1].font, table.GetFont(7));
  EXPECT_EQ(pairs[1].backColor, clSilver);
}

// The table of the component log viewer, slots 0 to 4.
class RichEditExtTextTest : public ::testing::Test {
 protected:
  // The form is the owner of both the table and the edit, so freeing it in TearDown releases them
  // too. The application is reset before and after, so no state passes from one test to the next.
  void SetUp() override {
    vcl::resetApplication();
    form = Construct<TForm>(nullptr);
    table = new TJvExtendedTextAttributes(form);
    table->delimiter = ":";
    // The three arrays run in parallel: entry i of each describes slot i.
    const TFont fonts[] = {fontOf(clBlue, 8, 0), fontOf(clRed, 8, 0), fontOf(clOlive, 10, fsItalic),
                           fontOf(clMaroon, 8, fsBold | fsItalic), fontOf(clWhite, 8, 0)};
    const char* sources[] = {"RESULT_RETURNED_BY_STEP", "processFailure", "Execute", "Failed",
                             "TimeOut"};
    const TColor backs[] = {clWhite, clSilver, clSilver, clSilver, clMaroon};
    for (int i = 0; i < 5; ++i) {
      table->SetFont(i, fonts[i]);
      table->font_src[size_t(i)] = sources[i];
      table->font_backcolor[size_t(i)] = backs[i];
    }
    edit = new TJvRichEdit_exttext(form);
    edit->SetParent(form);
    edit->SetVsi_ExtTextAttr(table);
  }
  void TearDown() override {
    form->Free();
    vcl::resetApplication();
  }
  // The attributes slot i writes in: its font on its back colour.
  TTextAttributesData slot(int i) {
    TTextAttributesData d;
    d.Color = table->GetFont(i)->Color();
    d.Size = table->GetFont(i)->Size();
    d.Style = table->GetFont(i)->Style();
    d.Name = table->GetFont(i)->Name();
    d.BackColor = table->GetBackColor(i);
    return d;
  }
  // What the head of a coloured line should look like: the edit's default font on the back colour
  // of the matching slot.
  TTextAttributesData defaultsOn(TColor back) {
    TTextAttributesData d = edit->DefAttributes()->data();
    d.BackColor = back;
    return d;
  }
  TForm* form = nullptr;
  TJvExtendedTextAttributes* table = nullptr;
  TJvRichEdit_exttext* edit = nullptr;
};

// Holds no start position; the test derives it by adding up the lengths of the runs before it.
struct ExpectedRun {
  int length;
  TTextAttributesData attributes;
};

TEST_F(RichEditExtTextTest, FirstMatchingSlotColoursTheTailAndTheHeadKeepsTheDefaultFont) {
  const TTextAttributesData plain = edit->DefAttributes()->data();
  struct Case {
    const char* what;
    std::string line;
    std::vector<ExpectedRun> runs;
  };
  // In the first case the delimiter belongs to the head, so "Execute:" gives 8 characters and the
  // rest, with its leading space, another 8. The second has no delimiter, so all 24 characters
  // take the slot's font, and slot 1 wins although "Failed" stands earlier in the line. A
  // delimiter at the end leaves no empty second run.
  const Case cases[] = {
      {"source, delimiter, more text",
       "Execute: step \x80\x81",
       {{8, defaultsOn(clSilver)}, {8, slot(2)}}},
      {"slot 3 and slot 1: slot 1 wins", "Failed in processFailure", {{24, slot(1)}}},
      {"delimiter before the source", "x: Failed", {{2, defaultsOn(clSilver)}, {7, slot(3)}}},
      {"only the first delimiter splits",
       "TimeOut: a: b",
       {{8, defaultsOn(clMaroon)}, {5, slot(4)}}},
      {"delimiter at the end: empty tail", "step Failed:", {{12, defaultsOn(clSilver)}}},
      {"case-sensitive: no match", "execute: failed", {{15, plain}}},
      {"no source: plain", "nothing to see: here", {{20, plain}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit->Lines()->Clear();
    // This line is coloured itself, so attributes that leaked past its end would show up in the
    // runs of the line under test.
    edit->addLine("Execute first, so the next line starts after colour");
    edit->addLine(c.line);
    ASSERT_EQ(edit->Lines()->Count(), 2);
    EXPECT_EQ((*edit->Lines())[1], c.line);
    std::vector<TRichEditRun> runs = edit->lineAttributes(1);
    ASSERT_EQ(runs.size(), c.runs.size());
    // Runs must join without gaps or overlaps: with lengths 8 and 8 they start at 0 and 8.
    int start = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].Start, start);
      EXPECT_EQ(runs[i].Length, c.runs[i].length);
      EXPECT_EQ(runs[i].Attributes, c.runs[i].attributes) << "run " << i;
      start += c.runs[i].length;
    }
  }
}

TEST_F(RichEditExtTextTest, WithoutDelimiterOrTableTheWholeLineIsOneRun) {
  // An empty delimiter means no split: there is no head, and the slot's font covers the line from
  // its first character.
  table->delimiter = "";
  edit->addLine("Execute: all of it");
  std::vector<TRichEditRun> runs = edit->lineAttributes(0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Attributes, slot(2));

  // With no table attached a source word has no effect, and the line keeps the default attributes,
  // back colour included.
  edit->SetVsi_ExtTextAttr(nullptr);
  edit->addLine("Execute: plain now");
  runs = edit->lineAttributes(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Attributes, edit->DefAttributes()->data());

  edit->SetVsi_ExtTextAttr(table);
  // Frees the table while it is still attached. The edit has to drop its pointer, otherwise the
  // next addLine would read a destroyed object.
  table->Free();
  EXPECT_EQ(edit->vsi_ExtTextAttr(), nullptr);
  edit->addLine("Execute: the freed table is forgotten");
  EXPECT_EQ(edit->lineAttributes(2)[0].Attributes, edit->DefAttributes()->data());
}

TEST_F(RichEditExtTextTest, CurrentLineRunsFromTheCaretToItsLineEnd) {
  edit->addPlainLine("first line");
  edit->addPlainLine("second \x80 line");
  struct Case {
    int caret;
    std::string expected;
  };
  // Caret positions count a line break as two characters. The first line fills 0 to 9, so 10 is
  // its end and 12 the start of the second. That one has 13 characters and ends at 25, which makes
  // 27 the empty line after the last break.
  const Case cases[] = {{0, "first line"}, {6, "line"},  {10, ""}, {12, "second \x80 line"},
                        {19, "\x80 line"}, {21, "line"}, {27, ""}};
  for (const Case& c : cases) {
    edit->SetSelStart(c.caret);
    EXPECT_EQ(edit->getCurrentLine(), c.expected) << "caret " << c.caret;
  }
  edit->Lines()->Clear();
  edit->SetText(std::string(12000, 'x') + "\r\nnext");
  edit->SetSelStart(1);
  // From caret 1 there are 11999 characters left on the line, but the result stops at 10000.
  EXPECT_EQ(edit->getCurrentLine(), std::string(10000, 'x'));
  // The second line starts at 12000 + 2 = 12002, so this caret stands two characters into "next".
  edit->SetSelStart(12004);
  EXPECT_EQ(edit->getCurrentLine(), "xt");
}

}  // namespace
