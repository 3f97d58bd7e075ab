/*
 * Each double has two sides: the overrides, which the game reaches through the interfaces in
 * Services, and the public fields and extra methods, which a test uses to prepare answers and
 * inspect calls. Plain answers such as reachability or granted permissions are read from fields at
 * the moment of the call, so a test can change them at any time. Delayed answers wait in fields
 * until the test releases them. FakeServiceSet joins both sides: its bundle owns the doubles, and
 * its typed pointers lead to the same objects.
 */
#pragma once
// Test doubles of every platform service. Each records the calls it gets in public fields and
// runs the callbacks it was given only when the test says so, as the platform would later on
// the main thread. Owned by the Services bundle that MakeFakeServices returns.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/Services.h"

namespace kp {

// Records messages in order and shows nothing. Shown can be compared whole, so a test can check
// text and duration code in one step.
class FakeToast final : public Toast {
 public:
  struct Shown {
    std::string message;
    int durationCode = 0;
    bool operator==(const Shown&) const = default;
  };
  void Show(std::string_view message, int durationCode) override;
  std::vector<Shown> shown;
};

class FakeAlert final : public NativeAlert {
 public:
  // Buttons keep the order of the Show arguments: index 0 is `ok` or `yes`, index 1 is `no`. These
  // are the indexes Press takes.
  struct Dialog {
    std::string title;
    std::string message;
    std::vector<AlertButton> buttons;
  };
  void Show(std::string title, std::string message, AlertButton ok) override;
  void Show(std::string title, std::string message, AlertButton yes, AlertButton no) override;
  // Presses button `button` of dialog `dialog`; false when there is no such button.
  bool Press(std::size_t dialog, std::size_t button);
  std::vector<Dialog> dialogs;
};

class FakeShareSheet final : public ShareSheet {
 public:
  struct Shared {
    std::string appPackage;  // empty for the share sheet
    std::string subject;
    std::string text;
    // Kept but not run by the double; the test calls it to report how the share ended.
    Callback onResult;
  };
  void Share(std::string subject, std::string text, Callback onResult) override;
  bool HasTarget(std::string_view appPackage) const override;
  void ShareTo(std::string_view appPackage, std::string text, Callback onResult) override;
  // Filled by the test. While it is empty, HasTarget is false for every package.
  std::vector<std::string> installedApps;
  std::vector<Shared> shared;
};

// Each address lands in exactly one of the two lists, decided by IsOpenableAddress, and Open
// returns the same verdict.
class FakeBrowser final : public Browser {
 public:
  bool Open(std::string_view address) override;
  std::vector<std::string> opened;   // addresses handed to the system
  std::vector<std::string> refused;  // addresses turned down
};

class FakeAudioPlayer final : public AudioPlayer {
 public:
  void CreateChannel(const SoundChannel& channel) override;
  void Play(std::string_view name) override;
  void Stop(std::string_view name) override;
  bool IsPlaying(std::string_view name) const override;
  std::vector<SoundChannel> channels;
  std::vector<std::string> played;   // every Play, in order
  std::vector<std::string> stopped;  // every Stop, in order
  // Only Stop takes a name out. A sound does not end by itself here, so code that waits for the
  // end needs the test to stop it or edit this list.
  std::vector<std::string> playing;  // channels started and not stopped
};

class FakeVibration final : public Vibration {
 public:
  void Vibrate() override { ++count; }
  int count = 0;
};

class FakeAnalytics final : public Analytics {
 public:
  // An event logged by name alone has an empty parameter and value, so it compares equal to one
  // logged with two empty strings.
  struct Event {
    std::string name;
    std::string parameter;
    std::string value;
    bool operator==(const Event&) const = default;
  };
  void CheckDependencies(std::function<void(bool, std::string)> done) override;
  void SetCollectionEnabled(bool enabled) override { collectionEnabled = enabled; }
  void SetUserProperty(std::string_view name, std::string_view value) override;
  void SetUserId(std::string_view id) override { userId = id; }
  void SetSessionTimeout(int seconds) override { sessionTimeoutSeconds = seconds; }
  void LogEvent(std::string_view name) override;
  void LogEvent(std::string_view name, std::string_view parameter, std::string_view value) override;
  // Holds only the latest check; the test calls it with the outcome it wants to play.
  std::function<void(bool, std::string)> pendingCheck;
  bool collectionEnabled = false;
  // A log of calls rather than a map: setting one property twice leaves two entries, the later one
  // last.
  std::vector<std::pair<std::string, std::string>> userProperties;
  std::string userId;
  int sessionTimeoutSeconds = 0;
  std::vector<Event> events;
};

class FakeSocialLogin final : public SocialLogin {
 public:
  bool IsInitialized() const override { return initialized; }
  void Init(std::function<void()> onInitComplete, std::function<void(bool)> onGameShown) override;
  void ActivateApp() override { ++activations; }
  void LogIn(std::vector<std::string> readPermissions,
             std::function<void(SocialLoginResult)> done) override;
  void LogOut() override;
  bool IsLoggedIn() const override { return token.has_value(); }
  std::optional<AccessToken> CurrentToken() const override { return token; }
  void GraphGet(std::string path, std::function<void(GraphResult)> done) override;
  void AppRequest(std::string message, std::string filter,
                  std::function<void(std::string)> done) override;
  // Set by the test; neither Init nor LogIn changes it.
  bool initialized = false;
  int initCalls = 0;
  std::function<void()> pendingInit;
  std::function<void(bool)> onGameShown;
  int activations = 0;
  std::vector<std::string> requestedPermissions;
  // Running this does not log anyone in by itself. IsLoggedIn follows `token`, so a test that
  // plays a successful login sets the token as well, best before the callback, which may ask for
  // it.
  std::function<void(SocialLoginResult)> pendingLogIn;
  int logOuts = 0;
  // The single source for IsLoggedIn and CurrentToken, emptied by LogOut.
  std::optional<AccessToken> token;
  // Path and callback of each request, oldest first. Entries stay after the test has answered
  // them, so indexes do not shift.
  std::vector<std::pair<std::string, std::function<void(GraphResult)>>> graphRequests;
  std::vector<std::pair<std::string, std::string>> appRequests;  // message, filter
};

class FakePurchases final : public Purchases {
 public:
  void Initialize(std::vector<std::string> consumableIds, PurchaseListener* listener) override;
  bool IsInitialized() const override { return initialized; }
  const Product* Find(std::string_view id) const override;
  void InitiatePurchase(std::string_view id) override;
  // Answers the pending Initialize: every configured id becomes an available product
  // priced `price`.
  void CompleteInitialize(std::string price = "$1.00");
  void FailInitialize(std::string reason);
  // Answers the oldest purchase in flight; returns what the listener said.
  PurchaseProcessing CompletePurchase(std::string receipt);
  void FailPurchase(std::string reason);
  std::vector<std::string> configuredIds;
  // Not owned. While it is null, the Complete and Fail methods call nobody, and purchases stay in
  // flight.
  PurchaseListener* listener = nullptr;
  bool initialized = false;
  std::vector<Product> products;
  // Answered from the front, first in, first out. The same id may stand here more than once, and
  // ids are not checked against `products`.
  std::vector<std::string> purchasesInFlight;

 private:
  Product TakeInFlight();
};

// Load and Show only count. They do not touch `ready`, and an ad ends only when the test calls
// Complete or Skip, which reach the subscribers even if Show was not called.
class FakeRewardedAds final : public RewardedAds {
 public:
  bool IsInitialized() const override { return initialized; }
  void Initialize() override;
  void RevokeDataConsent() override { ++consentRevocations; }
  void Load() override { ++loads; }
  bool IsReady() const override { return ready; }
  void Show() override { ++shows; }
  Subscription Subscribe(Handler onCompleted, Handler onSkipped) override;
  void Unsubscribe(Subscription subscription) override;
  void Complete(std::string network = "fake", std::string location = "default");
  void Skip(std::string network = "fake", std::string location = "default");
  bool initialized = false;
  int initializeCalls = 0;
  int consentRevocations = 0;
  int loads = 0;
  bool ready = false;
  int shows = 0;
  struct Subscriber {
    Subscription id;
    Handler onCompleted;
    Handler onSkipped;
  };
  std::vector<Subscriber> subscribers;

 private:
  // Counts up from 1 and ids are not reused, so an old subscription cannot remove a later
  // subscriber, and 0 is not handed out first.
  Subscription next_ = 1;
};

class FakePushNotifications final : public PushNotifications {
 public:
  void Start(PushStartOptions options) override;
  void PromptForPermission(std::function<void(bool)> done) override;
  void OnPermissionChanged(std::function<void(PushPermission, PushPermission)> fn) override;
  void OnSubscriptionChanged(std::function<void(std::string)> fn) override;
  std::string SubscriptionId() const override { return subscriptionId; }
  void PostNotification(std::string notificationJson, std::function<void(std::string)> onSuccess,
                        std::function<void(std::string)> onFailure) override;
  // Plays the platform's side: the user answers the prompt, which also changes the permission.
  void AnswerPrompt(bool accepted);
  void ChangeSubscription(std::string id);
  void OpenNotification(std::string body);
  // Empty until Start, which lets a test tell "not started" from "started with default options".
  std::optional<PushStartOptions> started;
  std::function<void(bool)> pendingPrompt;
  std::function<void(PushPermission, PushPermission)> permissionObserver;
  std::function<void(std::string)> subscriptionObserver;
  PushPermission permission = PushPermission::NotDetermined;
  // Assigning this directly changes what SubscriptionId returns without telling the observer;
  // ChangeSubscription does both.
  std::string subscriptionId;
  std::vector<std::string> posted;
};

// Request only notes the question and grants nothing. Has looks in `granted`, which the test fills
// to play the user's consent.
class FakePermissions final : public Permissions {
 public:
  bool Has(std::string_view permission) const override;
  void Request(std::string_view permission) override { requested.emplace_back(permission); }
  std::vector<std::string> granted;
  std::vector<std::string> requested;
};

class FakeDevice final : public Device {
 public:
  std::string UniqueId() const override { return uniqueId; }
  Reachability NetworkReachability() const override { return reachability; }
  std::filesystem::path PersistentDataPath() const override { return dataPath; }
  void SetTargetFrameRate(int fps) override { targetFrameRate = fps; }
  int TargetFrameRate() const override { return targetFrameRate; }
  void SetScreenNeverSleeps(bool neverSleeps) override { screenNeverSleeps = neverSleeps; }
  // Only raises the flag that QuitRequested reads; the test process goes on.
  void Quit() override { quit = true; }
  bool QuitRequested() const override { return quit; }
  std::string uniqueId = "fake-device-0001";
  Reachability reachability = Reachability::ViaLocalArea;
  std::filesystem::path dataPath;
  int targetFrameRate = 0;
  bool screenNeverSleeps = false;
  bool quit = false;
};

// Load keeps the addresses that pass IsWebAddress and returns false for others, leaving no trace
// of them. Loading does not show the view, and the argument of Show is ignored.
class FakeWebView final : public WebView {
 public:
  void SetFrame(WebFrame f) override { frame = f; }
  bool Load(std::string_view address) override;
  void Show(float) override { shown = true; }
  void Hide() override { shown = false; }
  bool IsShown() const override { return shown; }
  WebFrame frame;
  std::vector<std::string> loaded;
  bool shown = false;
};

// The typed pointers have no initial value; MakeFakeServices sets them all. They stay valid only
// while `services` holds the doubles, so replacing a service in the bundle leaves its pointer
// dangling. The same goes for an entry of webViews once the owner destroys that view.
struct FakeServiceSet {
  Services services;
  FakeToast* toast;
  FakeAlert* alert;
  FakeShareSheet* share;
  FakeBrowser* browser;
  FakeAudioPlayer* audio;
  FakeVibration* vibration;
  FakeAnalytics* analytics;
  FakeSocialLogin* socialLogin;
  FakePurchases* purchases;
  FakeRewardedAds* ads;
  FakePushNotifications* push;
  FakePermissions* permissions;
  FakeDevice* device;
  std::vector<FakeWebView*> webViews;  // every web view made, owned by whoever asked
};

// The set is returned by pointer because the web-view factory refers back to it.
std::unique_ptr<FakeServiceSet> MakeFakeServices(std::filesystem::path dataFolder = {});

}  // namespace kp
