/*
 * Decodes pictures into textures on first use and hands back the cached one afterwards. Entries
 * are keyed by the picture's address and hold it weakly, so the cache keeps no picture alive; Get
 * stamps an entry with the current frame, and EndFrame destroys those long unused or orphaned. A
 * returned Entry pointer is good until its entry is erased by either.
 */
#include "platform/render/PictureTextures.h"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

namespace kp {

PictureTextures::PictureTextures(SDL_Renderer* renderer) : renderer_(renderer) {
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

PictureTextures::~PictureTextures() {
  for (auto& [key, entry] : entries_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
}

const PictureTextures::Entry* PictureTextures::Get(const std::shared_ptr<const Picture>& picture) {
  if (!picture) return nullptr;
  auto it = entries_.find(picture.get());
  // The same address may now hold another picture: the old one has gone.
  if (it != entries_.end() && it->second.picture.lock() != picture) {
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    entries_.erase(it);
    it = entries_.end();
  }
  if (it == entries_.end()) {
    Entry entry;
    entry.picture = picture;
    if (!picture->bytes.empty()) {
      SDL_RWops* rw = SDL_RWFromConstMem(picture->bytes.data(), static_cast<int>(picture->bytes.size()));
      // The 1 makes IMG_Load_RW close the stream, even when decoding fails.
      SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
      if (surface) {
        entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        entry.width = surface->w;
        entry.height = surface->h;
        SDL_FreeSurface(surface);
      }
    }
    if (entry.texture) {
      SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
    } else {
      spdlog::warn("renderer: picture '{}' does not decode: {}", picture->name, IMG_GetError());
    }
    // A failed decode is cached as well, with a null texture, so it is not tried again on each
    // draw.
    it = entries_.emplace(picture.get(), std::move(entry)).first;
  }
  it->second.lastUsed = frame_;
  return it->second.texture ? &it->second : nullptr;
}

void PictureTextures::EndFrame(std::uint64_t keepFrames) {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Used last in frame 10 with keepFrames 600, an entry survives until frame_ reaches 611,
    // unless its picture goes first.
    if (frame_ - it->second.lastUsed > keepFrames || it->second.picture.expired()) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kp
