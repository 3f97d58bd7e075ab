/*
 * Implements the test doubles: a call from the game side is copied into a public list or field
 * and, where the service answers later, its callback is parked there. A test then plays the
 * platform by calling methods such as Press, CompletePurchase or AnswerPrompt, or by running a
 * parked callback itself, and control returns to the game from that call. State is updated before
 * listeners and observers run, so they read the new values when they ask the double.
 * MakeFakeServices puts one double of each kind into a bundle and keeps typed pointers to them for
 * the test.
 */
#include "platform/services/FakeServices.h"

#include <algorithm>

namespace kp {

void FakeToast::Show(std::string_view message, int durationCode) {
  shown.push_back({std::string(message), durationCode});
}

void FakeAlert::Show(std::string title, std::string message, AlertButton ok) {
  dialogs.push_back({std::move(title), std::move(message), {std::move(ok)}});
}

void FakeAlert::Show(std::string title, std::string message, AlertButton yes, AlertButton no) {
  dialogs.push_back({std::move(title), std::move(message), {std::move(yes), std::move(no)}});
}

// Returns true for an existing button even when it has no callback. The dialog stays in the list,
// so indexes remain stable and a button can be pressed again. The callback is copied out because a
// new dialog may reallocate the vector and destroy the function while it runs.
bool FakeAlert::Press(std::size_t dialog, std::size_t button) {
  if (dialog >= dialogs.size() || button >= dialogs[dialog].buttons.size()) return false;
  auto onPress = dialogs[dialog].buttons[button].onPress;  // the callback may show a new dialog
  if (onPress) onPress();
  return true;
}

void FakeShareSheet::Share(std::string subject, std::string text, Callback onResult) {
  shared.push_back({"", std::move(subject), std::move(text), std::move(onResult)});
}

bool FakeShareSheet::HasTarget(std::string_view appPackage) const {
  return std::find(installedApps.begin(), installedApps.end(), appPackage) != installedApps.end();
}

// Recorded whether or not installedApps holds the package; only HasTarget consults that list. The
// empty subject and the filled package tell this entry from one made by Share.
void FakeShareSheet::ShareTo(std::string_view appPackage, std::string text, Callback onResult) {
  shared.push_back({std::string(appPackage), "", std::move(text), std::move(onResult)});
}

bool FakeBrowser::Open(std::string_view address) {
  (IsOpenableAddress(address) ? opened : refused).emplace_back(address);
  return IsOpenableAddress(address);
}

void FakeAudioPlayer::CreateChannel(const SoundChannel& channel) { channels.push_back(channel); }

// A second Play of the same name is added to `played` but not to `playing`, which holds a name at
// most once. After Play("a"), Play("a"), one Stop("a") makes IsPlaying("a") false.
void FakeAudioPlayer::Play(std::string_view name) {
  played.emplace_back(name);
  if (!IsPlaying(name)) playing.emplace_back(name);
}

void FakeAudioPlayer::Stop(std::string_view name) {
  stopped.emplace_back(name);
  std::erase(playing, std::string(name));
}

bool FakeAudioPlayer::IsPlaying(std::string_view name) const {
  return std::find(playing.begin(), playing.end(), name) != playing.end();
}

void FakeAnalytics::CheckDependencies(std::function<void(bool, std::string)> done) {
  pendingCheck = std::move(done);
}

void FakeAnalytics::SetUserProperty(std::string_view name, std::string_view value) {
  userProperties.emplace_back(name, value);
}

void FakeAnalytics::LogEvent(std::string_view name) { events.push_back({std::string(name), {}, {}}); }

void FakeAnalytics::LogEvent(std::string_view name, std::string_view parameter,
                             std::string_view value) {
  events.push_back({std::string(name), std::string(parameter), std::string(value)});
}

// Leaves `initialized` alone: the test sets that field and runs pendingInit when it wants the
// login to be ready. A second Init replaces both callbacks of the first.
void FakeSocialLogin::Init(std::function<void()> onInitComplete,
                           std::function<void(bool)> gameShown) {
  ++initCalls;
  pendingInit = std::move(onInitComplete);
  onGameShown = std::move(gameShown);
}

void FakeSocialLogin::LogIn(std::vector<std::string> readPermissions,
                            std::function<void(SocialLoginResult)> done) {
  requestedPermissions = std::move(readPermissions);
  pendingLogIn = std::move(done);
}

void FakeSocialLogin::LogOut() {
  ++logOuts;
  token.reset();
}

void FakeSocialLogin::GraphGet(std::string path, std::function<void(GraphResult)> done) {
  graphRequests.emplace_back(std::move(path), std::move(done));
}

// The callback is dropped, so a caller that waits for the answer gets none from this double.
void FakeSocialLogin::AppRequest(std::string message, std::string filter,
                                 std::function<void(std::string)>) {
  appRequests.emplace_back(std::move(message), std::move(filter));
}

// Keeps the bare listener pointer, so the listener must live until the last Complete or Fail call.
// Nothing is reported until one of those is made.
void FakePurchases::Initialize(std::vector<std::string> consumableIds, PurchaseListener* l) {
  configuredIds = std::move(consumableIds);
  listener = l;
}

// The pointer leads into `products` and goes stale when that vector changes, for example in
// CompleteInitialize, which refills it. Null for an unknown id.
const Product* FakePurchases::Find(std::string_view id) const {
  auto it = std::find_if(products.begin(), products.end(),
                         [&](const Product& p) { return p.id == id; });
  return it == products.end() ? nullptr : &*it;
}

void FakePurchases::InitiatePurchase(std::string_view id) { purchasesInFlight.emplace_back(id); }

// Products and the flag are set before the listener runs, because it may call Find or
// IsInitialized at once. Clearing first keeps a repeated call from doubling the products: the ids
// {a, b} give two products however often it runs.
void FakePurchases::CompleteInitialize(std::string price) {
  products.clear();
  for (const auto& id : configuredIds) products.push_back({id, id, true, price, {}});
  initialized = true;
  if (listener) listener->OnInitialized();
}

void FakePurchases::FailInitialize(std::string reason) {
  if (listener) listener->OnInitializeFailed(std::move(reason));
}

// The queue must not be empty; both callers check. An id missing from `products` still yields a
// bare product with an empty price. The entry is erased before the listener hears of it, so the
// listener may start another purchase from its callback.
Product FakePurchases::TakeInFlight() {
  Product product{purchasesInFlight.front(), purchasesInFlight.front(), true, "", {}};
  if (const Product* known = Find(product.id)) product = *known;
  purchasesInFlight.erase(purchasesInFlight.begin());
  return product;
}

// With nothing in flight or no listener it returns Pending and leaves the queue as it was, which
// looks the same as a listener that answered Pending. Otherwise the purchase leaves the queue
// whatever the listener returns: {a, b} becomes {b}. The receipt goes on a copy, not on the entry
// in `products`.
PurchaseProcessing FakePurchases::CompletePurchase(std::string receipt) {
  if (purchasesInFlight.empty() || !listener) return PurchaseProcessing::Pending;
  Product product = TakeInFlight();
  product.receipt = std::move(receipt);
  return listener->ProcessPurchase(product);
}

void FakePurchases::FailPurchase(std::string reason) {
  if (purchasesInFlight.empty() || !listener) return;
  listener->OnPurchaseFailed(TakeInFlight(), std::move(reason));
}

void FakeRewardedAds::Initialize() {
  ++initializeCalls;
  initialized = true;
}

RewardedAds::Subscription FakeRewardedAds::Subscribe(Handler onCompleted, Handler onSkipped) {
  subscribers.push_back({next_, std::move(onCompleted), std::move(onSkipped)});
  return next_++;
}

void FakeRewardedAds::Unsubscribe(Subscription subscription) {
  std::erase_if(subscribers, [&](const Subscriber& s) { return s.id == subscription; });
}

// Walks a copy because a handler may subscribe or unsubscribe, which would invalidate the loop
// over the live vector. So a handler removed during the round still runs in it, and one added
// waits for the next.
void FakeRewardedAds::Complete(std::string network, std::string location) {
  auto copy = subscribers;
  for (auto& s : copy)
    if (s.onCompleted) s.onCompleted(network, location);
}

void FakeRewardedAds::Skip(std::string network, std::string location) {
  auto copy = subscribers;
  for (auto& s : copy)
    if (s.onSkipped) s.onSkipped(network, location);
}

void FakePushNotifications::Start(PushStartOptions options) { started = std::move(options); }

void FakePushNotifications::PromptForPermission(std::function<void(bool)> done) {
  pendingPrompt = std::move(done);
}

void FakePushNotifications::OnPermissionChanged(
    std::function<void(PushPermission, PushPermission)> fn) {
  permissionObserver = std::move(fn);
}

void FakePushNotifications::OnSubscriptionChanged(std::function<void(std::string)> fn) {
  subscriptionObserver = std::move(fn);
}

// Neither result callback is kept; only the JSON is recorded.
void FakePushNotifications::PostNotification(std::string notificationJson,
                                             std::function<void(std::string)>,
                                             std::function<void(std::string)>) {
  posted.push_back(std::move(notificationJson));
}

// The observer hears only a real change: NotDetermined to Allowed is reported, a second acceptance
// is not. The prompt's callback runs last and is emptied first, so it runs once and may itself
// prompt again. Without a pending prompt the permission still changes.
void FakePushNotifications::AnswerPrompt(bool accepted) {
  const PushPermission before = permission;
  permission = accepted ? PushPermission::Allowed : PushPermission::Denied;
  if (permissionObserver && before != permission) permissionObserver(before, permission);
  if (auto done = std::exchange(pendingPrompt, nullptr)) done(accepted);
}

// Notifies even when the id is the same as before.
void FakePushNotifications::ChangeSubscription(std::string id) {
  subscriptionId = std::move(id);
  if (subscriptionObserver) subscriptionObserver(subscriptionId);
}

// Does nothing before Start, or when the start options carry no onOpened handler.
void FakePushNotifications::OpenNotification(std::string body) {
  if (started && started->onOpened) started->onOpened(std::move(body));
}

bool FakePermissions::Has(std::string_view permission) const {
  return std::find(granted.begin(), granted.end(), permission) != granted.end();
}

bool FakeWebView::Load(std::string_view address) {
  if (!IsWebAddress(address)) return false;
  loaded.emplace_back(address);
  return true;
}

std::unique_ptr<FakeServiceSet> MakeFakeServices(std::filesystem::path dataFolder) {
  auto set = std::make_unique<FakeServiceSet>();
  auto& s = set->services;
  // The typed pointer must be taken before the move, since `owned` is null afterwards. The slot
  // then owns the double and `typed` only refers to it.
  auto install = [](auto& slot, auto*& typed, auto owned) {
    typed = owned.get();
    slot = std::move(owned);
  };
  install(s.toast, set->toast, std::make_unique<FakeToast>());
  install(s.alert, set->alert, std::make_unique<FakeAlert>());
  install(s.share, set->share, std::make_unique<FakeShareSheet>());
  install(s.browser, set->browser, std::make_unique<FakeBrowser>());
  install(s.audio, set->audio, std::make_unique<FakeAudioPlayer>());
  install(s.vibration, set->vibration, std::make_unique<FakeVibration>());
  install(s.analytics, set->analytics, std::make_unique<FakeAnalytics>());
  install(s.socialLogin, set->socialLogin, std::make_unique<FakeSocialLogin>());
  install(s.purchases, set->purchases, std::make_unique<FakePurchases>());
  install(s.ads, set->ads, std::make_unique<FakeRewardedAds>());
  install(s.push, set->push, std::make_unique<FakePushNotifications>());
  install(s.permissions, set->permissions, std::make_unique<FakePermissions>());
  install(s.device, set->device, std::make_unique<FakeDevice>());
  set->device->dataPath = std::move(dataFolder);
  // The factory holds this address, not the local unique_ptr, which is moved out on return while
  // the set stays where it is. The set must therefore outlive every call of createWebView.
  FakeServiceSet* raw = set.get();
  s.createWebView = [raw] {
    auto view = std::make_unique<FakeWebView>();
    raw->webViews.push_back(view.get());
    return view;
  };
  return set;
}

}  // namespace kp
