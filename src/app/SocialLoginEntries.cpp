// Where the app meets the social login: the desktop's sign-in through the provider's page in the
// system browser, with the deployment's provider (the game server's own by default); where no
// one sits at the screen, a browser of ours completes that page over HTTP.

#include <memory>
#include <utility>

#include "app/TableSession.h"
#include "platform/core/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/services/HeadlessSignInBrowser.h"
#include "platform/services/OAuthSocialLogin.h"
#include "platform/services/Services.h"

namespace kp {

void TableSession::InstallSocialLogin() {
  OAuthSettings oauth;
  oauth.authorizeAddress = deployment_.SocialSignIn();
  oauth.tokenAddress = deployment_.SocialToken();
  oauth.graphAddress = deployment_.SocialGraph();
  oauth.clientId = deployment_.socialClientId;
  oauth.redirectSeconds = options_.socialLoginSeconds;
  if (!options_.openSystemBrowser) {
    HttpSettings http;
    http.caFile = deployment_.caFile;
    browserHttp_ = std::make_unique<HttpClient>(http);
    browserPump_ = engine_.AddPump([this] { browserHttp_->Pump(); });
    HeadlessSignInOptions browser;
    browser.signInAddress = oauth.authorizeAddress;
    browser.displayName = options_.socialLoginName;
    browser.tamperState = options_.tamperSocialState;
    browser.cookieFile = options_.dataFolder / "headless-browser-cookies";
    services_->browser = std::make_unique<HeadlessSignInBrowser>(std::move(services_->browser),
                                                                 *browserHttp_, std::move(browser));
  }
  services_->socialLogin =
      std::make_unique<OAuthSocialLogin>(engine_, *http_, *services_->browser, std::move(oauth));
}

}  // namespace kp
