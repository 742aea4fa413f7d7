#pragma once
// The HTTP face of the server (cpp-httplib, a pool of worker threads):
//
//   POST /api           form fields "A" (action) and "P" (parameters, JSON) -> GameCentre, JSON answer
//   GET  /feedback      the feedback page of ?appId=&udid=&uid= (reading it marks the replies read)
//   POST /feedback      stores a message from that page's form, then sends the browser back to it
//   POST /sandbox/pay   form field "orderId": marks a pending order paid, as a real store would;
//                       only with HttpOptions::sandboxPay, for local play and tests, never in production
//   POST /analytics/batch  form field "batch": the analytics SDK's batch -> Analytics (Analytics.h)
//   GET  /health        {"ok":true}, for scripts that wait for the server
//   POST /api/update/check                       the hot update's check (form field "P"), UpdateService
//   GET  /api/update/file/<versionCode>/<name>/<version>   one patch file
//   /ucenter/..., /user/my.html   the account service (AccountRoutes.h)
//
// Bodies above maxBodyBytes get HTTP 413 and are not read further (also when compressed or chunked: the
// limit counts the decoded bytes). Bad forms get the game centre's "E" answer with HTTP 200.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "server/Accounts.h"
#include "server/Analytics.h"
#include "server/GameCentre.h"
#include "server/Log.h"
#include "server/UpdateService.h"
#include "server/store/Repository.h"

namespace httplib {
class Server;
}

namespace server {

struct HttpOptions {
  std::string listen = "127.0.0.1";
  int port = 0;  // 0: any free port (Bind tells which)
  bool sandboxPay = false;
  // One thread serves one connection at a time (kept alive up to keepAliveSeconds between requests):
  // clients beyond this number wait for a free thread.
  int threads = 256;
  std::size_t maxBodyBytes = 2 * 1024 * 1024;
  // The "P" field of /api; larger parameters are a service error, not a 413.
  std::size_t maxParamsBytes = 512 * 1024;
  // The "batch" field of /analytics/batch; larger batches are refused with HTTP 400.
  std::size_t maxAnalyticsBatchBytes = 1024 * 1024;
  // Longest wait for the next request on a kept-alive connection; short, because an idle connection
  // holds one worker thread.
  int keepAliveSeconds = 2;
  // The address clients reach this server at ("https://game.example.com"), put in the patch download
  // addresses; empty: "http://" and the Host the check was sent to.
  std::string publicUrl;
  // The account service (AccountRoutes.h): password hashing cost, sessions, rate limits.
  AccountOptions accounts{};
};

class HttpServer {
 public:
  // The repository, clock and log must outlive the server.
  HttpServer(HttpOptions options, store::Repository& repository, Clock clock, Log& log);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;

  // Binds the listening socket and returns its port. Throws std::runtime_error when the address cannot
  // be bound. Connections that arrive before Serve wait in the socket's queue.
  int Bind();
  // Serves until Stop; call after Bind, from the thread that should run the accept loop.
  void Serve();
  // Makes Serve return (or not start); requests in progress finish first. Safe from any thread, also
  // before Serve has begun.
  void Stop();

 private:
  void Routes();

  HttpOptions options_;
  store::Repository& repository_;
  Clock clock_;
  Log& log_;
  GameCentre centre_;
  UpdateService update_;
  AccountService accounts_;
  Analytics analytics_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
  std::atomic<bool> serving_ = false;
  std::atomic<bool> finished_ = false;
  std::atomic<bool> stopRequested_ = false;
};

}  // namespace server
