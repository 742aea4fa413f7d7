// The real fizzblast program, headless, against the real fizzblast-server: a purchase paid while the
// game was killed is credited at the next start, and the credit is on disk at once — the game killed
// (SIGKILL, no chance to save) right after it keeps the gems, and a further start credits nothing twice.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/Http.h"
#include "game/client/json/Json.h"
#include "tests/game/services/gamecentre/FizzServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using fizztest::FizzServer;
using namespace ZynPlugin::Data::Json;

constexpr const char* kAppId = "048E8BFF5F7891FD18529181879F3A36";

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program, headless, for a day of game time, its output in log.
class Game {
 public:
  Game(const fs::path& data, const std::string& server, const fs::path& log) : log_(log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> args = {FIZZBLAST_EXE, "--headless",  "--after",  "86400",
                                     "--data-dir",  data.string(), "--server", server};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, FIZZBLAST_EXE, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Game() { Kill(); }

  // Waits (at most 20 s) for text in the log.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 2000; ++i) {
      if (Read(log_).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // SIGKILL: the game gets no chance to save.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  std::string log() const { return Read(log_); }

 private:
  fs::path log_;
  pid_t pid_ = -1;
};

// One form POST with a transfer system of its own, waited for (at most 10 s).
JObjectPtr Post(const std::string& url, engine::FormFields fields) {
  engine::Http http;
  engine::HttpResult result;
  bool done = false;
  engine::HttpTransfer transfer = http.PostForm(url, std::move(fields), [&](const engine::HttpResult& r) {
    result = r;
    done = true;
  });
  for (int i = 0; i < 1000 && !done; ++i) {
    http.WaitForActivity(10);
    http.Pump();
  }
  return JObject::OptParse(result.body, nullptr);
}

int SavedGems(const fs::path& data) {
  JObjectPtr doc = JObject::OptParse(Read(data / "SaveData"), JObject::New());
  return (*(*doc)["Game"]->OptObject())["Gems"]->OptInt(-1);
}

TEST(PurchaseKillTest, APurchasePaidWhileTheGameWasKilledIsCreditedAtTheNextStartAndSurvivesAnotherKill) {
  if (FizzServer::Program().empty()) GTEST_SKIP() << "this build has no fizzblast-server";
  fizztest::TempFolder serverData;
  fizztest::TempFolder data;
  const fs::path db = serverData.path() / "server.db";
  ASSERT_EQ(FizzServer::Admin(db, {"product", "defaults", "--app", kAppId}).exitCode, 0);
  FizzServer server({.db = db});
  ASSERT_TRUE(server.running());

  // The first start: the game reports its session, which tells the service who the device is.
  std::string udid;
  {
    Game game(data.path(), server.Url(), data.path() / "run1.txt");
    ASSERT_TRUE(game.WaitFor("[客户端]初始化完成")) << game.log();
    for (int i = 0; i < 500 && udid.empty(); ++i) {
      std::istringstream sessions(FizzServer::Admin(db, {"sessions", "--app", kAppId}).out);
      std::string word;
      while (sessions >> word) {
        if (word.rfind("udid=", 0) == 0 && word.size() > 5) udid = word.substr(5);
      }
      if (udid.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(udid.empty());
    // The 2-second save has written the new player's gems.
    for (int i = 0; i < 500 && SavedGems(data.path()) != 20; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(SavedGems(data.path()), 20);
    // Killed, as a game can be in the middle of a purchase.
    game.Kill();
  }

  // The store completes the payment of that purchase while the game is dead.
  JObjectPtr params = JObject::New();
  params->Add("appId", kAppId);
  params->Add("pkgType", "linux");
  params->Add("udid", udid);
  params->Add("uid", "");
  params->Add("id", 1);
  params->Add("count", 1);
  params->Add("payType", "desktop");
  JObjectPtr order = Post(server.Url() + "/api", {{"A", "Order.CreateOrder"}, {"P", params->ToString()}});
  ASSERT_NE(order, nullptr);
  const std::string orderId = (*(*order)["P"]->OptObject())["orderId"]->OptString();
  JObjectPtr paid = Post(server.Url() + "/sandbox/pay", {{"orderId", orderId}});
  ASSERT_NE(paid, nullptr);
  ASSERT_EQ((*paid)["result"]->OptString(), "paid");

  // The next start delivers it; the game is killed the moment it says so: the gems are on disk.
  {
    Game game(data.path(), server.Url(), data.path() / "run2.txt");
    ASSERT_TRUE(game.WaitFor("[IAP] Delivered and saved 100 gems")) << game.log();
    game.Kill();
  }
  EXPECT_EQ(SavedGems(data.path()), 120);
  EXPECT_NE(FizzServer::Admin(db, {"orders", "--status", "delivered"}).out.find(orderId), std::string::npos);

  // And once more: nothing is delivered twice.
  {
    Game game(data.path(), server.Url(), data.path() / "run3.txt");
    ASSERT_TRUE(game.WaitFor("[IAP] No paid goods wait for delivery")) << game.log();
    EXPECT_EQ(game.log().find("[IAP] Delivered"), std::string::npos) << game.log();
    game.Kill();
  }
  EXPECT_EQ(SavedGems(data.path()), 120);
}

}  // namespace
