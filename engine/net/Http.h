#pragma once
// Http: the web transfers of one Engine (over libcurl's multi interface, which never shows in these
// headers).
//
//   auto* http = engine.GetSystem<Http>();
//   transfer_ = http->PostForm(url, {{"A", "Client.Report"}, {"P", json}},
//                              [this](const HttpResult& r) { if (r.ok()) Read(r.body); });
//   ...or look at transfer_ every frame: isDone(), progress(), error(), text().
//
// One thread, no waiting. Starting a transfer never blocks: it is handed to libcurl, and Pump (run in
// every frame's BeginFrame by the engine) moves every transfer on as far as it can go without
// waiting, then completes the ones that finished: their result is filled in, isDone() turns true and
// their onDone runs, in the order they finished, on the main thread, before any Update of that frame.
// (Host names are resolved by libcurl's own asynchronous resolver, so a slow DNS server does not
// stall the frame either; no callback of ours ever runs off the main thread.)
//
// Ownership: the HttpTransfer handle owns its transfer. Destroying the handle, moving another one over
// it, or Cancel() stops the transfer at once and its onDone never runs: keep the handle in the object
// whose callback it calls, and a request whose owner went away completes into nothing. A handle may
// outlive the Http system (and the engine); its transfer then reads done with the error
// "Transfers stopped".
//
// Results: error() is empty exactly when the transfer succeeded (an answer with a status below 400).
//   - an HTTP status of 400 and more: the status line as error ("HTTP/1.1 404 Not Found"), with the
//     answer's code and body kept;
//   - a transport failure (no connection, refused, time-out, a body cut short, bad certificate):
//     libcurl's description, responseCode() 0 unless a status line had arrived, the body as far as
//     it came;
//   - a body larger than the cap (16 MiB unless set otherwise): the error "Response body over the
//     limit of N bytes" and no body; memory never grows past the cap;
//   - an empty URL (a service with no address configured, offline play): done at once with the error
//     "No address (offline)", its onDone at the next Pump, nothing sent.
// Only http and https are spoken (redirects too, at most 5); TLS certificates and host names are
// always verified.
//
// progress() is the share of the answer's body received, 0..1 (0 while the size is unknown), and 1
// once the transfer succeeded.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/System.h"
#include "engine/net/FormEncoding.h"
#include "engine/net/NetworkStatus.h"

namespace engine {

enum class HttpMethod { Get, Post };

struct HttpResult {
  // Empty on success; see the header comment for the texts.
  std::string error;
  // The HTTP status of the final answer; 0 when none arrived.
  long responseCode = 0;
  std::string body;

  bool ok() const { return error.empty(); }
};

using HttpDone = std::function<void(const HttpResult&)>;

struct HttpRequestDef {
  HttpMethod method = HttpMethod::Get;
  std::string url{};
  // Post: the URL-encoded body, in this order. Get: appended to the URL's query.
  FormFields form{};
  // A limit on the whole transfer in seconds of wall time; 0 or less: none. (The game's request queue
  // keeps its own time-outs in the engine's real time and leaves this at 0.)
  double timeoutSeconds = 0;
  // Largest body accepted; 0: the system's cap.
  std::size_t maxBodyBytes = 0;
  // Runs once, from Pump, when the transfer finishes (not when it is cancelled). An exception it
  // throws is logged and goes no further.
  HttpDone onDone{};
};

struct HttpDef {
  static constexpr std::size_t kDefaultMaxBodyBytes = 16u << 20;
  std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
  std::string userAgent = "FizzBlast";
  // Certificate authorities (PEM text) trusted instead of the system's; empty: the system's store.
  // For a private deployment's own authority; verification itself cannot be switched off.
  std::string caPem;
  // How long the network answer of HasNetworkConnection is kept.
  double networkCheckSeconds = 5.0;
};

namespace detail {
struct HttpTransferState;
}

class HttpTransfer {
 public:
  HttpTransfer() = default;
  ~HttpTransfer();
  HttpTransfer(HttpTransfer&& other) noexcept = default;
  HttpTransfer& operator=(HttpTransfer&& other) noexcept;
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // A transfer that has already failed with the error text (e.g. no transfer service); it never
  // calls anything.
  static HttpTransfer Failed(std::string error);

  // False for an empty (default-made, moved-from or cancelled) handle.
  bool valid() const { return state_ != nullptr; }
  bool isDone() const;
  bool succeeded() const { return isDone() && error().empty(); }
  float progress() const;
  // Valid for as long as the handle lives; empty before the transfer is done.
  const std::string& error() const;
  long responseCode() const;
  // The body received so far (all of it once done).
  const std::string& text() const;
  const HttpResult& result() const;
  // Stops the transfer now; no callback runs. The handle becomes empty. Harmless when done or empty.
  void Cancel();

 private:
  friend class Http;
  explicit HttpTransfer(std::shared_ptr<detail::HttpTransferState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::HttpTransferState> state_;
};

class Http final : public EngineSystem {
 public:
  explicit Http(HttpDef def = {});
  ~Http() override;
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  [[nodiscard]] HttpTransfer Start(HttpRequestDef def);
  [[nodiscard]] HttpTransfer Get(std::string url, HttpDone onDone = {});
  [[nodiscard]] HttpTransfer PostForm(std::string url, FormFields fields, HttpDone onDone = {});

  // Moves every transfer on without waiting and completes the finished ones (see above). The engine
  // calls it once per frame; a call from inside a completion callback does nothing.
  void Pump();
  void BeginFrame(Engine& engine) override;
  // Blocks until some transfer has something to do or the time has passed. For tests and tools
  // that run without a frame loop; never call it from a frame.
  void WaitForActivity(int milliseconds);
  // Transfers on the wire: started, not yet finished, not cancelled.
  std::size_t inFlight() const;

  std::size_t maxBodyBytes() const { return def_.maxBodyBytes; }
  // Applies to transfers started from now on; 0 restores the default.
  void SetMaxBodyBytes(std::size_t bytes);

  // See NetworkStatus.h: the cached look at the system's interfaces, and loopback needing none.
  bool HasNetworkConnection() { return network_.HasConnection(); }
  bool CanReach(std::string_view url) { return network_.CanReach(url); }
  NetworkStatus& network() { return network_; }

  struct Impl;

 private:
  HttpDef def_;
  NetworkStatus network_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
