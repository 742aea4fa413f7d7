/*
 * Loads and writes the save document as a main file and a copy. Load prefers the main file, then
 * the copy, then an empty document, and moves damaged files aside before it falls back. onDisk_
 * and backupOnDisk_ remember the text known to be in each file, which lets Write skip a file that
 * already holds the new text. Load should run before the first Write, since Write replaces files
 * without looking at what they hold.
 */
#include "game/client/SaveFile.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "game/client/CacheFile.h"
#include "game/client/DateTimeExt.h"

namespace GameClient {
namespace {

using namespace ZynPlugin::Data::Json;

enum class State { Missing, Damaged, Good };

// `document` is set just for Good and `reason` just for Damaged. `text` keeps the exact file
// content, which Load needs for later comparison in Write.
struct ReadResult {
  State state = State::Missing;
  std::string text;
  JObjectPtr document;
  std::string reason;
};

ReadResult ReadDocument(std::string_view name) {
  ReadResult result;
  std::optional<std::string> text;
  try {
    if (!CacheFile::Read(name, text)) return result;
  } catch (const CacheFileError& e) {
    result.state = State::Damaged;
    result.reason = e.what();
    return result;
  }
  result.text = std::move(*text);
  try {
    result.document = JObject::Parse(result.text);
  } catch (const JsonException& e) {
    result.state = State::Damaged;
    result.reason = std::string("not valid JSON (") + e.what() + ")";
    return result;
  }
  if (!result.document) {
    result.state = State::Damaged;
    result.reason = "not a JSON object";
    return result;
  }
  result.state = State::Good;
  return result;
}

// Renames a damaged file out of the way so that the next save cannot overwrite it.
void KeepAside(std::string_view name, const std::string& reason) {
  std::string base = std::string(SaveFile::kDamagedPrefix) + std::to_string(DateTimeExt::NowTimeStamp());
  if (name == SaveFile::kBackupName) base += ".bak";
  std::string aside = base;
  // Looks for a free name so that an earlier damaged file with the same stamp is kept too: the
  // base, then "-1", "-2" and so on.
  for (int n = 1; CacheFile::IsFileExist(aside); ++n) aside = base + "-" + std::to_string(n);
  try {
    CacheFile::MoveFile(name, aside);
    engine::Log::Error("[客户端]The save file \"" + std::string(name) + "\" is damaged (" + reason + "); kept as \"" +
                       aside + "\"");
  } catch (const CacheFileError& e) {
    engine::Log::Error("[客户端]The save file \"" + std::string(name) + "\" is damaged (" + reason +
                       ") and could not be kept aside: " + e.what());
  }
}

void RemoveInterruptedWrites() {
  std::filesystem::path root(CacheFile::RootDir());
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    std::string name = entry.path().filename().string();
    bool temp = name.starts_with(std::string(SaveFile::kFileName) + ".tmp-") ||
                name.starts_with(std::string(SaveFile::kBackupName) + ".tmp-");
    if (!temp || !entry.is_regular_file(ec)) continue;
    std::filesystem::remove(entry.path(), ec);
    engine::Log::Warning("[客户端]Removed \"" + name + "\", left by an interrupted save");
  }
}

}  // namespace

JObjectPtr SaveFile::Load() {
  // An empty optional differs from every text, even "", so after a failed load the next Write
  // tries both files.
  onDisk_.reset();
  backupOnDisk_.reset();
  try {
    RemoveInterruptedWrites();
  } catch (const CacheFileError& e) {
    engine::Log::Error(std::string("[客户端]The save file cannot be read: ") + e.what());
    return JObject::New();
  }

  ReadResult main = ReadDocument(kFileName);
  ReadResult backup = ReadDocument(kBackupName);
  // Noted even when the main file is used, so that Write leaves a copy that already matches alone.
  if (backup.state == State::Good) backupOnDisk_ = backup.text;
  if (main.state == State::Good) {
    // Returns before any file is moved aside. A damaged copy stays in place, and with
    // backupOnDisk_ empty the next Write replaces it.
    onDisk_ = main.text;
    return main.document;
  }
  if (main.state == State::Damaged) KeepAside(kFileName, main.reason);
  if (backup.state == State::Damaged) KeepAside(kBackupName, backup.reason);

  if (backup.state == State::Good) {
    if (main.state == State::Damaged) {
      engine::Log::Error("[客户端]Starting from the copy \"SaveData.bak\" of the damaged save file");
    } else if (std::error_code ec; std::filesystem::exists(CacheFile::PathOf(kFileName), ec)) {
      // Reached when nothing could be read under the name although something exists there, such as
      // a directory.
      engine::Log::Error("[客户端]The save file \"SaveData\" is not a file; starting from its copy \"SaveData.bak\"");
    } else {
      engine::Log::Warning("[客户端]The save file is missing; starting from its copy \"SaveData.bak\"");
    }
    // onDisk_ is still empty here, so the next Write creates the main file even if the text equals
    // the copy.
    return backup.document;
  }
  // When both files are missing, as on a first run, the empty document is returned without an
  // error.
  if (main.state == State::Damaged) {
    engine::Log::Error("[客户端]No good copy of the damaged save file; starting from an empty document");
  }
  return JObject::New();
}

void SaveFile::Write(const std::string& text) {
  std::optional<CacheFileError> failure;
  if (onDisk_ != text) {
    try {
      CacheFile::Save(kFileName, text);
      // Set after Save returns; a throw leaves the old value, so the same text is tried again on
      // the next call.
      onDisk_ = text;
      if (failing_) engine::Log::Info("[客户端]The save file \"SaveData\" is written again");
      failing_ = false;
    } catch (const CacheFileError& e) {
      // Held back rather than thrown at once, so that the copy below still gets its turn.
      failure = e;
    }
  }
  // Written even when the save file is not: then the copy is all that holds this session's progress.
  if (backupOnDisk_ != text) {
    try {
      CacheFile::Save(kBackupName, text);
      backupOnDisk_ = text;
      if (backupFailing_) engine::Log::Info("[客户端]The copy \"SaveData.bak\" is written again");
      backupFailing_ = false;
    } catch (const CacheFileError& e) {
      if (!backupFailing_) {
        engine::Log::Warning(std::string("[客户端]The copy of the save file was not written (") + e.what() +
                             "); every save tries again");
      }
      backupFailing_ = true;
    }
  }
  // A failure of the copy alone ends here: it is logged once per run of failures and the caller
  // sees success.
  if (!failure) return;
  if (!failing_) {
    // Also true when the copy held this text before the call and needed no write.
    const bool copied = backupOnDisk_ == text;
    engine::Log::Error(std::string("[客户端]The save file \"SaveData\" cannot be written (") + failure->what() +
                       (copied ? "); the progress is kept in its copy \"SaveData.bak\"" : "); nor can its copy") +
                       " and every save tries again");
  }
  // Silences the log until a write succeeds again; the exception still reaches the caller on every
  // failed attempt.
  failing_ = true;
  throw *failure;
}

}  // namespace GameClient
