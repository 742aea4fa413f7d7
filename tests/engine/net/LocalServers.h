#pragma once
// Servers for the web tests, each on a free port of 127.0.0.1 picked by the system, each stopped and
// joined by its destructor. Nothing beyond loopback is ever reached.
//
//   LocalHttpServer server([](httplib::Server& s) {
//     s.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
//   });
//   http.Get(server.Url("/hello"));
//
// Declare a server before the engine that talks to it: the engine then goes first, closing its
// connections, so the server's workers have nothing to wait for when it stops.

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fizztest {

// A real HTTP server (cpp-httplib) in a thread of the test.
class LocalHttpServer {
 public:
  using Setup = std::function<void(httplib::Server&)>;
  // workers: threads answering at once (requests beyond them wait for a free one).
  explicit LocalHttpServer(Setup setup, std::size_t workers = 8);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const;

 protected:
  LocalHttpServer() = default;
  void Run(std::unique_ptr<httplib::Server> server, Setup setup, std::size_t workers);

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// The same over TLS with a fresh self-signed certificate for the name "localhost" only; Url uses
// that name.
class LocalHttpsServer : public LocalHttpServer {
 public:
  explicit LocalHttpsServer(Setup setup);
  ~LocalHttpsServer();
  // The certificate in PEM, to trust it as an authority.
  const std::string& certificatePem() const { return pem_; }
  std::string Url(const std::string& path) const;

 private:
  std::string pem_;
};

// Listens and never accepts: the system completes the connection and takes the request, and no
// answer ever comes.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  int port() const { return port_; }
  std::string Url(const std::string& path) const;

 private:
  int socket_ = -1;
  int port_ = 0;
};

// Accepts connections one after another; for each it reads the request head and answers with the
// script's parts: every part is sent, then (but after the last) the server waits until Release()
// has been called as often as the part's index. The connection is closed after the last part,
// whatever the answer's own length says.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::string> parts);
  ~ScriptedServer();
  int port() const { return port_; }
  std::string Url(const std::string& path) const;
  void Release();
  // Connections accepted so far.
  int connections() const { return connections_; }

 private:
  void Loop();
  void Serve(int client);

  std::vector<std::string> parts_;
  int socket_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::condition_variable released_;
  int releases_ = 0;
  std::thread thread_;
};

// A loopback port where nothing listens (taken from the system and given back at once).
int RefusedPort();

// A body of n bytes that is not the same byte over and over, so a shifted or cut copy is noticed.
std::string PatternBody(std::size_t n);

}  // namespace fizztest
