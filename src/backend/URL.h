#pragma once
// The REST gateway of the game: the server's addresses, the names of the scenes and of every
// endpoint, the address of each request (its record encrypted into "?id="), the shared road of
// every request and answer, the debug log and the name trims.
//
// One per GameContext: the first made becomes `context.url` and lives as long as the context
// (the whole app run); GameContext::MakeURL hands back that one to any later caller, which is
// the "later copy removes itself" of a process-wide object. Every callback runs on the main
// thread inside the Http's Pump().

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "platform/http/Http.h"

namespace kp {

class GameContext;

// What a transport failure does besides the debug line: the long toast "Oh Snap! Something
// went wrong :(" with or without hiding the loading overlay, or nothing at all.
enum class RestFailure { ToastAndHideLoading, Toast, Ignore };

struct RestRequestOptions {
  std::string logTag;     // put in front of the decrypted answer in the debug log
  bool logAnswer = true;  // false: the answer is not logged at all
  RestFailure onFailure = RestFailure::ToastAndHideLoading;
  std::function<void(const HttpResult&)> failed;  // after the above, for flows that retry
};

class URL {
 public:
  // `baseUrl` and `port` come from the deployment settings; ASSET_BUNDLE_URL is computed here.
  URL(GameContext& context, std::string baseUrl, std::string port);
  // Requests still in flight are cancelled: their answers would find no gateway.
  ~URL();
  URL(const URL&) = delete;
  URL& operator=(const URL&) = delete;

  std::string BASEURL;
  std::string PORT = "8443";
  std::string ASSET_BUNDLE_URL;
  std::string DEVICE_TYPE = "Android/";

  std::string LOADING_SCENE = "LoadingScene";
  std::string LOGIN_SCENE = "LoginScene";
  std::string MAIN_MENU_SCENE = "MainMenuScene";
  std::string TABLE_SCENE = "TableScene";
  std::string SLOTS_SCENE = "SlotsScene";
  std::string LANGUAGE_SCENE = "SelectLanguage";

  std::string VERSION_CHECK = "getVersion";
  std::string MAINTENANCE_CHECK = "getMmode";
  std::string DOWNLOAD_IMAGES = "getGameImages";
  std::string USER_LOGIN_API = "onUserLogin";
  std::string MULTI_LOGIN = "checkUserMultiLogin";
  std::string TABLE_LIST = "tableList";
  std::string FIND_TABLE = "findTable";
  std::string PRIVATE_TABLE_JOIN = "private_table_code";
  std::string DAILY_REWARD_API = "dailyReward";
  std::string VIDEO_REWARD = "videoSeenReward";
  std::string TAP_BONUS_API = "tapBonus";
  std::string PACKAGE_LISTING = "packageListing";
  std::string DEALS_LISTING_API = "dealsListing";
  std::string PURCHASE_CHIPS = "purchase_chips";
  std::string DEAL_CHIPS = "purchase_deal_chips";
  std::string PROMOTIONAL_IMAGE = "getPromotionalImage";
  std::string NAME_SELECTOR = "nameSelector";
  std::string UPDATE_VIP_DETAILS = "updatevipdetails";
  std::string SLOTS = "getSlots";
  std::string LIVE_VIDEO_URL = "getYoutubeUrl";

  // BASEURL + ":" + PORT + "/".
  std::string BASE_URL() const;
  // BASE_URL() + api, and when `json` is not empty "?id=" + its encryption, the Base64 left raw
  // ("+", "/", "=" unescaped) as the server reads it.
  std::string CALLAPI(std::string_view api, std::string_view json) const;
  std::string CALLAPI(std::string_view api) const;
  // ASSET_BUNDLE_URL + DEVICE_TYPE.
  std::string AssetBundleURL() const;
  // The same folder where the game server serves it, on its own port (ASSET_BUNDLE_URL names
  // none), as the picture views reach the picture folder: what bundles are downloaded from.
  std::string BundleFolderURL() const;

  // Writes one line to the debug log while GameManager.isDebuging is set.
  void DebugPrint(std::string_view message) const;
  // Where debug lines go; the log by default. Tests read the lines here.
  std::function<void(std::string_view line)> debugSink;

  // The local player's name in the settings panel (GameManager.isFacebookLogin decides).
  std::string TrimName(std::string_view name) const;
  static std::string TrimNameForOthers(std::string_view name, bool isLoginWithFacebook,
                                       std::string_view tempname);
  // As TrimNameForOthers; only the flag "1" means a social login.
  static std::string TrimNameForSideshow(std::string_view name, std::string_view isLoginWithFacebook,
                                         std::string_view tempname);
  // A guest's name: trimmed, then "KSM_" and its first three characters; empty stays empty.
  static std::string GuestName(std::string_view name);

  // A request record: a JSON object of text values in the given order.
  static std::string RequestJson(
      std::initializer_list<std::pair<std::string_view, std::string_view>> fields);
  static std::string RequestJson(std::span<const std::pair<std::string_view, std::string_view>> fields);

  using OnFailure = RestFailure;
  using RequestOptions = RestRequestOptions;

  // Runs with the decrypted answer text. An exception thrown here ends that answer's handling
  // only: it is logged and goes no further. An answer that does not decrypt never gets here.
  using AnswerHandler = std::function<void(const std::string& json)>;

  // GET of CALLAPI(api, json); the answer body is decrypted, logged and handed on.
  HttpRequestId Get(std::string_view api, std::string_view json, AnswerHandler onAnswer,
                    RequestOptions options = {});
  // POST of a form to CALLAPI(api) (the purchases), answered the same way.
  HttpRequestId PostForm(std::string_view api, const HttpFields& fields, AnswerHandler onAnswer,
                         RequestOptions options = {});

  // Get with the answer mapped onto a record through Record::CreateFromJSON.
  template <class Record>
  HttpRequestId GetRecord(std::string_view api, std::string_view json,
                          std::function<void(const Record&)> onRecord, RequestOptions options = {}) {
    return Get(api, json, [onRecord = std::move(onRecord)](const std::string& text) {
      onRecord(Record::CreateFromJSON(text));
    }, std::move(options));
  }

 private:
  HttpCallback Answer(std::string api, AnswerHandler onAnswer, RequestOptions options,
                      std::shared_ptr<HttpRequestId> id);
  HttpRequestId Track(HttpRequestId id, const std::shared_ptr<HttpRequestId>& slot);
  void HandleBody(const std::string& api, const std::string& body, const AnswerHandler& onAnswer,
                  const RequestOptions& options);
  void HandleFailure(const std::string& api, const HttpResult& result,
                     const RequestOptions& options);

  GameContext& context_;
  std::unordered_set<HttpRequestId> inFlight_;
};

}  // namespace kp
