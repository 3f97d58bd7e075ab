#pragma once
// The download panel of one asset bundle at the table: its button downloads the bundle named
// `url` from the server's bundle folder into the download cache, the slider follows the
// download, and once the bundle is there its name is marked in the settings store and the panel
// hides for good. The gift buttons it governs wait while the download runs. A failed download
// (no route, an error status, a bundle refused as unsafe or broken) marks nothing: a toast says
// so, the buttons come back and the panel stays for another try.
//
// A component of the panel's element (made by the table scene), so it dies with the scene and a
// running download is cancelled with it. The bundle cache and the context outlive the scene.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/http/Http.h"
#include "platform/scene/Component.h"

namespace kp {

class AssetBundle;
class BundleCache;
class Button;
class GameContext;
class Slider;
class TableElements;
class ViewElement;

class DownloadAssetBundle : public Component {
 public:
  static constexpr std::uint32_t kVersion = 1;

  DownloadAssetBundle(GameContext& context, BundleCache* bundles, std::string url);
  ~DownloadAssetBundle() override;

  std::string url;  // the bundle's name below URL.BundleFolderURL()
  bool isDownloadStarted = false;
  ViewElement* downloadUI = nullptr;
  Slider* progressSlider = nullptr;
  Button* downloadButton = nullptr;
  ViewElement* downloadButtonImage = nullptr;
  TableElements* tableElements = nullptr;
  // The items whose buttons wait while the download runs; the table's local gift items unless
  // the scene names others.
  std::vector<ViewElement*> giftItems;
  // Scene setting: a bundle not yet marked downloads by itself when the panel starts, without
  // the toasts, which answer only the player's own press.
  bool downloadOnStart = false;

  // The bundle once it is marked and open: at the start when it was marked before, or when its
  // download ends. The scene shows its pictures.
  Event<const AssetBundle&> onBundleReady;
  // A download ended without the bundle; the panel stays for another press.
  Event<> onDownloadFailed;

  void Awake() override;
  // The start, once the settings are set: a marked bundle hides the panel and is opened.
  void Begin();
  void DownloadAsset();
  void DisableButtons();
  void EnableButtons();
  // The bundle is kept on the device (marked or not).
  bool Kept() const;

 private:
  bool Marked() const;
  void StartDownload(bool announce);
  std::string Address() const;
  void OnDownloaded(const std::shared_ptr<const AssetBundle>& bundle, const std::string& error);
  void OpenMarked();
  void DebugPrint(std::string_view message) const;
  void Toast(std::string_view message) const;
  std::vector<ViewElement*>& Items();
  void SetButtons(bool interactable);

  GameContext& context_;
  BundleCache* bundles_;
  HttpRequestId request_ = 0;
  double progress_ = 0;
  bool announce_ = true;
};

}  // namespace kp
