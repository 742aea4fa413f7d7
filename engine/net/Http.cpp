/*
 * Runs web transfers on one libcurl multi handle, driven by Pump. Start creates a state shared
 * between the caller's handle and Impl::active, or files it in failedEarly when it cannot be
 * queued. While Pump performs, libcurl calls OnHeader and OnBody to fill that state; for each
 * finished transfer Finish sets the result, Detach releases the curl handle, and the callback runs
 * last. Cancel and the Http destructor cut the links between state and system, so either side may
 * go away first.
 */
#include "engine/net/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace detail {

// Everything about one transfer, shared by the caller's handle and Http. libcurl holds raw
// pointers to this object and to errors, so it must stay alive and in place until the easy handle
// is cleaned up. A non-null system means the transfer is in Impl::active and Cancel has to detach
// it.
struct HttpTransferState {
  HttpResult result;
  bool done = false;
  bool cancelled = false;
  std::size_t cap = 0;
  bool overflow = false;
  // Content length of the answer: -1 not looked up yet, 0 unknown.
  curl_off_t expected = -1;
  std::string statusLine;
  HttpDone onDone;
  Http::Impl* system = nullptr;
  CURL* easy = nullptr;
  char errors[CURL_ERROR_SIZE] = {};
};

}  // namespace detail

using detail::HttpTransferState;

namespace {

constexpr const char* kOffline = "No address (offline)";
constexpr const char* kStopped = "Transfers stopped";

// libcurl's global setup is per process, so several Http objects share one call.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) Log::Error("[Http] libcurl failed to initialise");
  });
}

// Static, so the references that an empty HttpTransfer returns from error() and text() stay valid.
const HttpResult& EmptyResult() {
  static const HttpResult empty;
  return empty;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<HttpTransferState*>(user);
  const std::size_t length = size * count;
  std::string& body = state->result.body;
  // Testing length first keeps cap - length from wrapping below zero. With a cap of 100 and 90
  // bytes held, a block of 20 is refused because 90 > 80, while a block of 10 still fits exactly.
  if (length > state->cap || body.size() > state->cap - length) {
    // Returning short makes libcurl abort with a write error; Finish reports the cap.
    state->overflow = true;
    body.clear();
    body.shrink_to_fit();
    return 0;
  }
  if (state->expected < 0) {
    curl_off_t length_header = -1;
    if (state->easy) curl_easy_getinfo(state->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length_header);
    // Storing 0 for an unknown size stops the lookup from repeating on each block; progress() then
    // stays at 0 until success.
    state->expected = length_header > 0 ? length_header : 0;
    if (state->expected > 0) {
      body.reserve(static_cast<std::size_t>(std::min<curl_off_t>(state->expected, state->cap)));
    }
  }
  body.append(data, length);
  return length;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<HttpTransferState*>(user);
  const std::size_t length = size * count;
  // libcurl passes header lines with a length and no terminating zero, hence the view.
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // A new answer begins (after a redirect or an interim 100): forget what the last one said.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    state->statusLine.assign(line);
    state->result.body.clear();
    state->expected = -1;
  }
  return length;
}

}  // namespace

struct Http::Impl {
  CURLM* multi = nullptr;
  std::unordered_map<CURL*, std::shared_ptr<HttpTransferState>> active;
  // Transfers that failed before reaching the wire; their onDone runs at the next Pump.
  std::vector<std::shared_ptr<HttpTransferState>> failedEarly;
  bool pumping = false;

  // Takes a transfer off the wire and frees its curl handle, which must leave the multi handle
  // before cleanup. The erase drops the map's reference to the state, so the caller must hold
  // another one: Cancel has the handle's state_, Pump a local copy.
  void Detach(HttpTransferState& state) {
    CURL* easy = state.easy;
    state.easy = nullptr;
    state.system = nullptr;
    if (!easy) return;
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    active.erase(easy);
  }

  // Fills the result from libcurl's code and the HTTP status. It reads state.easy, so it has to
  // run before Detach. An answer of 400 or more counts as an error although the transfer itself
  // worked, and it keeps its body.
  void Finish(HttpTransferState& state, CURLcode code) {
    HttpResult& r = state.result;
    long status = 0;
    curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &status);
    r.responseCode = status;
    if (code == CURLE_OK) {
      if (status >= 400) r.error = state.statusLine.empty() ? "HTTP error " + std::to_string(status) : state.statusLine;
    } else if (state.overflow || code == CURLE_FILESIZE_EXCEEDED) {
      r.error = "Response body over the limit of " + std::to_string(state.cap) + " bytes";
      r.body.clear();
      r.body.shrink_to_fit();
    } else {
      r.error = state.errors[0] ? std::string(state.errors) : std::string(curl_easy_strerror(code));
      if (r.error.empty()) r.error = "Transfer failed";
    }
    state.done = true;
  }
};

// HttpTransfer ------------------------------------------------------------------------------------

HttpTransfer::~HttpTransfer() { Cancel(); }

HttpTransfer& HttpTransfer::operator=(HttpTransfer&& other) noexcept {
  if (this != &other) {
    Cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

HttpTransfer HttpTransfer::Failed(std::string error) {
  auto state = std::make_shared<HttpTransferState>();
  // ok() tests for an empty error, so a failure must carry some text.
  state->result.error = error.empty() ? std::string("Transfer failed") : std::move(error);
  state->done = true;
  return HttpTransfer(std::move(state));
}

bool HttpTransfer::isDone() const { return state_ && state_->done; }

float HttpTransfer::progress() const {
  if (!state_) return 0;
  if (state_->done && state_->result.ok()) return 1;
  // Covers both -1 (no body yet) and 0 (size unknown), and keeps the division below from dividing
  // by zero.
  if (state_->expected <= 0) return 0;
  const double share = static_cast<double>(state_->result.body.size()) / static_cast<double>(state_->expected);
  return static_cast<float>(std::clamp(share, 0.0, 1.0));
}

const std::string& HttpTransfer::error() const { return result().error; }

long HttpTransfer::responseCode() const { return result().responseCode; }

const std::string& HttpTransfer::text() const { return result().body; }

const HttpResult& HttpTransfer::result() const { return state_ ? state_->result : EmptyResult(); }

void HttpTransfer::Cancel() {
  if (!state_) return;
  // Pump may already hold this state in its completed list; the flag makes it skip the callback
  // there.
  state_->cancelled = true;
  state_->onDone = nullptr;
  if (state_->system) state_->system->Detach(*state_);
  state_.reset();
}

// Http --------------------------------------------------------------------------------------------

Http::Http(HttpDef def) : def_(std::move(def)), network_(def_.networkCheckSeconds), impl_(std::make_unique<Impl>()) {
  if (def_.maxBodyBytes == 0) def_.maxBodyBytes = HttpDef::kDefaultMaxBodyBytes;
  InitCurlOnce();
  impl_->multi = curl_multi_init();
  if (!impl_->multi) Log::Error("[Http] cannot create the transfer queue; every transfer will fail");
}

Http::~Http() {
  // Detach would erase from the map under iteration, so its steps are repeated here. Handles that
  // outlive Http keep their state; clearing system stops a later Cancel from reaching the
  // destroyed Impl.
  for (auto& [easy, state] : impl_->active) {
    curl_multi_remove_handle(impl_->multi, easy);
    curl_easy_cleanup(easy);
    state->easy = nullptr;
    state->system = nullptr;
    state->onDone = nullptr;
    if (!state->done) {
      state->result.error = kStopped;
      state->done = true;
    }
  }
  impl_->active.clear();
  impl_->failedEarly.clear();
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

void Http::SetMaxBodyBytes(std::size_t bytes) { def_.maxBodyBytes = bytes ? bytes : HttpDef::kDefaultMaxBodyBytes; }

HttpTransfer Http::Get(std::string url, HttpDone onDone) {
  HttpRequestDef def;
  def.url = std::move(url);
  def.onDone = std::move(onDone);
  return Start(std::move(def));
}

HttpTransfer Http::PostForm(std::string url, FormFields fields, HttpDone onDone) {
  HttpRequestDef def;
  def.method = HttpMethod::Post;
  def.url = std::move(url);
  def.form = std::move(fields);
  def.onDone = std::move(onDone);
  return Start(std::move(def));
}

HttpTransfer Http::Start(HttpRequestDef def) {
  auto state = std::make_shared<HttpTransferState>();
  state->cap = def.maxBodyBytes ? def.maxBodyBytes : def_.maxBodyBytes;
  state->onDone = std::move(def.onDone);
  // Early failures are done at once, yet their callback waits for the next Pump, so onDone does
  // not run inside Start before the caller has stored the handle.
  auto failEarly = [this, &state](std::string error) {
    state->result.error = std::move(error);
    state->done = true;
    impl_->failedEarly.push_back(state);
    return HttpTransfer(state);
  };
  if (def.url.empty()) return failEarly(kOffline);
  if (!impl_->multi) return failEarly("No transfer queue");

  CURL* easy = curl_easy_init();
  if (!easy) return failEarly("Cannot start a transfer");
  state->easy = easy;

  CURLcode rc = CURLE_OK;
  // After the first failure the remaining options are skipped, so rc keeps the original cause for
  // the check below.
  auto set = [&rc, easy](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
  };
  const std::string url = def.method == HttpMethod::Get ? AppendQuery(def.url, def.form) : def.url;
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_ERRORBUFFER, state->errors);
  set(CURLOPT_WRITEFUNCTION, &OnBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(state.get()));
  set(CURLOPT_HEADERFUNCTION, &OnHeader);
  set(CURLOPT_HEADERDATA, static_cast<void*>(state.get()));
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 5L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(state->cap));
  set(CURLOPT_USERAGENT, def_.userAgent.c_str());
  // At least 1 ms, because libcurl reads 0 as no limit: 0.0005 seconds gives 0.5, which truncates
  // to 0 and is raised to 1.
  if (def.timeoutSeconds > 0) set(CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(def.timeoutSeconds * 1000)));
  if (!def_.caPem.empty()) {
    curl_blob blob{def_.caPem.data(), def_.caPem.size(), CURL_BLOB_COPY};
    set(CURLOPT_CAINFO_BLOB, &blob);
  }
  if (def.method == HttpMethod::Post) {
    // This string dies with the block, so libcurl is told to copy it. The size is set before the
    // copy, since libcurl uses it to know how many bytes to take.
    const std::string body = EncodeForm(def.form);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    set(CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  if (rc != CURLE_OK) {
    state->easy = nullptr;
    curl_easy_cleanup(easy);
    return failEarly(std::string("Cannot set up the transfer: ") + curl_easy_strerror(rc));
  }
  if (curl_multi_add_handle(impl_->multi, easy) != CURLM_OK) {
    state->easy = nullptr;
    curl_easy_cleanup(easy);
    return failEarly("Cannot queue the transfer");
  }
  // Set once the multi handle has accepted the transfer, so the failure paths above leave system
  // null and a later Cancel has nothing to detach.
  state->system = impl_.get();
  impl_->active.emplace(easy, state);
  return HttpTransfer(std::move(state));
}

void Http::Pump() {
  // A callback that calls Pump returns here, so completions do not nest.
  if (impl_->pumping) return;
  impl_->pumping = true;
  std::vector<std::shared_ptr<HttpTransferState>> completed;
  // Swapped out, so a callback that starts a failing transfer adds to a fresh list that runs at
  // the next Pump.
  completed.swap(impl_->failedEarly);
  if (!impl_->active.empty()) {
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(impl_->multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = impl_->active.find(message->easy_handle);
      if (it == impl_->active.end()) continue;
      // This copy keeps the state alive when Detach erases the map entry. The message's result is
      // read first, because removing the easy handle invalidates the message.
      std::shared_ptr<HttpTransferState> state = it->second;
      impl_->Finish(*state, message->data.result);
      impl_->Detach(*state);
      completed.push_back(std::move(state));
    }
  }
  // Callbacks come after the bookkeeping, so they may start or cancel transfers freely.
  for (auto& state : completed) {
    if (state->cancelled || !state->onDone) continue;
    // Moved to a local because the callback may destroy its own HttpTransfer; Cancel then resets
    // state->onDone, which must not be the function still running.
    HttpDone done = std::move(state->onDone);
    state->onDone = nullptr;
    try {
      done(state->result);
    } catch (const std::exception& e) {
      Log::Exception(std::string("[Http] completion callback: ") + e.what());
    } catch (...) {
      Log::Exception("[Http] completion callback threw");
    }
  }
  impl_->pumping = false;
}

void Http::BeginFrame(Engine& /*engine*/) { Pump(); }

void Http::WaitForActivity(int milliseconds) {
  if (!impl_->multi) return;
  curl_multi_poll(impl_->multi, nullptr, 0, std::max(0, milliseconds), nullptr);
}

std::size_t Http::inFlight() const { return impl_->active.size(); }

}  // namespace engine
