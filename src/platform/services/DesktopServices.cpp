#include "platform/services/DesktopServices.h"

#include "platform/services/DesktopPushNotifications.h"
#include "platform/services/JsonLinesAnalytics.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

// POSIX leaves this declaration to the program. It must stay outside the namespace, where it would
// name a different variable, kp::environ.
extern char** environ;

namespace kp {
namespace {

class LogToast final : public Toast {
 public:
  void Show(std::string_view message, int durationCode) override {
    spdlog::info("toast ({}): {}", durationCode, message);
  }
};

// Without a window nobody can press a button, so an alert only leaves its text in the log.
class LogAlert final : public NativeAlert {
 public:
  void Show(std::string title, std::string message, AlertButton ok) override {
    spdlog::info("alert: {} | {} [{}]", title, message, ok.text);
  }
  void Show(std::string title, std::string message, AlertButton yes, AlertButton no) override {
    spdlog::info("alert: {} | {} [{}] [{}]", title, message, yes.text, no.text);
  }
};

// Nothing can be shared here, so each request is answered NotShared at once, before the call
// returns.
class LogShareSheet final : public ShareSheet {
 public:
  void Share(std::string subject, std::string text, Callback onResult) override {
    spdlog::info("share: {} | {}", subject, text);
    if (onResult) onResult(ShareResult::NotShared, "");
  }
  bool HasTarget(std::string_view) const override { return false; }
  void ShareTo(std::string_view appPackage, std::string text, Callback onResult) override {
    spdlog::info("share to {}: {}", appPackage, text);
    if (onResult) onResult(ShareResult::NotShared, std::string(appPackage));
  }
};

// The address goes to xdg-open as one argument, never through a shell. xdg-open may wait for
// the browser it starts, so the frame loop never waits for it: finished ones are reaped later.
class SystemBrowser final : public Browser {
 public:
  explicit SystemBrowser(bool launch) : launch_(launch) {}
  ~SystemBrowser() override { ReapFinished(); }
  // True means the address was accepted, not that a browser appeared: it is also returned when
  // launching is switched off or xdg-open fails to start.
  bool Open(std::string_view address) override {
    if (!IsOpenableAddress(address)) {
      spdlog::warn("browser: refused an address that is not http, https or mailto");
      return false;
    }
    spdlog::info("browser: {}", LoggedAddress(address));
    ReapFinished();
    if (launch_) Launch(std::string(address));
    return true;
  }

 private:
  void Launch(std::string address) {
    std::string program = "xdg-open";
    // argv needs writable, null-terminated strings, hence the local copies. They need to live only
    // until the spawn call returns, as the child has its own.
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so anything but 0 means no child exists and
    // there is no pid to keep.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
      spdlog::warn("browser: xdg-open could not be started");
      return;
    }
    children_.push_back(pid);
  }
  void ReapFinished() {
    std::erase_if(children_, [](pid_t pid) {
      int status = 0;
      // With WNOHANG, 0 means the child still runs and stays listed. Its pid means it has ended
      // and is now reaped, and -1 that there is nothing to wait for; both drop it.
      return waitpid(pid, &status, WNOHANG) != 0;
    });
  }
  bool launch_;
  std::vector<pid_t> children_;
};

// Makes no sound but keeps IsPlaying plausible. A looping channel plays from Play until Stop,
// while a one-shot sound never counts as playing, as if it ended at once. A loop must be created
// before Play, or Play has no effect.
class SilentAudioPlayer final : public AudioPlayer {
 public:
  void CreateChannel(const SoundChannel& channel) override {
    if (channel.loop) looping_.insert(channel.name);
  }
  void Play(std::string_view name) override {
    if (looping_.count(std::string(name))) playing_.insert(std::string(name));
  }
  void Stop(std::string_view name) override { playing_.erase(std::string(name)); }
  bool IsPlaying(std::string_view name) const override {
    return playing_.count(std::string(name)) > 0;
  }

 private:
  std::set<std::string> looping_;
  std::set<std::string> playing_;
};

class NoVibration final : public Vibration {
 public:
  void Vibrate() override {}
};

class LogAnalytics final : public Analytics {
 public:
  void CheckDependencies(std::function<void(bool, std::string)> done) override {
    // Answers on the calling thread, before the call returns.
    if (done) done(true, "Available");
  }
  void SetCollectionEnabled(bool) override {}
  void SetUserProperty(std::string_view, std::string_view) override {}
  void SetUserId(std::string_view) override {}
  void SetSessionTimeout(int) override {}
  void LogEvent(std::string_view name) override { spdlog::debug("analytics: {}", name); }
  void LogEvent(std::string_view name, std::string_view parameter,
                std::string_view value) override {
    spdlog::debug("analytics: {} {}={}", name, parameter, value);
  }
};

// Init still reports completion, so a start sequence waiting for it goes on, while IsInitialized
// stays false. Login, graph and request calls get their failure at once.
class UnavailableSocialLogin final : public SocialLogin {
 public:
  bool IsInitialized() const override { return false; }
  void Init(std::function<void()> onInitComplete, std::function<void(bool)>) override {
    if (onInitComplete) onInitComplete();
  }
  void ActivateApp() override {}
  void LogIn(std::vector<std::string>, std::function<void(SocialLoginResult)> done) override {
    if (done) done(SocialLoginResult{false, "social login is not available on this platform"});
  }
  void LogOut() override {}
  bool IsLoggedIn() const override { return false; }
  std::optional<AccessToken> CurrentToken() const override { return std::nullopt; }
  void GraphGet(std::string, std::function<void(GraphResult)> done) override {
    if (done) done(GraphResult{"social login is not available on this platform", {}, {}});
  }
  void AppRequest(std::string, std::string, std::function<void(std::string)> done) override {
    if (done) done("unavailable");
  }
};

// Initialization fails through the listener straight away, Find knows no product, and
// InitiatePurchase reports nothing back.
class UnavailablePurchases final : public Purchases {
 public:
  void Initialize(std::vector<std::string>, PurchaseListener* listener) override {
    if (listener) listener->OnInitializeFailed("PurchasingUnavailable");
  }
  bool IsInitialized() const override { return false; }
  const Product* Find(std::string_view) const override { return nullptr; }
  void InitiatePurchase(std::string_view) override {}
};

// Initialize succeeds but IsReady stays false, so a caller that checks it never expects an ad.
// Handlers are dropped; the ids handed out are still distinct, starting at 1.
class NoAds final : public RewardedAds {
 public:
  bool IsInitialized() const override { return initialized_; }
  void Initialize() override { initialized_ = true; }
  void RevokeDataConsent() override {}
  void Load() override {}
  bool IsReady() const override { return false; }
  void Show() override {}
  Subscription Subscribe(Handler, Handler) override { return ++last_; }
  void Unsubscribe(Subscription) override {}

 private:
  bool initialized_ = false;
  Subscription last_ = 0;
};

class GrantedPermissions final : public Permissions {
 public:
  bool Has(std::string_view) const override { return true; }
  void Request(std::string_view) override {}
};

class DesktopDevice final : public Device {
 public:
  explicit DesktopDevice(std::filesystem::path dataFolder)
      : dataFolder_(std::move(dataFolder)), uniqueId_(LoadOrMakeDeviceId(dataFolder_)) {}
  std::string UniqueId() const override { return uniqueId_; }
  Reachability NetworkReachability() const override { return Reachability::ViaLocalArea; }
  std::filesystem::path PersistentDataPath() const override { return dataFolder_; }
  void SetTargetFrameRate(int fps) override { frameRate_ = fps; }
  int TargetFrameRate() const override { return frameRate_; }
  void SetScreenNeverSleeps(bool) override {}
  // Only raises a flag; whoever runs the main loop has to ask QuitRequested.
  void Quit() override { quit_ = true; }
  bool QuitRequested() const override { return quit_; }

 private:
  std::filesystem::path dataFolder_;
  std::string uniqueId_;
  int frameRate_ = 60;
  bool quit_ = false;
};

// The live page opens in the system browser instead of over the table.
class BrowserWebView final : public WebView {
 public:
  // Keeps a reference, so the browser must outlive this view.
  explicit BrowserWebView(Browser& browser) : browser_(browser) {}
  void SetFrame(WebFrame) override {}
  bool Load(std::string_view address) override {
    // A refused address leaves the previously loaded one in place.
    if (!IsWebAddress(address)) return false;
    address_ = address;
    return true;
  }
  void Show(float) override {
    // Opens the page once per showing: repeated Show calls do nothing until Hide, and an address
    // loaded meanwhile opens only at the next Show after that.
    if (!shown_ && !address_.empty()) browser_.Open(address_);
    shown_ = true;
  }
  void Hide() override { shown_ = false; }
  bool IsShown() const override { return shown_; }

 private:
  Browser& browser_;
  std::string address_;
  bool shown_ = false;
};

// Accepts just what RandomHex32 makes, so an empty, cut or upper-case id in a file counts as no
// id.
bool IsRandomId(const std::string& text) {
  return text.size() == 32 &&
         text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string RandomHex32() {
  std::random_device entropy;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  // Four words of eight hex digits make 32 characters. Each word is written lowest digit first:
  // 0x1234abcd becomes "dcba4321".
  for (int word = 0; word < 4; ++word) {
    unsigned value = entropy();
    for (int nibble = 0; nibble < 8; ++nibble, value >>= 4) id += kDigits[value & 0xf];
  }
  return id;
}

}  // namespace

std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // An unset variable gives null, which std::string must not be built from; the empty result
  // stands for no bus.
  return address ? address : "";
}

std::string LoadOrMakeDeviceId(const std::filesystem::path& dataFolder) {
  return LoadOrMakeRandomId(dataFolder / "device-id");
}

// Returns the id stored in `file`, or makes and stores a new one when the file is missing or its
// first line is not a valid id. The folder must exist. Device and push subscription use separate
// files, so their ids are independent.
std::string LoadOrMakeRandomId(const std::filesystem::path& file) {
  std::string id;
  if (std::ifstream in(file); in && std::getline(in, id) && IsRandomId(id)) return id;
  id = RandomHex32();
  const auto temporary = std::filesystem::path(file.string() + ".tmp");
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << id << '\n';
    // Throws instead of returning an unsaved id, which would be different at the next start.
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::error_code error;
  // The rename puts the finished file in place in one step, so a failed write never leaves half an
  // id under the real name.
  std::filesystem::rename(temporary, file, error);
  if (error) throw std::runtime_error("cannot write " + file.string() + ": " + error.message());
  return id;
}

// Exceptions from storing the device id pass through to the caller, and then no services are
// returned.
Services MakeDesktopServices(const DesktopServiceOptions& options) {
  Services s;
  s.toast = std::make_unique<LogToast>();
  s.alert = std::make_unique<LogAlert>();
  s.share = std::make_unique<LogShareSheet>();
  s.browser = std::make_unique<SystemBrowser>(options.openSystemBrowser);
  s.audio = std::make_unique<SilentAudioPlayer>();
  s.vibration = std::make_unique<NoVibration>();
  if (options.analytics)
    s.analytics = std::make_unique<JsonLinesAnalytics>(options.dataFolder / "analytics.jsonl");
  else
    s.analytics = std::make_unique<LogAnalytics>();
  s.socialLogin = std::make_unique<UnavailableSocialLogin>();
  s.purchases = std::make_unique<UnavailablePurchases>();
  s.ads = std::make_unique<NoAds>();
  DesktopPushOptions push;
  push.dataFolder = options.dataFolder;
  push.busAddress = options.sessionBus;
  push.engine = options.engine;
  s.push = std::make_unique<DesktopPushNotifications>(std::move(push));
  s.permissions = std::make_unique<GrantedPermissions>();
  s.device = std::make_unique<DesktopDevice>(options.dataFolder);
  // Points at the browser object itself, not at `s`, so it stays valid when the bundle is moved.
  // Web views made from it must not outlive the bundle's browser.
  Browser* browser = s.browser.get();
  s.createWebView = [browser] { return std::make_unique<BrowserWebView>(*browser); };
  return s;
}

}  // namespace kp
