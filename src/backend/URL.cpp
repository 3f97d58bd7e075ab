/*
 * Builds request addresses, sends requests through the context's Http and passes the decrypted
 * answers to the callers. Get and PostForm wrap the caller's handler with Answer and record the
 * request's id through Track. When the result arrives, Answer forgets the id and goes to
 * HandleBody or HandleFailure, which catch what the caller's handlers throw as standard
 * exceptions. Encrypting and decrypting both need the GameManager's security object, so it must be
 * set up before a request with a record is made. The name trims stand apart from this and only
 * work on text.
 */
#include "backend/URL.h"

#include <exception>

#include <spdlog/spdlog.h>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "platform/json/JsonWriter.h"

namespace kp {
namespace {

constexpr std::string_view kBlanks = " \t\n\r\f\v";
constexpr std::string_view kTransportFailureToast = "Oh Snap! Something went wrong :(";

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The first `count` characters of UTF-8 text, never cutting one in half.
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; end < text.size() && taken < count; ++taken) {
    // Steps over a character's first byte; the loop below then skips its continuation bytes, whose
    // top bits are 10. For "éa" the first character moves end from 0 to 2.
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

std::string FirstWord(std::string_view name) {
  // Without a space or tab the search gives npos, and substr then keeps the whole name.
  return std::string(name.substr(0, name.find_first_of(" \t")));
}

}  // namespace

URL::URL(GameContext& context, std::string baseUrl, std::string port)
    : BASEURL(std::move(baseUrl)), PORT(std::move(port)), context_(context) {
  ASSET_BUNDLE_URL = BASEURL + "/" + "velden-images/";
  DebugPrint("URL PATH : " + ASSET_BUNDLE_URL);
}

URL::~URL() {
  for (HttpRequestId id : inFlight_) context_.http.Cancel(id);
}

std::string URL::BASE_URL() const { return BASEURL + ":" + PORT + "/"; }

std::string URL::CALLAPI(std::string_view api, std::string_view json) const {
  std::string address = BASE_URL() + std::string(api);
  if (json.empty()) return address;
  // Thrown before any request exists, so the exception reaches the caller directly and nothing is
  // left in flight.
  if (!context_.gameManager || !context_.gameManager->security)
    throw std::logic_error("the payload cipher is not set up");
  return address + "?id=" + context_.gameManager->security->Encrypt(json);
}

std::string URL::CALLAPI(std::string_view api) const { return BASE_URL() + std::string(api); }

std::string URL::AssetBundleURL() const { return ASSET_BUNDLE_URL + DEVICE_TYPE; }

std::string URL::BundleFolderURL() const { return BASE_URL() + "velden-images/" + DEVICE_TYPE; }

void URL::DebugPrint(std::string_view message) const {
  if (!context_.gameManager || !context_.gameManager->isDebuging) return;
  if (debugSink)
    debugSink(message);
  else
    spdlog::info("{}", message);
}

std::string URL::GuestName(std::string_view name) {
  const std::string_view trimmed = Trim(name);
  if (trimmed.empty()) return {};
  // The second trim drops a blank that the cut left at the end: "Jo Lee" is cut to "Jo " and
  // becomes "KSM_Jo".
  return std::string(Trim("KSM_" + std::string(FirstCharacters(trimmed, 3))));
}

std::string URL::TrimName(std::string_view name) const {
  if (context_.gameManager && context_.gameManager->isFacebookLogin) return std::string(name);
  return GuestName(name);
}

std::string URL::TrimNameForOthers(std::string_view name, bool isLoginWithFacebook,
                                   std::string_view tempname) {
  if (!isLoginWithFacebook) return GuestName(name);
  // "-1" marks a missing tempname; any other text, even an empty one, is used as it stands.
  if (tempname != "-1") return std::string(tempname);
  return FirstWord(name);
}

std::string URL::TrimNameForSideshow(std::string_view name, std::string_view isLoginWithFacebook,
                                     std::string_view tempname) {
  return TrimNameForOthers(name, isLoginWithFacebook == "1", tempname);
}

std::string URL::RequestJson(
    std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  // The span only points into the list, which lives until the calling expression ends, long enough
  // for the text to be built.
  return RequestJson(std::span(fields.begin(), fields.size()));
}

std::string URL::RequestJson(
    std::span<const std::pair<std::string_view, std::string_view>> fields) {
  std::string json;
  JsonWriter writer(json);
  writer.BeginObject();
  for (const auto& [name, value] : fields) {
    writer.Key(name);
    writer.String(value);
  }
  writer.EndObject();
  return json;
}

HttpRequestId URL::Get(std::string_view api, std::string_view json, AnswerHandler onAnswer,
                       RequestOptions options) {
  const std::string address = CALLAPI(api, json);
  // The callback must know its request's id, but Http returns that only after taking the callback.
  // Both share this slot, which Track fills once the id is known.
  auto slot = std::make_shared<HttpRequestId>(0);
  return Track(context_.http.Get(address, Answer(std::string(api), std::move(onAnswer),
                                                 std::move(options), slot)),
               slot);
}

HttpRequestId URL::PostForm(std::string_view api, const HttpFields& fields,
                            AnswerHandler onAnswer, RequestOptions options) {
  auto slot = std::make_shared<HttpRequestId>(0);
  return Track(context_.http.PostForm(CALLAPI(api), fields,
                                      Answer(std::string(api), std::move(onAnswer),
                                             std::move(options), slot)),
               slot);
}

HttpRequestId URL::Track(HttpRequestId id, const std::shared_ptr<HttpRequestId>& slot) {
  *slot = id;
  inFlight_.insert(id);
  return id;
}

HttpCallback URL::Answer(std::string api, AnswerHandler onAnswer, RequestOptions options,
                         std::shared_ptr<HttpRequestId> id) {
  return [this, api = std::move(api), onAnswer = std::move(onAnswer),
          options = std::move(options), id = std::move(id)](const HttpResult& result) {
    // Erased before any handler runs, so the set holds only unanswered requests and the destructor
    // cancels no finished one.
    inFlight_.erase(*id);
    if (result.ok)
      HandleBody(api, result.body, onAnswer, options);
    else
      HandleFailure(api, result, options);
  };
}

void URL::HandleBody(const std::string& api, const std::string& body,
                     const AnswerHandler& onAnswer, const RequestOptions& options) {
  std::string json;
  try {
    if (!context_.gameManager || !context_.gameManager->security)
      throw std::logic_error("the payload cipher is not set up");
    json = context_.gameManager->security->Decrypt(body);
  } catch (const std::exception& e) {
    // Decryption has its own try block because a failure here ends the answer: neither onAnswer
    // nor options.failed is called.
    spdlog::warn("{}: the answer does not decrypt: {}", api, e.what());
    return;
  }
  // Logged before the handler runs, so the text is in the debug log even when the handler throws.
  if (options.logAnswer) DebugPrint(options.logTag + json);
  try {
    if (onAnswer) onAnswer(json);
  } catch (const std::exception& e) {
    spdlog::warn("{}: handling the answer failed: {}", api, e.what());
  }
}

void URL::HandleFailure(const std::string& api, const HttpResult& result,
                        const RequestOptions& options) {
  DebugPrint(api + " : " + result.reason);
  GameManager* gm = context_.gameManager;
  // Without a GameManager there is no toast or overlay to change, but options.failed below still
  // runs, as it does with Ignore.
  if (gm && options.onFailure != OnFailure::Ignore) {
    gm->ShowToast(kTransportFailureToast, true);
    if (options.onFailure == OnFailure::ToastAndHideLoading && gm->loadingCanvas)
      gm->loadingCanvas->LoadingState(false, false);
  }
  if (options.failed) {
    // Caught here so that a throwing retry handler does not break out through the Http callback.
    try {
      options.failed(result);
    } catch (const std::exception& e) {
      spdlog::warn("{}: handling the failure failed: {}", api, e.what());
    }
  }
}

}  // namespace kp
