/*
 * Builds a compressed tar in a string, with libarchive pushing its output through the Append
 * callback. Pack writes the manifest, adds one file entry per picture and passes the list to
 * Write. Neither checks names, links or whether `main` is among the pictures; AssetBundle::Open
 * does that when reading.
 */
#include "platform/bundle/BundleArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

#include "platform/bundle/AssetBundle.h"
#include "platform/json/JsonWriter.h"

namespace kp {
namespace {

struct WriterCloser {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryCloser {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// libarchive takes the returned count as the bytes consumed. The string takes the whole block, so
// a write is never short.
la_ssize_t Append(archive*, void* out, const void* bytes, size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
  return static_cast<la_ssize_t>(size);
}

// Status codes fall below zero with severity, so this lets OK and warnings pass and throws on
// failed or fatal.
void Check(archive* a, int status) {
  if (status < ARCHIVE_WARN)
    throw std::runtime_error(std::string("cannot write an archive: ") +
                             (archive_error_string(a) ? archive_error_string(a) : "no reason given"));
}

unsigned FileType(BundleArchive::Kind kind) {
  switch (kind) {
    case BundleArchive::Kind::Folder: return AE_IFDIR;
    case BundleArchive::Kind::Symlink: return AE_IFLNK;
    // Hard links are written as regular files; what makes them links is the target set in Write.
    default: return AE_IFREG;
  }
}

}  // namespace

std::string BundleArchive::Write(const std::vector<Entry>& entries) {
  // Declared before the writer so that it is destroyed after it: freeing an archive that is still
  // open can flush through Append into this string.
  std::string out;
  std::unique_ptr<archive, WriterCloser> writer(archive_write_new());
  if (!writer) throw std::runtime_error("cannot write an archive: out of memory");
  archive* a = writer.get();
  Check(a, archive_write_add_filter_gzip(a));
  Check(a, archive_write_set_format_pax_restricted(a));
  // Whole blocks are padded only to the archive's end: a bundle stays small.
  Check(a, archive_write_set_bytes_in_last_block(a, 1));
  Check(a, archive_write_open(a, &out, nullptr, Append, nullptr));
  for (const Entry& e : entries) {
    std::unique_ptr<archive_entry, EntryCloser> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), e.name.c_str());
    archive_entry_set_filetype(entry.get(), FileType(e.kind));
    archive_entry_set_perm(entry.get(), e.kind == Kind::Folder ? 0755 : 0644);
    if (e.kind == Kind::Symlink) archive_entry_set_symlink(entry.get(), e.target.c_str());
    if (e.kind == Kind::Hardlink) archive_entry_set_hardlink(entry.get(), e.target.c_str());
    const bool hasData = e.kind == Kind::File;
    // Tar states the length ahead of the data, so it must be set before the header is written.
    // Folders and links get 0 even if the entry holds data.
    archive_entry_set_size(entry.get(), hasData ? static_cast<la_int64_t>(e.data.size()) : 0);
    Check(a, archive_write_header(a, entry.get()));
    // A short or failed write is turned into a fatal status so that Check throws with libarchive's
    // text.
    if (hasData && !e.data.empty() &&
        archive_write_data(a, e.data.data(), e.data.size()) != static_cast<la_ssize_t>(e.data.size()))
      Check(a, ARCHIVE_FATAL);
  }
  // Flushes the compressor and writes the archive's end; returning before this would give a
  // truncated string.
  Check(a, archive_write_close(a));
  return out;
}

std::string BundleArchive::Pack(const std::string& main,
                                const std::vector<std::pair<std::string, std::string>>& pictures) {
  std::string text;
  JsonWriter manifest(text);
  manifest.BeginObject();
  manifest.Key("main");
  manifest.String(main);
  manifest.Key("pictures");
  manifest.BeginArray();
  for (const auto& picture : pictures) manifest.String(picture.first);
  manifest.EndArray();
  manifest.EndObject();
  // The text is moved only after EndObject has completed it. The manifest comes first, though Open
  // accepts any order because it collects all entries before looking for it.
  std::vector<Entry> entries{{std::string(AssetBundle::kManifest), std::move(text)}};
  for (const auto& [name, bytes] : pictures)
    entries.push_back({name + std::string(AssetBundle::kPictureEnding), bytes});
  return Write(entries);
}

}  // namespace kp
