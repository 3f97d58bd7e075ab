#pragma once
// The table's asset-bundle download panels: one over each emoji of the emoji window (its bundle
// is the emoji's name, "emoji_3"), covering the painted stand-in until that emoji is downloaded,
// and one in the gift window for the gift items ("gifts"). Once a bundle is there its pictures
// replace the stand-ins: the emoji button's face, and the gift window's choices with the flying
// gift and where it lands. Everything made here is part of the table scene's tree.

#include <vector>

namespace kp {

class BundleCache;
class DownloadAssetBundle;
class GameContext;
struct TableSceneView;

class BundlePanels {
 public:
  static constexpr const char* kGiftBundle = "gifts";

  // Adds the panels to the tree that TableSceneBuilder built; each starts at once (a marked
  // bundle hides its panel and opens; with `emojisAtStart` the emojis not yet there download by
  // themselves, so that everyone's emojis show). Once every emoji has come or failed, one line
  // of the log says how many were downloaded. No cache: the panels download nothing.
  static std::vector<DownloadAssetBundle*> Add(const TableSceneView& view, GameContext& context,
                                               BundleCache* bundles, bool emojisAtStart);
};

}  // namespace kp
