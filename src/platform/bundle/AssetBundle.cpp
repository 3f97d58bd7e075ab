/*
 * Unpacks a bundle in memory and hands it out only if archive and manifest agree completely. Open
 * checks the packed size, lets ReadEntries collect the entries by name under the limits, parses
 * the manifest and then matches both ways: each listed picture must have an entry, and each entry
 * must be listed. Rule breaches leave through Refuse as a BundleError, so a caller never receives
 * a partly filled bundle.
 */
#include "platform/bundle/AssetBundle.h"

#include <archive.h>
#include <archive_entry.h>

#include <set>

#include "platform/json/JsonValue.h"

namespace kp {
namespace {

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveCloser>;

// Being noreturn, it can end a path that would otherwise need a value, such as the catch block
// around the manifest's parsing.
[[noreturn]] void Refuse(const std::string& why) { throw BundleError("asset bundle refused: " + why); }

// libarchive leaves some failures without a text.
std::string ErrorOf(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "no reason given";
}

// libarchive reads from `bytes` in place rather than copying it, so the memory must outlive the
// returned reader.
ArchiveReader OpenArchive(std::string_view bytes) {
  ArchiveReader reader(archive_read_new());
  if (!reader) Refuse("out of memory");
  // Only what the bundles are written as: fewer readers, less to attack.
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    Refuse("a corrupt archive, or not gzip-compressed tar: " + ErrorOf(reader.get()));
  return reader;
}

// The entry's name as the bundle allows it: manifest.json or a plain name with ".png".
std::string CheckedEntryName(archive_entry* entry) {
  const char* raw = archive_entry_pathname(entry);
  // A name libarchive cannot supply becomes empty, and is then refused below for lacking the
  // ending.
  const std::string name = raw ? raw : "";
  // A hard link can carry the type of a regular file, so the type alone does not reveal it.
  if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) ||
      archive_entry_symlink(entry))
    Refuse("the entry \"" + name + "\" is not a plain file");
  if (name == AssetBundle::kManifest) return name;
  const std::string_view ending = AssetBundle::kPictureEnding;
  // The ending is tested first so that the subtraction cannot wrap below zero. For "a.png" the
  // part checked is "a".
  if (!name.ends_with(ending) ||
      !AssetBundle::IsSafeName(std::string_view(name).substr(0, name.size() - ending.size())))
    Refuse("the entry name \"" + name + "\" is not a plain picture name");
  return name;
}

std::string ReadEntry(archive* reader, archive_entry* entry, const std::string& name,
                      const BundleLimits& limits, std::size_t& total) {
  // An early way out before unpacking anything. The size may be absent, so the loop counts as
  // well; a negative one turns huge in the cast and is refused.
  if (archive_entry_size_is_set(entry) &&
      static_cast<std::uint64_t>(archive_entry_size(entry)) > limits.maxEntryBytes)
    Refuse("the entry \"" + name + "\" is larger than " + std::to_string(limits.maxEntryBytes) + " bytes");
  std::string data;
  char chunk[16384];
  for (;;) {
    const la_ssize_t n = archive_read_data(reader, chunk, sizeof chunk);
    if (n < 0) Refuse("a corrupt archive: " + ErrorOf(reader));
    if (n == 0) break;
    data.append(chunk, static_cast<std::size_t>(n));
    // Counted as it unpacks, whatever the header said.
    if (data.size() > limits.maxEntryBytes)
      Refuse("the entry \"" + name + "\" is larger than " + std::to_string(limits.maxEntryBytes) + " bytes");
    // `total` covers only the earlier entries until this one is complete. With 15 MiB unpacked and
    // a limit of 16, this entry may add 1 MiB; the check follows the append, so memory overshoots
    // by one chunk at most.
    if (total + data.size() > limits.maxTotalBytes)
      Refuse("the archive unpacks to more than " + std::to_string(limits.maxTotalBytes) + " bytes");
  }
  total += data.size();
  return data;
}

std::map<std::string, std::string> ReadEntries(std::string_view bytes, const BundleLimits& limits) {
  ArchiveReader reader = OpenArchive(bytes);
  std::map<std::string, std::string> entries;
  std::size_t total = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // Warnings are refused too, not only outright failures.
    if (status != ARCHIVE_OK)
      Refuse("a corrupt archive: " + ErrorOf(reader.get()));
    // Tested before adding, so exactly maxEntries fit. The manifest counts as one: the default 256
    // leaves room for 255 pictures.
    if (entries.size() == limits.maxEntries)
      Refuse("more than " + std::to_string(limits.maxEntries) + " entries");
    std::string name = CheckedEntryName(entry);
    // Without this, emplace would quietly keep the first of the two. Name checks come before
    // ReadEntry, so a refused entry's data is not collected.
    if (entries.contains(name)) Refuse("the entry \"" + name + "\" comes twice");
    std::string data = ReadEntry(reader.get(), entry, name, limits, total);
    entries.emplace(std::move(name), std::move(data));
  }
  return entries;
}

}  // namespace

bool AssetBundle::IsSafeName(std::string_view name) { return IsPlainName(name); }

std::shared_ptr<const AssetBundle> AssetBundle::Open(std::string_view archive,
                                                     const BundleLimits& limits) {
  if (archive.size() > limits.maxArchiveBytes)
    Refuse("an archive of more than " + std::to_string(limits.maxArchiveBytes) + " bytes");
  std::map<std::string, std::string> entries = ReadEntries(archive, limits);
  const auto manifestEntry = entries.find(std::string(kManifest));
  if (manifestEntry == entries.end()) Refuse("no manifest.json");
  JsonDocument manifest = [&] {
    try {
      return JsonDocument::Parse(manifestEntry->second);
    } catch (const std::exception& e) {
      Refuse(std::string("the manifest is not JSON: ") + e.what());
    }
  }();
  const JsonValue root = manifest.Root();
  auto bundle = std::make_shared<AssetBundle>();
  bundle->main_ = std::string(root.Get("main").AsString());
  if (!root.Get("pictures").IsArray()) Refuse("the manifest lists no pictures");
  // Starts with the manifest's own name so that the final sweep over the entries accepts it.
  std::set<std::string> named{std::string(kManifest)};
  for (const JsonValue item : root.Get("pictures").Items()) {
    const std::string name(item.AsString());
    if (!IsSafeName(name)) Refuse("the manifest names a picture \"" + name + "\"");
    const std::string file = name + std::string(kPictureEnding);
    // The insert doubles as the duplicate test and records the file for the sweep at the end.
    if (!named.insert(file).second) Refuse("the manifest names \"" + name + "\" twice");
    const auto found = entries.find(file);
    if (found == entries.end()) Refuse("the picture \"" + name + "\" is missing");
    // An empty string means the picture is acceptable; otherwise it holds the reason.
    if (std::string why = PictureRefusal(found->second, limits.maxPictureSide); !why.empty())
      Refuse("the picture \"" + name + "\" is " + why);
    auto picture = std::make_shared<Picture>();
    // The picture carries the file name, such as "emoji_3.png", while the map and Find use the
    // bare "emoji_3".
    picture->name = file;
    picture->bytes.assign(found->second.begin(), found->second.end());
    bundle->pictures_.emplace(name, std::move(picture));
  }
  // Also refuses an empty picture list, as no main object can be in it. Main() on an opened bundle
  // therefore finds a picture.
  if (!bundle->pictures_.contains(bundle->main_))
    Refuse("the main object \"" + bundle->main_ + "\" is none of its pictures");
  for (const auto& [file, data] : entries)
    if (!named.contains(file)) Refuse("the entry \"" + file + "\" is not in the manifest");
  return bundle;
}

// The result shares ownership, so a picture remains usable after its bundle is gone.
std::shared_ptr<const Picture> AssetBundle::Find(std::string_view name) const {
  const auto found = pictures_.find(name);
  return found == pictures_.end() ? nullptr : found->second;
}

// Sorted by the map, and without the ".png" ending.
std::vector<std::string> AssetBundle::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, picture] : pictures_) names.push_back(name);
  return names;
}

}  // namespace kp
