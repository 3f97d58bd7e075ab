// Any bytes as a downloaded asset bundle: either refused with a BundleError or opened, and an
// opened bundle holds only plain names and pictures whose headers passed the pixel limit, with
// its main object among them.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/bundle/AssetBundle.h"

using namespace kp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<const AssetBundle> bundle;
  try {
    bundle = AssetBundle::Open(bytes);
  } catch (const BundleError&) {
    return 0;
  }
  fuzz::Check(bundle->Main() != nullptr, "the main object is missing");
  for (const std::string& name : bundle->Names()) {
    fuzz::Check(AssetBundle::IsSafeName(name), "a picture name is not plain");
    const auto picture = bundle->Find(name);
    const std::string_view picked(reinterpret_cast<const char*>(picture->bytes.data()), picture->bytes.size());
    fuzz::Check(PictureRefusal(picked).empty(), "a refused picture was kept");
  }
  return 0;
}
