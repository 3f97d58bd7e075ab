#pragma once
// Downloaded pictures (PNG or JPEG bytes) as textures, decoded once through SDL2_image and
// kept while an image shows them. A picture whose bytes do not decode is reported once and
// draws as nothing (its image keeps its colour): a bad download never stops the frame.
//
// Owned by the ViewRenderer; lives inside its SDL_Renderer's life.

#include <cstdint>
#include <map>
#include <memory>

#include "platform/scene/Picture.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace kp {

class PictureTextures {
 public:
  struct Entry {
    std::weak_ptr<const Picture> picture;
    SDL_Texture* texture = nullptr;  // null: the bytes did not decode
    int width = 0;
    int height = 0;
    std::uint64_t lastUsed = 0;
  };

  explicit PictureTextures(SDL_Renderer* renderer);
  ~PictureTextures();
  PictureTextures(const PictureTextures&) = delete;
  PictureTextures& operator=(const PictureTextures&) = delete;

  // Null when the picture does not decode.
  const Entry* Get(const std::shared_ptr<const Picture>& picture);
  void EndFrame(std::uint64_t keepFrames = 600);
  std::size_t Cached() const { return entries_.size(); }

 private:
  SDL_Renderer* renderer_;
  std::map<const Picture*, Entry> entries_;
  std::uint64_t frame_ = 0;
};

}  // namespace kp
