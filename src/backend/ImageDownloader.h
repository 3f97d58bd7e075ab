#pragma once
// A picture view that shows the cached picture of its key and, when so set, downloads it from
// the server's picture folder when it is missing (then keeps it in the cache). It decides once,
// when it starts; a download it starts runs to its end. A component on the picture's element.

#include <string>

#include "backend/PictureCache.h"
#include "platform/http/Http.h"
#include "platform/scene/Component.h"

namespace kp {

class GameContext;
class Image;
class Label;

class ImageDownloader : public Component {
 public:
  ImageDownloader(GameContext& context, std::string key);
  ~ImageDownloader() override;

  Image* img = nullptr;
  std::string image_key;
  bool loadImageRealTime = false;
  bool isDownloading = false;
  Label* textProgress = nullptr;

  void Awake() override;
  // The start, once the settings are set.
  void Begin();
  void DisplayImageFromDevice(const std::string& key);

 private:
  bool ShowCached(const std::string& key);
  void Download();

  GameContext& context_;
  PictureCache cache_;
  HttpRequestId webRequest_ = 0;
  double progress_ = 0;
};

}  // namespace kp
