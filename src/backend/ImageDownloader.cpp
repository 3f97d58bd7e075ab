/*
 * Shows the picture of one key from the device's cache, or fetches it first. Awake must run before
 * Begin, since it finds the Image and hides it; Begin then either shows the cached file or, with
 * loadImageRealTime set, starts a download whose bytes go into the cache and are shown from there.
 * The frame task set up in Awake writes the progress text.
 */
#include "backend/ImageDownloader.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "backend/GameContext.h"
#include "backend/URL.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"

namespace kp {

ImageDownloader::ImageDownloader(GameContext& context, std::string key)
    : image_key(std::move(key)),
      context_(context),
      cache_(context.services.device->PersistentDataPath(), context.settings) {}

ImageDownloader::~ImageDownloader() {
  // The request's callbacks write to this object, so an unfinished one is cancelled before it
  // goes.
  if (webRequest_) context_.http.Cancel(webRequest_);
}

void ImageDownloader::Awake() {
  img = Owner().GetComponent<Image>();
  if (img) img->color.a = 0.f;  // hidden until a picture is set
  RunEveryFrame([this] {
    if (!textProgress) return;
    // The percentage is cut, not rounded: a progress of 0.456 shows 45.
    textProgress->text =
        isDownloading ? "Downloading ( " + std::to_string(static_cast<int>(progress_ * 100)) + " % )" : "";
  });
}

void ImageDownloader::Begin() {
  if (image_key.empty()) {
    spdlog::error("Image Key can't be null");
    return;
  }
  DisplayImageFromDevice(image_key);
}

bool ImageDownloader::ShowCached(const std::string& key) {
  std::ifstream in(cache_.Path(key), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Refusal gives the reason why the bytes cannot be used; an empty reason lets them through.
  if (!PictureCache::Refusal(bytes).empty()) return false;
  auto picture = std::make_shared<Picture>();
  picture->name = key + ".png";
  picture->bytes.assign(bytes.begin(), bytes.end());
  if (img) {
    img->picture = std::move(picture);
    img->color.a = 1.f;
  }
  return true;
}

void ImageDownloader::DisplayImageFromDevice(const std::string& key) {
  if (cache_.Has(key)) {
    ShowCached(key);
    return;
  }
  if (loadImageRealTime && !isDownloading && PictureCache::IsSafeKey(image_key)) Download();
}

void ImageDownloader::Download() {
  const URL& url = *context_.url;
  const std::string address = url.BASE_URL() + "velden-images/" + image_key + ".png";
  url.DebugPrint("DownloadImageStartg : " + address);
  isDownloading = true;
  progress_ = 0;
  webRequest_ = context_.http.GetBytes(
      address, [this](double f) { progress_ = f; },
      [this, address](const HttpResult& r) {
        // Cleared first, so the destructor does not cancel a finished request.
        webRequest_ = 0;
        isDownloading = false;
        const URL& url = *context_.url;
        // The write and the request both report failure as text, and an empty text is taken as
        // success.
        const std::string error = r.ok ? cache_.Write(image_key, r.body, address) : r.reason;
        if (!error.empty()) return url.DebugPrint("Image Error DWN : " + error);
        ShowCached(image_key);
        url.DebugPrint("Image downloading : " + image_key + " : " + cache_.Path(image_key).string());
      });
}

}  // namespace kp
