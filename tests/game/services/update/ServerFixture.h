#pragma once
// The update manager's tests against the real server: the fixture (a server of its own database, a
// test host over a data directory, the client's services bound to it) and what the tests read and
// damage on both sides.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/crypto/Md5.h"
#include "engine/runtime/Platform.h"
#include "engine/testing/TestHost.h"
#include "game/client/CipherUtil.h"
#include "game/client/ClientEngine.h"
#include "game/client/json/Json.h"
#include "game/services/update/Patch.h"
#include "game/services/update/UpdateManager.h"
#include "tests/game/services/update/UpdateTestSupport.h"

namespace ZynPlugin::Update::Testing {

using Data::Json::JObject;

inline constexpr int kVersion = 100;

// The stored bytes of a patch file, read or replaced straight in the server's database (a store or a
// network that damages what it carries).
inline std::string StoredFile(const fs::path& db, const std::string& name) {
  sqlite3* handle = nullptr;
  sqlite3_open(db.c_str(), &handle);
  sqlite3_busy_timeout(handle, 5000);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(handle, "SELECT data FROM patch_files WHERE name = ?1 ORDER BY version DESC LIMIT 1", -1, &query,
                     nullptr);
  sqlite3_bind_text(query, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  std::string data;
  if (sqlite3_step(query) == SQLITE_ROW) {
    data.assign(static_cast<const char*>(sqlite3_column_blob(query, 0)),
                static_cast<std::size_t>(sqlite3_column_bytes(query, 0)));
  }
  sqlite3_finalize(query);
  sqlite3_close(handle);
  return data;
}

inline void ReplaceStoredFile(const fs::path& db, const std::string& name, const std::string& data) {
  sqlite3* handle = nullptr;
  sqlite3_open(db.c_str(), &handle);
  sqlite3_busy_timeout(handle, 5000);
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(handle, "UPDATE patch_files SET data = ?2 WHERE name = ?1", -1, &update, nullptr);
  sqlite3_bind_text(update, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_blob(update, 2, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
  sqlite3_step(update);
  sqlite3_finalize(update);
  sqlite3_close(handle);
}

inline PatchIndex ReadIndex(const fs::path& dir) {
  const std::string plain = GameClient::DESUtil::DefaultDecrypt(ReadFile(dir / ".patchIndex"));
  return PatchIndex::FromJson(-2, JObject::Parse(plain));
}

// What the update leaves must always hold: an index that reads, every recorded file present with its
// MD5, every delete marker's file absent, and nothing else in the directory.
inline ::testing::AssertionResult Consistent(const fs::path& dir) {
  std::vector<std::string> names = Entries(dir);
  if (names.empty()) return ::testing::AssertionSuccess() << "nothing installed";
  PatchIndex index;
  try {
    index = ReadIndex(dir);
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "the index does not read: " << e.what();
  }
  std::set<std::string> expected = {".patchIndex"};
  for (const auto& [name, patch] : index.Patches()) {
    if (patch.NeedDelete()) {
      if (fs::exists(dir / name)) return ::testing::AssertionFailure() << name << " should be deleted";
      continue;
    }
    expected.insert(name);
    std::optional<std::string> md5 = engine::crypto::Md5HexOfFile(dir / name);
    if (!md5 || *md5 != patch.MD5) return ::testing::AssertionFailure() << name << " does not match its MD5";
  }
  if (std::set<std::string>(names.begin(), names.end()) != expected) {
    std::string listed;
    for (const std::string& name : names) listed += name + " ";
    return ::testing::AssertionFailure() << "unexpected files: " << listed;
  }
  return ::testing::AssertionSuccess();
}

inline bool Ended(const RecordingListener& listener) {
  return listener.Heard("pass") || listener.Heard("fail:") || listener.Heard("error:") || listener.Heard("main:");
}

class UpdateManagerTest : public ::testing::Test {
 protected:
  fs::path Db() const { return dir_.path() / "server.db"; }
  fs::path Folder() const { return dir_.path() / "publish"; }
  fs::path Dir() const { return fs::path(host_.dataDir()) / "Update"; }
  fs::path Resources() { return host_.engine().GetSystem<engine::Platform>()->paths().ResourcesDir(); }
  UpdateManager& Manager() { return UpdateManager::Instance(host_.engine()); }
  ServerProcess& Server() {
    if (!server_) server_ = std::make_unique<ServerProcess>(Db());
    return *server_;
  }
  std::string Size(const std::string& name) { return std::to_string(StoredFile(Db(), name).size()); }

  // One check as the game makes it, run until it has passed or stopped.
  std::vector<std::string> Check(RecordingListener& listener, Data::Json::JObjectPtr custom = nullptr,
                                 std::string url = {}) {
    Manager().Init(kVersion);
    listener.onFindPatch = [this, &listener] {
      if (listener.download) Manager().GotoPatchUpdate();
    };
    Manager().CheckUpdate(url.empty() ? Server().CheckUrl() : url, custom, &listener);
    EXPECT_TRUE(StepUntil(host_, [&] { return Ended(listener) && !Manager().downloading() && !Manager().checking(); }));
    return listener.events;
  }
  std::vector<std::string> Check() {
    RecordingListener listener;
    return Check(listener);
  }

  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
  engine::TestHost host_;
  GameClient::ClientEngine::Scope scope_{host_.engine()};
};

}  // namespace ZynPlugin::Update::Testing
