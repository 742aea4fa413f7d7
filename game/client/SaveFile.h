#pragma once
// The save document on disk: "SaveData" in the data directory (compact JSON, one root object) and its
// copy "SaveData.bak", written right after it.
//
// Every write replaces the file atomically (CacheFile), so a crash leaves the previous document. The copy
// guards against a file damaged by anything else (a cut copy, a bad disk, an edit): start-up keeps a
// damaged file aside and goes on from the copy, so the player loses no progress. It also holds the
// progress while "SaveData" cannot be written (a directory in its place).

#include <optional>
#include <string>
#include <string_view>

#include "game/client/json/Json.h"

namespace GameClient {

class SaveFile {
 public:
  static constexpr std::string_view kFileName = "SaveData";
  static constexpr std::string_view kBackupName = "SaveData.bak";
  static constexpr std::string_view kDamagedPrefix = "SaveData.damaged-";

  // The document for start-up; never throws.
  // - "SaveData" is a JSON object: that document.
  // - It is damaged (not JSON, cut short, not an object, unreadable): it is renamed to
  //   "SaveData.damaged-<timestamp>" (an error is logged) and the copy is used when it is a JSON object,
  //   else an empty document.
  // - It is missing, or something else stands in its place (a directory, left where it is): the copy
  //   when there is a good one (logged), else an empty document (first run).
  // Temporary files left by an interrupted write are removed.
  ZynPlugin::Data::Json::JObjectPtr Load();

  // Writes `text` to "SaveData", then to the copy, each replaced atomically so that a failed write leaves
  // the file's previous content; a file that already holds `text` is not rewritten. The copy is written
  // even when "SaveData" is not. Throws CacheFileError when "SaveData" cannot be written; a failing file
  // is logged once when it starts failing (not on every save) and once when it is written again, and
  // every write tries it again.
  void Write(const std::string& text);

 private:
  std::optional<std::string> onDisk_;
  std::optional<std::string> backupOnDisk_;
  bool failing_ = false;
  bool backupFailing_ = false;
};

}  // namespace GameClient
