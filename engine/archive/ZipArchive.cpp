/*
 * Reads zip archives held in memory and builds new ones in memory, using libzip. A reader takes
 * over the bytes in Open and keeps one read-only handle on them, which all lookups and reads
 * share. A writer only gathers names and contents; Finish then writes the whole archive to a
 * memory buffer and copies it out. Failures that carry a reason put it in the caller's error
 * string, which may be null, and return an empty optional.
 */
#include "engine/archive/ZipArchive.h"

#include <zip.h>

#include <ctime>
#include <utility>

namespace engine {
namespace {

// 2000-01-01 12:00:00 UTC: every written entry carries it, so equal content gives equal bytes.
constexpr std::time_t kFixedTime = 946728000;

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Copies the message before zip_error_fini releases it. The error is finished afterwards, so call
// this once, as the last use of it.
std::string ErrorText(zip_error_t* ze) {
  std::string text = zip_error_strerror(ze);
  zip_error_fini(ze);
  return text;
}

}  // namespace

// libzip reads straight from bytes without a copy, so the string must stay put while the archive
// is open. Living on the heap behind a unique_ptr, it does not move when the ZipReader does. The
// destructor body runs before members are destroyed, so the archive closes first.
struct ZipReader::Impl {
  std::string bytes;
  zip_t* archive = nullptr;

  ~Impl() {
    if (archive) zip_discard(archive);
  }
};

ZipReader::ZipReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

std::optional<ZipReader> ZipReader::Open(std::string bytes, std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  if (impl->bytes.empty()) {
    Fail(error, "empty file");
    return std::nullopt;
  }
  zip_error_t ze;
  zip_error_init(&ze);
  // The bytes are already in their final home here, so the pointer stays good. The 0 tells libzip
  // not to free them.
  zip_source_t* source = zip_source_buffer_create(impl->bytes.data(), impl->bytes.size(), 0, &ze);
  if (!source) {
    Fail(error, ErrorText(&ze));
    return std::nullopt;
  }
  impl->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
  if (!impl->archive) {
    // The archive takes over the source only when opening succeeds; after a failure it is still
    // ours to free.
    zip_source_free(source);
    Fail(error, ErrorText(&ze));
    return std::nullopt;
  }
  zip_error_fini(&ze);
  return ZipReader(std::move(impl));
}

std::vector<std::string> ZipReader::Names() const {
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(impl_->archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (const char* name = zip_get_name(impl_->archive, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
  }
  return names;
}

bool ZipReader::Contains(std::string_view name) const {
  // The lookup takes a C string, which would end at the zero byte and match "a" for a name like
  // "a\0b".
  if (name.find('\0') != std::string_view::npos) return false;
  return zip_name_locate(impl_->archive, std::string(name).c_str(), ZIP_FL_ENC_GUESS) >= 0;
}

std::optional<std::string> ZipReader::Read(std::string_view name, std::size_t maxBytes, std::string* error) const {
  std::string wanted(name);
  const zip_int64_t index = name.find('\0') == std::string_view::npos
                                ? zip_name_locate(impl_->archive, wanted.c_str(), ZIP_FL_ENC_GUESS)
                                : -1;
  if (index < 0) {
    Fail(error, "no entry named \"" + wanted + "\"");
    return std::nullopt;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(impl_->archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    Fail(error, "entry \"" + wanted + "\" has no size");
    return std::nullopt;
  }
  // Refuses before anything is inflated, and bounds the reserve below. A size equal to maxBytes is
  // allowed.
  if (st.size > maxBytes) {
    Fail(error, "entry \"" + wanted + "\" is larger than " + std::to_string(maxBytes) + " bytes");
    return std::nullopt;
  }
  zip_file_t* file = zip_fopen_index(impl_->archive, static_cast<zip_uint64_t>(index), 0);
  if (!file) {
    Fail(error, "entry \"" + wanted + "\" cannot be opened: " + zip_strerror(impl_->archive));
    return std::nullopt;
  }
  std::string content;
  content.reserve(static_cast<std::size_t>(st.size));
  char buffer[16384];
  for (;;) {
    const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
    if (got < 0) {
      // The reason is copied first because closing frees the file handle it comes from.
      std::string reason = zip_file_strerror(file);
      zip_fclose(file);
      Fail(error, "entry \"" + wanted + "\" does not inflate: " + reason);
      return std::nullopt;
    }
    if (got == 0) break;
    // The declared size is the archive's word; the inflated bytes are what counts.
    if (content.size() + static_cast<std::size_t>(got) > maxBytes) {
      zip_fclose(file);
      Fail(error, "entry \"" + wanted + "\" is larger than " + std::to_string(maxBytes) + " bytes");
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  if (zip_fclose(file) != 0) {
    Fail(error, "entry \"" + wanted + "\" is damaged");
    return std::nullopt;
  }
  return content;
}

// A repeated name replaces the content but keeps its first place: adding a, b, then a again leaves
// a, b with the new content for a.
void ZipWriter::Add(std::string name, std::string content) {
  for (auto& entry : entries_) {
    if (entry.first == name) {
      entry.second = std::move(content);
      return;
    }
  }
  entries_.emplace_back(std::move(name), std::move(content));
}

std::optional<std::string> ZipWriter::Finish(std::string* error) const {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (!target) {
    Fail(error, ErrorText(&ze));
    return std::nullopt;
  }
  // The archive frees its source when it closes; one more reference keeps the bytes to read back.
  zip_source_keep(target);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &ze);
  if (!archive) {
    // Two references are held, the original and the kept one, and the failed open took neither.
    zip_source_free(target);
    zip_source_free(target);
    Fail(error, ErrorText(&ze));
    return std::nullopt;
  }
  zip_error_fini(&ze);
  // Discarding the archive drops its reference to the target, and the free drops ours. Callers
  // build the reason before the call, while the archive can still supply its error text. Use it
  // only while the archive is open.
  auto abandon = [&](std::string reason) -> std::optional<std::string> {
    zip_discard(archive);
    zip_source_free(target);
    Fail(error, std::move(reason));
    return std::nullopt;
  };
  for (const auto& [name, content] : entries_) {
    if (name.empty() || name.find('\0') != std::string::npos) return abandon("an entry needs a name");
    // The content is not copied; libzip reads it in zip_close, so entries_ must stay unchanged
    // until then.
    zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (!data) return abandon(std::string("cannot add \"") + name + "\": " + zip_strerror(archive));
    const zip_int64_t index = zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      // Only a successful add hands the data source to the archive.
      zip_source_free(data);
      return abandon(std::string("cannot add \"") + name + "\": " + zip_strerror(archive));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_file_set_mtime(archive, at, kFixedTime, 0) != 0 ||
        zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 6) != 0) {
      return abandon(std::string("cannot add \"") + name + "\": " + zip_strerror(archive));
    }
  }
  // Compression and writing happen here. After a failure the archive is still open, so abandon can
  // discard it; after success it is gone, and later failures free only the target.
  if (zip_close(archive) != 0) return abandon(std::string("cannot write the archive: ") + zip_strerror(archive));

  std::string out;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(target, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(target) != 0) {
    zip_source_free(target);
    Fail(error, "cannot read the written archive");
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(st.size));
  const zip_int64_t got = zip_source_read(target, out.data(), out.size());
  zip_source_close(target);
  zip_source_free(target);
  // A short read counts as failure, so a cut-off archive is never returned.
  if (got < 0 || static_cast<std::size_t>(got) != out.size()) {
    Fail(error, "cannot read the written archive");
    return std::nullopt;
  }
  return out;
}

}  // namespace engine
