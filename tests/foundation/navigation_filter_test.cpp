// The embedded browser's navigation filter: a main-frame navigation stays only when the host of
// its URL is an allowed domain or a sub-domain of one; an allowed name anywhere else in the URL
// (query, fragment, user part, a longer host) does not keep it. A cancelled navigation opens in
// the default browser; nothing else is opened.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/recording_shell_launcher.h"
#include "foundation/settings/app_settings.h"
#include "plat/files.h"
#include "plat/shell.h"
#include "foundation/web/browser_navigation_filter.h"
#include "foundation/web/url_host.h"

namespace {

using RecordingLauncher = hubtest::RecordingShellLauncher;

class NavigationFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ForceDirectories(getSettingsFolder()));
    plat::setShellLauncher(launcher);
  }
  void TearDown() override { plat::setShellLauncher(nullptr); }
  static void allow(const std::string& own, const std::string& notes) {
    quickSaveIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_OWN_WEB_DOMAIN, own);
    quickSaveIniVar(INI_SECTION_MAIN_CONFIGURATION, INI_KEY_NOTE_SERVICE_WEB_DOMAIN, notes);
  }
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
};

TEST_F(NavigationFilter, OnlyTheHostDecides) {
  allow("allowed.com", " Notes.Example ");
  const struct {
    const char* url;
    bool cancelled;
  } cases[] = {
      {"https://allowed.com/", false},
      {"https://www.allowed.com/talk/?a=1", false},
      {"HTTPS://WWW.ALLOWED.COM/Page", false},
      {"http://allowed.com:8080/x", false},
      {"http://user:pw@shop.allowed.com./x", false},
      {"https://sandbox.notes.example/oauth?user_id=1", false},
      {"https://evil.net/?next=allowed.com", true},
      {"https://evil.net/#allowed.com", true},
      {"https://evil.net/allowed.com", true},
      {"https://allowed.com@evil.net/", true},
      {"https://allowed.com:x@evil.net/", true},
      {"https://evil.net\\@allowed.com/", true},
      {"https://allowed.com.evil.net/", true},
      {"https://notallowed.com/", true},
      {"https://evil.net?allowed.com", true},
      {"allowed.com", true},
      {"about:blank", true},
      {"https://caf\xE9.example/", true},
  };
  std::vector<std::string> expectedOpened;
  for (const auto& c : cases) {
    EXPECT_EQ(openForeignUrlExternally({c.url, true}), c.cancelled) << c.url;
    if (c.cancelled) expectedOpened.push_back(c.url);
  }
  EXPECT_EQ(launcher->opened, expectedOpened);
}

TEST_F(NavigationFilter, SubFramesGoAheadAndNoDomainIsAllowedByDefault) {
  EXPECT_FALSE(openForeignUrlExternally({"https://evil.net/frame", false}));
  EXPECT_TRUE(launcher->opened.empty());
  // With the two settings empty every main-frame navigation leaves the embedded browser.
  EXPECT_TRUE(openForeignUrlExternally({"https://allowed.com/", true}));
  EXPECT_EQ(launcher->opened, std::vector<std::string>{"https://allowed.com/"});
}

TEST(UrlHost, TheAuthorityWithoutUserPartPortOrFinalDot) {
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"https://A.Example.COM/x", "a.example.com"},
      {"ftp://u:p@h.net:21", "h.net"},
      {"http://a@b@c.org/", "c.org"},
      {"http://[::1]:8080/", "[::1]"},
      {"http://[::1]/", "[::1]"},
      {"http://host.?q", "host"},
      {"http:///path", ""},
      {"://host/", ""},
      {"ht tp://host/", ""},
      {"mailto:someone@host.net", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(urlHostOf(c.url), c.host) << c.url;
  EXPECT_TRUE(isHostInDomain("a.b.example.com", "EXAMPLE.com"));
  EXPECT_FALSE(isHostInDomain("badexample.com", "example.com"));
  EXPECT_FALSE(isHostInDomain("example.com", ""));
  EXPECT_FALSE(isHostInDomain("", "example.com"));
}

}  // namespace
