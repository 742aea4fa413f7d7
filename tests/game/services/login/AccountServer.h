#pragma once
// The real fizzblast-server program for the login tests: started on 127.0.0.1 with a free port and a
// database of the test's, with the cheapest password hashing libsodium allows (the tests make many
// hashes), stopped by the destructor; and its admin command, run to its end.
//
//   AccountServer server(dir / "accounts.db");
//   GameClient::KitePassLogin::SetBaseURLs(server.Url());
//   server.Admin({"accounts", "close", "--msg", "Back soon"});

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace logintest {

struct AdminRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class AccountServer {
 public:
  // Starts the server and waits (at most 10 s) for the port it prints; running() says whether it came up.
  explicit AccountServer(std::filesystem::path db);
  // SIGTERM, then waits for the end.
  ~AccountServer();
  AccountServer(const AccountServer&) = delete;
  AccountServer& operator=(const AccountServer&) = delete;

  bool running() const { return pid_ > 0 && port_ > 0; }
  // "http://127.0.0.1:<port>".
  std::string Url() const;
  const std::filesystem::path& db() const { return db_; }
  void Stop();
  // What the server wrote on stderr so far.
  std::string Log() const;
  // "fizzblast-server admin --db DB ARGS...", run to its end.
  AdminRun Admin(const std::vector<std::string>& args) const;

 private:
  std::filesystem::path db_;
  std::filesystem::path logFile_;
  int pid_ = -1;
  int port_ = 0;
};

struct Page {
  int status = 0;  // 0: no answer
  std::string body;
};
// GET of a whole address on 127.0.0.1 ("http://127.0.0.1:PORT/path?query"), as a browser would.
Page Fetch(const std::string& url);

// A service that answers every POST with the same body (HTTP 200), for the answers the real server never
// gives: the client must take them as failures.
class FixedAnswerService {
 public:
  explicit FixedAnswerService(std::string body);
  ~FixedAnswerService();
  FixedAnswerService(const FixedAnswerService&) = delete;
  FixedAnswerService& operator=(const FixedAnswerService&) = delete;
  std::string Url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A loopback port where nothing listens (bound for a moment, then released).
int UnusedPort();

}  // namespace logintest
