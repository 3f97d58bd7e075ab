#pragma once
// The bundle of platform services that the app context hands to whoever needs one. Nothing here
// is global: each app (or test) builds its own bundle, and the bundle owns every service in it.
// The renderer may replace members (the toast, the alert) with window-drawn ones after building.

#include <functional>
#include <memory>

#include "platform/services/Analytics.h"
#include "platform/services/AudioPlayer.h"
#include "platform/services/Browser.h"
#include "platform/services/Device.h"
#include "platform/services/NativeAlert.h"
#include "platform/services/Permissions.h"
#include "platform/services/PushNotifications.h"
#include "platform/services/Purchases.h"
#include "platform/services/RewardedAds.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/SocialLogin.h"
#include "platform/services/Toast.h"
#include "platform/services/Vibration.h"
#include "platform/services/WebView.h"

namespace kp {

struct Services {
  std::unique_ptr<Toast> toast;
  std::unique_ptr<NativeAlert> alert;
  std::unique_ptr<ShareSheet> share;
  std::unique_ptr<Browser> browser;
  std::unique_ptr<AudioPlayer> audio;
  std::unique_ptr<Vibration> vibration;
  std::unique_ptr<Analytics> analytics;
  std::unique_ptr<SocialLogin> socialLogin;
  std::unique_ptr<Purchases> purchases;
  std::unique_ptr<RewardedAds> ads;
  std::unique_ptr<PushNotifications> push;
  std::unique_ptr<Permissions> permissions;
  std::unique_ptr<Device> device;
  // Web views belong to the scene that asks for one.
  std::function<std::unique_ptr<WebView>()> createWebView;
};

}  // namespace kp
