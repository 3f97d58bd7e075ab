/*
 * Keeps downloaded pictures as files, with the settings store remembering their source addresses.
 * Path turns a key into a file name or an empty path, and both Has and Write stop at the empty
 * one. Write checks the bytes before touching the disk and records the address last, so an address
 * is stored only once its file is in place.
 */
#include "backend/PictureCache.h"

#include <fstream>
#include <system_error>

#include "platform/scene/Picture.h"
#include "platform/store/SettingsStore.h"

namespace kp {

PictureCache::PictureCache(std::filesystem::path folder, SettingsStore& settings)
    : folder_(std::move(folder)), settings_(settings) {}

bool PictureCache::IsSafeKey(std::string_view key) { return IsPlainName(key); }

std::filesystem::path PictureCache::Path(std::string_view key) const {
  if (!IsSafeKey(key)) return {};
  return folder_ / (std::string(key) + ".png");
}

bool PictureCache::Has(std::string_view key) const {
  const std::filesystem::path path = Path(key);
  // With the error code overload, a missing or unreadable file gives false instead of an
  // exception.
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

std::optional<std::string> PictureCache::StoredAddress(std::string_view key) const {
  if (!settings_.HasKey(key)) return std::nullopt;
  return settings_.GetString(key);
}

std::string PictureCache::Refusal(std::string_view bytes) { return PictureRefusal(bytes, kMaxSide); }

std::string PictureCache::Write(std::string_view key, std::string_view bytes,
                                std::string_view address) {
  const std::filesystem::path path = Path(key);
  if (path.empty()) return "the key \"" + std::string(key) + "\" cannot name a file";
  if (std::string refusal = Refusal(bytes); !refusal.empty()) return refusal;
  std::filesystem::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream failed, so this single check covers opening,
    // writing and flushing.
    if (!out.flush()) return "cannot write " + temporary.string();
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) return "cannot write " + path.string() + ": " + error.message();
  settings_.SetString(key, address);
  return "";
}

}  // namespace kp
