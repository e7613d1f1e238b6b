#include "foundation/regexpr_holder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "rtl/exception.h"

namespace {

const char* const kNoMatch =
    "(TRegExprHolder.getMatch) There is no current match active in the regular expression object.";

std::string messageOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Exception& e) {
    return e.Message;
  }
  return "<no exception>";
}

IPtr<IRegExpr> make(const std::string& pattern) {
  return IPtr<IRegExpr>(new TRegExprHolder(pattern));
}

std::string match(IRegExpr& re, int index) {
  std::string s;
  re.getMatch(index, s);
  return s;
}

TEST(RegExprHolderTest, CaseInsensitiveDotAllLazyAndExecNext) {
  auto re = make("(?si)<b>(.*?)</b>");
  ASSERT_TRUE(re->exec("x<B>one\ntwo</B> and <b>three</b>!"));
  EXPECT_EQ(re->getSubExprCount(), 1);
  EXPECT_EQ(match(*re, 0), "<B>one\ntwo</B>");
  EXPECT_EQ(match(*re, 1), "one\ntwo");
  ASSERT_TRUE(re->execNext());
  EXPECT_EQ(match(*re, 1), "three");
  EXPECT_FALSE(re->execNext());
  EXPECT_EQ(messageOf([&] { match(*re, 0); }), kNoMatch);
  EXPECT_EQ(re->getSubExprCount(), 0);
}

TEST(RegExprHolderTest, WithoutModifiersCaseAndNewlineMatter) {
  auto re = make("<b>(.*?)</b>");
  EXPECT_FALSE(re->exec("<B>one</B>"));
  EXPECT_FALSE(re->exec("<b>one\ntwo</b>"));
  auto greedy = make("(?s)<b>(.*)</b>");
  ASSERT_TRUE(greedy->exec("<b>1</b><b>2</b>"));
  EXPECT_EQ(match(*greedy, 1), "1</b><b>2");
}

TEST(RegExprHolderTest, NumberedGroupsAndIndexBounds) {
  auto re = make("(\\d+)-(\\d+)(x)?");
  ASSERT_TRUE(re->matches("ab 12-345 cd"));
  EXPECT_EQ(re->getSubExprCount(), 3);
  EXPECT_EQ(match(*re, 0), "12-345");
  EXPECT_EQ(match(*re, 1), "12");
  EXPECT_EQ(match(*re, 2), "345");
  EXPECT_EQ(match(*re, 3), "");  // took no part
  EXPECT_EQ(messageOf([&] { match(*re, 4); }), "(TRegExprHolder.getMatch) Invalid index.");
  EXPECT_EQ(messageOf([&] { match(*re, -1); }), "(TRegExprHolder.getMatch) Invalid index.");
}

TEST(RegExprHolderTest, GetMatchBeforeAnyExecAndAfterAFailedExec) {
  auto re = make("(a)(b)");
  EXPECT_EQ(re->getSubExprCount(), 0);
  EXPECT_EQ(messageOf([&] { match(*re, 0); }), kNoMatch);
  EXPECT_FALSE(re->execNext());
  ASSERT_TRUE(re->exec("ab"));
  EXPECT_EQ(match(*re, 2), "b");
  EXPECT_FALSE(re->exec("ba"));  // the earlier match is gone
  EXPECT_EQ(re->getSubExprCount(), 0);
  EXPECT_EQ(messageOf([&] { match(*re, 0); }), kNoMatch);
}

TEST(RegExprHolderTest, ExecNextStepsOverEmptyMatches) {
  auto re = make("x*");
  int found = 0;
  for (bool ok = re->exec("axxb"); ok && found < 10; ok = re->execNext()) ++found;
  EXPECT_EQ(found, 4);  // "" at 0, "xx", "" before b, "" at the end
}

TEST(RegExprHolderTest, MatchKeepsItsOwnCopyOfTheText) {
  auto re = make("(\\w+)");
  {
    std::string text = "hello world";
    ASSERT_TRUE(re->exec(text));
  }
  EXPECT_EQ(match(*re, 1), "hello");
  ASSERT_TRUE(re->execNext());
  EXPECT_EQ(match(*re, 1), "world");
}

TEST(RegExprHolderTest, CreateRefusesEmptyAndMalformedPatterns) {
  EXPECT_EQ(messageOf([] { make(""); }),
            "(TRegExprHolder.Create) The regular expression can not be empty.");
  const std::string bad = messageOf([] { make("(ab"); });
  EXPECT_EQ(bad.rfind("(TRegExprHolder.Create) ", 0), 0u) << bad;
  EXPECT_NE(bad.find("offset 3"), std::string::npos) << bad;
}

TEST(RegExprHolderTest, IsAPostedObjectNamedAfterItsClass) {
  auto re = make("a");
  EXPECT_EQ(re->getName(), "TRegExprHolder");
  EXPECT_EQ(re->getObjectInstance()->ClassName(), "TRegExprHolder");
  IPtr<IPostMessageUserData> base(re);
  IPtr<IRegExpr> back;
  EXPECT_TRUE(Supports(base, back));
  EXPECT_EQ(back.get(), re.get());
}

}  // namespace
