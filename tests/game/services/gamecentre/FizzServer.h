#pragma once
// The real fizzblast-server program for the game-centre tests: started on 127.0.0.1 with a free port
// (or a given one) and a database in a temporary folder, stopped by the destructor; and its admin
// command, run to its end.
//
//   TempFolder dir;
//   FizzServer server({.db = dir.path() / "server.db"});
//   ZynGameCenter::SetBaseURL(server.Url());
//   FizzServer::Admin(dir.path() / "server.db", {"config", "set", "hbTime", "5", "--app", kAppId});

#include <filesystem>
#include <string>
#include <vector>

namespace fizztest {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct AdminRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class FizzServer {
 public:
  struct Def {
    std::filesystem::path db;
    // 0: a free one, chosen by the server.
    int port = 0;
    bool sandboxPay = true;
  };

  // The program this build made (the environment's FIZZ_SERVER_PROGRAM instead, when set), or "" when
  // the build has none.
  static std::string Program();
  // Starts the server and waits (at most 10 s) for the port it prints; running() says whether it came up.
  explicit FizzServer(Def def);
  // SIGTERM, then waits for the end.
  ~FizzServer();
  FizzServer(const FizzServer&) = delete;
  FizzServer& operator=(const FizzServer&) = delete;

  bool running() const { return pid_ > 0 && port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>".
  std::string Url() const;
  // Stops it now (SIGTERM and wait: it lets open connections finish, which takes a moment while a
  // client keeps one open); harmless when stopped.
  void Stop();
  // Ends it at once (SIGKILL), as a crash or a pulled cable would.
  void Kill();
  // What the server wrote on stderr so far.
  std::string Log() const;

  // "fizzblast-server admin --db DB ARGS...", run to its end (at most 30 s).
  static AdminRun Admin(const std::filesystem::path& db, const std::vector<std::string>& args);

 private:
  void End(int signal);

  Def def_;
  std::filesystem::path logFile_;
  int pid_ = -1;
  int port_ = 0;
};

// A loopback port where nothing listens (bound for a moment, then released).
int UnusedPort();

}  // namespace fizztest
