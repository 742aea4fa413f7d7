#pragma once
// Test helpers: a temporary directory, a server on a free loopback port with a temporary database and a
// settable clock, a form client for /api, row counts, and running the real program.

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/client/json/Json.h"
#include "server/Form.h"
#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/store/Sqlite.h"
#include "server/store/SqliteRepository.h"

namespace server::testing {

namespace Json = ZynPlugin::Data::Json;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fizz-server-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The log's lines, kept for the test to read.
class LogLines {
 public:
  Log::Sink Sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      text_ += line;
    };
  }
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// One /api answer: the HTTP status and the parsed body (nullptr when it is not a JSON object).
struct ApiAnswer {
  int status = 0;
  std::string body;
  Json::JObjectPtr json;

  bool HasPayload() const { return json && json->ContainsKey("P"); }
  Json::JTokenPtr Payload() const { return json ? (*json)["P"] : Json::JNull::New(); }
  std::string Error() const { return json ? (*json)["E"]->OptString() : std::string(); }
};

struct ServerSetup {
  bool sandboxPay = false;
  bool verbose = false;
  std::size_t maxBodyBytes = 2 * 1024 * 1024;
  std::string publicUrl;
  AccountOptions accounts{};
};

// A real HttpServer on 127.0.0.1 with a free port, a temporary database and a clock the test sets.
class ServerTest : public ::testing::Test {
 protected:
  static constexpr const char* kApp = "048E8BFF5F7891FD18529181879F3A36";
  static constexpr std::int64_t kStart = 1'700'000'000;

  void SetUp() override { StartServer(ServerSetup{}); }
  void TearDown() override { StopServer(); }

  void StartServer(const ServerSetup& setup) {
    StopServer();
    log_ = std::make_unique<Log>(logLines_.Sink(), setup.verbose);
    repository_ = std::make_unique<store::SqliteRepository>(DbPath());
    HttpOptions options;
    options.port = 0;
    options.sandboxPay = setup.sandboxPay;
    options.threads = 8;
    options.maxBodyBytes = setup.maxBodyBytes;
    options.publicUrl = setup.publicUrl;
    options.accounts = setup.accounts;
    http_ = std::make_unique<HttpServer>(options, *repository_, [this] { return now_.load(); }, *log_);
    port_ = http_->Bind();
    serving_ = std::thread([this] { http_->Serve(); });
  }

  void StopServer() {
    if (!http_) return;
    http_->Stop();
    serving_.join();
    http_.reset();
    repository_.reset();
  }

  std::filesystem::path DbPath() const { return dir_.Path() / "server.db"; }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client;
  }

  static ApiAnswer Parse(const httplib::Result& result) {
    ApiAnswer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.body = result->body;
    answer.json = Json::JObject::OptParse(result->body, nullptr);
    return answer;
  }

  // POSTs the form {"A": action, "P": params} to /api.
  ApiAnswer Api(const std::string& action, const std::string& params) const {
    auto client = Client();
    return Parse(client.Post("/api", httplib::Params{{"A", action}, {"P", params}}));
  }
  ApiAnswer Api(const std::string& action, const Json::JTokenPtr& params) const {
    return Api(action, params->ToString());
  }

  // A raw body with any content type.
  ApiAnswer Raw(const std::string& body, const std::string& contentType) const {
    auto client = Client();
    return Parse(client.Post("/api", body, contentType.c_str()));
  }

  // The number of rows of every table that a request can write.
  std::map<std::string, std::int64_t> RowCounts() const {
    store::Database db = store::Database::Open(DbPath().string());
    std::map<std::string, std::int64_t> counts;
    static constexpr const char* kTables[][2] = {
        {"sessions", "SELECT COUNT(*), COALESCE(SUM(beats), 0) FROM sessions"},
        {"session_logs", "SELECT COUNT(*), 0 FROM session_logs"},
        {"orders", "SELECT COUNT(*), SUM(status <> 'pending') FROM orders"},
        {"redeem_uses", "SELECT COUNT(*), 0 FROM redeem_uses"},
        {"redeem_codes", "SELECT COUNT(*), COALESCE(SUM(used), 0) FROM redeem_codes"},
        {"feedback", "SELECT COUNT(*), 0 FROM feedback"},
        {"feedback_replies", "SELECT COUNT(*), COUNT(read_at) FROM feedback_replies"},
        {"app_config", "SELECT COUNT(*), 0 FROM app_config"},
        {"products", "SELECT COUNT(*), 0 FROM products"},
    };
    for (const auto& [name, sql] : kTables) {
      store::Statement query = db.Prepare(sql);
      query.Step();
      counts[name] = query.Int(0) * 1000 + query.Int(1);
    }
    return counts;
  }

  store::Product AddProduct(std::int64_t id, double usd, double cny, std::int64_t order = 0,
                            const std::string& payload = "[[1000,100]]", const std::string& app = kApp) {
    store::Product product;
    product.appId = app;
    product.id = id;
    product.name = "Gems " + std::to_string(id);
    product.payload = payload;
    product.info = R"({"name":"Pack","desc":"A pack","img":"gems","type":0})";
    product.usPrice = usd;
    product.cnPrice = cny;
    product.order = order;
    repository_->UpsertProduct(product, now_);
    return product;
  }

  // An "open" report with the full identity of device `udid`.
  static Json::JObjectPtr OpenReport(const std::string& sid, const std::string& udid, std::int64_t time,
                                     const std::string& app = kApp) {
    auto params = Json::JObject::New();
    auto logs = Json::JArray::New();
    auto open = Json::JObject::New();
    open->Set("type", "open");
    open->Set("sid", sid);
    open->Set("time", time);
    logs->Add(open);
    params->Set("logs", logs);
    params->Set("time", time + 1);
    params->Set("appId", app);
    params->Set("pkgType", "linux");
    params->Set("pkgVersion", "100.0");
    params->Set("udid", udid);
    auto info = Json::JObject::New();
    info->Set("os", "Debian");
    params->Set("info", info);
    return params;
  }

  static Json::JObjectPtr Identity(const std::string& udid, const std::string& uid = "") {
    auto params = Json::JObject::New();
    params->Set("appId", kApp);
    params->Set("pkgType", "linux");
    params->Set("udid", udid);
    params->Set("uid", uid);
    return params;
  }

  TempDir dir_;
  LogLines logLines_;
  std::atomic<std::int64_t> now_ = kStart;
  std::unique_ptr<Log> log_;
  std::unique_ptr<store::SqliteRepository> repository_;
  std::unique_ptr<HttpServer> http_;
  std::thread serving_;
  int port_ = 0;
};

// Sends `request` as it is on a new connection to 127.0.0.1:port and returns everything the server
// answers until it closes the connection (ask with "Connection: close").
std::string RawExchange(int port, const std::string& request);

// The result of running the real program to its end.
struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs fizzblast-server with `args` and waits for it (at most `timeoutSeconds`).
ProgramRun RunProgram(const std::vector<std::string>& args, int timeoutSeconds = 30);

// A running fizzblast-server; its stdout's first line is read for the port.
class RunningProgram {
 public:
  explicit RunningProgram(const std::vector<std::string>& args);
  ~RunningProgram();
  int Port() const { return port_; }
  int Pid() const { return pid_; }
  // Sends the signal and waits for the end; returns the exit status (128 + signal when killed).
  int Signal(int signal);

 private:
  int pid_ = -1;
  int port_ = -1;
  int outFd_ = -1;
};

const char* ProgramPath();

}  // namespace server::testing
