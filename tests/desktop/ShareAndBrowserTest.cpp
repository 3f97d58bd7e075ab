/*
 * Checks the desktop versions of sharing, opening addresses and web views. Sharing copies the text
 * to the clipboard, shows a toast and answers through a callback in a later frame, so the tests
 * step the engine before they look at the answer. Addresses are filtered before they reach the
 * system, and the fixture records what was copied and opened.
 */
#include <gtest/gtest.h>

#include "WindowServicesFixture.h"
#include "platform/desktop/ClipboardShareSheet.h"

namespace kp::test {
namespace {

// Counting the calls tells an answer that never came from one that came twice, which the result
// alone could not show.
struct Answer {
  ShareResult result = ShareResult::Unknown;
  std::string app;
  int calls = 0;
};

// The callback refers to the caller's Answer, which must therefore live until the last frame that
// could deliver it.
ShareSheet::Callback Record(Answer& answer) {
  return [&answer](ShareResult result, std::string app) {
    answer.result = result;
    answer.app = std::move(app);
    ++answer.calls;
  };
}

TEST_F(WindowServicesTest, SharingCopiesTheTextAndAnswersInTheNextFrame) {
  Answer answer;
  services.share->Share("Kesmarilo Private Table Code", "Join my table: 123456", Record(answer));
  // Only the text is copied; the title is not part of it.
  EXPECT_EQ(copied, std::vector<std::string>{"Join my table: 123456"});
  EXPECT_EQ(ShownLines(Toast()), std::vector<std::string>{"Copied to the clipboard"});
  EXPECT_EQ(answer.calls, 0) << "the sheet answers later, as the phone's does";
  engine.Step(kFrame);
  engine.Step(kFrame);
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(answer.result, ShareResult::Shared);
  EXPECT_EQ(answer.app, "clipboard");
}

// A failed copy still answers once, so a caller waiting for the callback is not left hanging.
TEST_F(WindowServicesTest, FailedCopyIsReportedAsNotShared) {
  clipboardWorks = false;
  Answer answer;
  services.share->Share("", "invite", Record(answer));
  EXPECT_EQ(ShownLines(Toast()), std::vector<std::string>{"Could not copy to the clipboard"});
  Advance(0.1f);
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(answer.result, ShareResult::NotShared);
}

// The target app is ignored: ShareTo takes the same clipboard path as Share and also reports
// success.
TEST_F(WindowServicesTest, NoAppTargetsExistSoDirectSharingCopiesToo) {
  EXPECT_FALSE(services.share->HasTarget("com.whatsapp"));
  Answer answer;
  services.share->ShareTo("com.whatsapp", "invite", Record(answer));
  EXPECT_EQ(copied, std::vector<std::string>{"invite"});
  Advance(0.1f);
  EXPECT_EQ(answer.result, ShareResult::Shared);
}

TEST_F(WindowServicesTest, ShareAnswerIsDroppedWhenItsLayerDies) {
  Answer answer;
  services.share->Share("", "invite", Record(answer));
  // The answer is still waiting for its frame when the layer goes. Dropping it keeps the callback
  // from reaching an owner that may be gone as well.
  layer->Destroy();
  Advance(0.1f);
  EXPECT_EQ(answer.calls, 0);
}

struct OpenCase {
  const char* address;
  bool handedOn;
};

class BrowserTest : public WindowServicesTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(BrowserTest, OnlyWebAndMailAddressesReachTheSystem) {
  const OpenCase& c = GetParam();
  EXPECT_EQ(services.browser->Open(c.address), c.handedOn);
  // Checks both sides: a refused address must return false and also leave nothing in the list of
  // opened ones.
  EXPECT_EQ(opened, c.handedOn ? std::vector<std::string>{c.address} : std::vector<std::string>{});
}

// The scheme alone does not decide: one https address is refused for its shell characters and line
// break. An empty address is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Addresses, BrowserTest,
    testing::Values(OpenCase{"https://example.org/terms.html", true},
                    OpenCase{"http://example.org/about-us.html", true},
                    OpenCase{"mailto:support@example.org?subject=Game%20ID%20%3A%2042&body=", true},
                    OpenCase{"file:///etc/passwd", false},
                    OpenCase{"javascript:alert(1)", false},
                    OpenCase{"xterm -e rm", false},
                    OpenCase{"https://example.org/;$(reboot)\n", false},
                    OpenCase{"", false}));

TEST_F(WindowServicesTest, WebViewsOpenThroughTheInstalledBrowserOnce) {
  ASSERT_TRUE(services.createWebView);
  auto view = services.createWebView();
  // A web view takes fewer addresses than the browser, which accepts mailto.
  EXPECT_FALSE(view->Load("mailto:someone@example.org"));
  EXPECT_TRUE(view->Load("https://live.example.org/stream"));
  view->Show(0.3f);
  view->Hide();
  // Showing the view again after hiding it must not open a second browser page, so the list below
  // holds the address once.
  view->Show(0.3f);
  EXPECT_TRUE(view->IsShown());
  EXPECT_EQ(opened, std::vector<std::string>{"https://live.example.org/stream"});
}

}  // namespace
}  // namespace kp::test
