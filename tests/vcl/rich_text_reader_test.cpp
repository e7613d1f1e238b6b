/*
 * Feeds small rich text documents to the reader and compares the characters and attributes that
 * come out. The reader's result holds a text, a list of styles and one style index per character;
 * a helper folds these into runs of equal attributes so that expectations stay short. Each case is
 * a fragment placed after a common head with font and colour tables and before a closing paragraph
 * break, which is cut off again before comparing. The last test covers input that is not rich text
 * or that breaks off early.
 */
#include "vcl/rich_text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A run of the document: its characters and their attributes.
struct Span {
  std::string text;
  TTextAttributesData attributes;
};

// Joins neighbours by comparing attributes and not style indexes, so two styles with equal content
// still make one run. The checked at() calls throw if a character has no style index or the index
// points past the styles.
std::vector<Span> spansOf(const TRichTextDocument& doc) {
  std::vector<Span> out;
  for (size_t i = 0; i < doc.text.size(); ++i) {
    const TTextAttributesData& a = doc.styles.at(doc.charStyles.at(i));
    if (out.empty() || !(out.back().attributes == a))
      out.push_back({std::string(1, doc.text[i]), a});
    else
      out.back().text += doc.text[i];
  }
  return out;
}

// Starts from the default attributes, so an expected value names only what differs from plain.
TTextAttributesData with(const std::function<void(TTextAttributesData&)>& change) {
  TTextAttributesData a;
  change(a);
  return a;
}

// Font 0 is Tahoma and \fs16 is 8 points, as sizes count half points. The colour table opens with
// an empty entry, so index 0 is the default, 1 is red and 2 is navy. The hidden group inside font
// 2 must not leak into its name. The final space only ends \fs16 and is not text.
const std::string kHead =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}{\\f1\\fswiss Arial;}"
    "{\\f2{\\*\\panose 020b0604020202020204}Times New Roman;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs16 ";

TEST(RichTextReader, EachCharacterGetsTheAttributesTheDocumentGivesIt) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<Span> expected;
  };
  const TTextAttributesData plain;
  const std::vector<Case> cases = {
      {"bold, italic and underline switch on and off",
       "a \\b bold\\b0  \\i it\\i0  \\ul under\\ulnone  \\strike s\\strike0  z",
       {{"a ", plain},
        {"bold", with([](auto& a) { a.Style = fsBold; })},
        {" ", plain},
        {"it", with([](auto& a) { a.Style = fsItalic; })},
        {" ", plain},
        {"under", with([](auto& a) { a.Style = fsUnderline; })},
        {" ", plain},
        {"s", with([](auto& a) { a.Style = fsStrikeOut; })},
        {" z", plain}}},
      {"a group's attributes end with the group",
       "x {\\b\\i both} y",
       {{"x ", plain}, {"both", with([](auto& a) { a.Style = fsBold | fsItalic; })}, {" y", plain}}},
      {"colours from the table; 0 and a missing entry give the default",
       "\\cf1 red\\cf2 navy\\cf0 auto\\cf9 none\\highlight1 back",
       {{"red", with([](auto& a) { a.Color = RGB(255, 0, 0); })},
        {"navy", with([](auto& a) { a.Color = RGB(0, 0, 128); })},
        {"autonone", plain},
        {"back", with([](auto& a) { a.BackColor = RGB(255, 0, 0); })}}},
      {"sizes in half points, fonts from the table, an unknown font leaves the name",
       "\\fs24 twelve\\fs17 nine\\f1 arial\\f2 times\\f7 still",
       {{"twelve", with([](auto& a) { a.Size = 12; })},
        {"nine", with([](auto& a) { a.Size = 9; })},
        {"arial", with([](auto& a) {
           a.Size = 9;
           a.Name = "Arial";
         })},
        {"timesstill", with([](auto& a) {
           a.Size = 9;
           a.Name = "Times New Roman";
         })}}},
      {"plain puts the defaults back",
       "\\b\\cf1\\fs30 loud\\plain  quiet",
       {{"loud", with([](auto& a) {
           a.Style = fsBold;
           a.Color = RGB(255, 0, 0);
           a.Size = 15;
         })},
        {" quiet", plain}}},
      {"paragraphs, lines and tabs; hidden groups and escapes",
       "one\\par two\\line three\\tab{\\*\\generator hidden;}\\'e9\\u233?\\~\\{\\}\\\\",
       {{"one\r\ntwo\r\nthree\t\xE9\xE9\xA0{}\\", plain}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The document's own defaults stand in for Tahoma 8: the head's \f0\fs16 says the same.
    const TRichTextDocument doc = readRichText(kHead + c.body + "\\par\r\n}\r\n", plain);
    std::vector<Span> spans = spansOf(doc);
    ASSERT_FALSE(spans.empty());
    // The closing \par takes the attributes in force at the end.
    ASSERT_GE(spans.back().text.size(), 2u);
    // The closing \par reads as CR LF, hence two characters. If the attributes changed just before
    // it, those two form a run of their own, which is then empty and dropped.
    spans.back().text.resize(spans.back().text.size() - 2);
    if (spans.back().text.empty()) spans.pop_back();
    // Stops the test on a wrong count, because the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(spans.size(), c.expected.size());
    for (size_t i = 0; i < spans.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(spans[i].text, c.expected[i].text);
      EXPECT_TRUE(spans[i].attributes == c.expected[i].attributes)
          << spans[i].attributes.Name << " " << spans[i].attributes.Size << " "
          << spans[i].attributes.Style << " " << spans[i].attributes.Color;
    }
  }
}

TEST(RichTextReader, OtherTextIsItsOwnTextAndBrokenDocumentsReadAsFarAsTheyGo) {
  TTextAttributesData defaults;
  defaults.Name = "Courier";
  // Without the rich text opening, the braces and control words are ordinary characters, and a
  // single style made of the caller's defaults covers them.
  const TRichTextDocument other = readRichText("not {\\b rich}", defaults);
  EXPECT_EQ(other.text, "not {\\b rich}");
  ASSERT_EQ(other.styles.size(), 1u);
  EXPECT_EQ(other.styles[0].Name, "Courier");
  EXPECT_EQ(richTextToPlainText("plain \x80\xff"), "plain \x80\xff");
  // Unclosed groups, a lone backslash, a broken escape, a table without its end.
  EXPECT_EQ(richTextToPlainText("{\\rtf1 {\\b open \\'z"), "open z");
  // The contents of a colour table are not text, even when the table is never closed.
  EXPECT_EQ(richTextToPlainText("{\\rtf1{\\colortbl\\red9;\\green"), "");
  // Surplus closing braces are skipped and reading goes on, so the b after them is kept; the
  // backslash at the very end adds nothing.
  EXPECT_EQ(richTextToPlainText("{\\rtf1 a}}} b\\"), "a b");
}

}  // namespace
