#pragma once
// Zip archives in memory, over libzip (which never shows in this header).
//
//   std::string error;
//   std::optional<ZipReader> zip = ZipReader::Open(std::move(bytes), &error);
//   if (zip) std::optional<std::string> text = zip->Read("MainBoard", kMaxBytes, &error);
//
//   ZipWriter out;
//   out.Add("MainBoard", json);
//   std::optional<std::string> archive = out.Finish(&error);
//
// Archives come from outside (downloads), so reading never trusts them: the archive's consistency is
// checked when it opens, an entry is read only up to the caller's limit (its declared size and the bytes
// actually inflated both count), and every failure is a nullopt with the reason in `error`, never a
// throw or a crash. Entry names are compared exactly and never become paths here.
//
// Writing is deterministic: the same entries in the same order give the same bytes (every entry carries
// the same fixed time stamp), so an archive made twice from one resource has one digest.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ZipReader {
 public:
  // Opens the archive held in `bytes` (kept by the reader). nullopt and the reason when it is not a
  // zip archive or is damaged.
  static std::optional<ZipReader> Open(std::string bytes, std::string* error = nullptr);

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  // The entry names, in archive order (folders included, with their trailing "/").
  std::vector<std::string> Names() const;
  bool Contains(std::string_view name) const;
  // The whole content of the entry named exactly `name`; nullopt and the reason when there is none,
  // when it is larger than maxBytes, or when it does not inflate (damaged, encrypted, unknown method).
  std::optional<std::string> Read(std::string_view name, std::size_t maxBytes, std::string* error = nullptr) const;

 private:
  struct Impl;
  explicit ZipReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class ZipWriter {
 public:
  // Adds (or replaces) an entry, compressed with deflate. Names are stored as UTF-8.
  void Add(std::string name, std::string content);
  // The archive's bytes; nullopt and the reason when libzip refuses (an empty or over-long name).
  std::optional<std::string> Finish(std::string* error = nullptr) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace engine
