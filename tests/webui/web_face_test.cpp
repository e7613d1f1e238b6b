/*
 * Asks a running web face for its page as a browser would and checks that the body is the built-in
 * HTML, unchanged, and that its script refers to what the face relies on.
 */
#include "webui/web_face.h"

#include <gtest/gtest.h>

#include "common/virtual_time.h"
#include "vcl/application.h"
#include "webui/page.h"
#include "webui/support/page_client.h"

namespace {

TEST(WebFaceTest, ServesItsOwnPageWhichOpensTheWebSocketWithTheToken) {
  hubtest::VirtualTime time;
  webui::WebFace face;
  face.start();
  EXPECT_EQ(face.url().rfind("http://127.0.0.1:", 0), 0u);
  webuitest::PageClient page(face.server().port());
  page.get("/?token=" + face.server().token());
  // The response counts as complete once the server closes the connection, so the body can be
  // compared whole.
  hubtest::pumpUntil([&] { return page.closed(); });
  ASSERT_EQ(page.status(), 200);
  const std::string& r = page.response();
  EXPECT_EQ(r.substr(r.find("\r\n\r\n") + 4), webui::pageHtml());
  // The page finds its controls by name and reads the token from its own address.
  EXPECT_NE(webui::pageHtml().find("dataset.name"), std::string::npos);
  EXPECT_NE(webui::pageHtml().find("\"/ws?token=\""), std::string::npos);
  vcl::resetApplication();
}

}  // namespace
