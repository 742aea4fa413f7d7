// Requests per second and latency of fizzblast-server's two busiest calls, on loopback:
// "Client.Report" (every start of the game; here each one opens a new session, the heaviest kind) and
// "Order.GetPayResult" (every start and every purchase; here nearly always nothing to hand out, as in
// play). The server runs in this process on a temporary database; each client is a thread with its
// own kept-alive connection sending one request after another.
//
//   bench_server [--seconds S] [--clients 1,16,128] [--threads N]
//
// Prints one line per action and client count: requests, requests per second, p50, p99 and the
// slowest latency.

#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/store/SqliteRepository.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kApp = "048E8BFF5F7891FD18529181879F3A36";

struct Result {
  std::size_t requests = 0;
  std::size_t errors = 0;
  double seconds = 0;
  double p50 = 0;
  double p99 = 0;
  double max = 0;
};

std::string ReportParams(int client, std::size_t n) {
  const std::string sid = "bench-" + std::to_string(client) + "-" + std::to_string(n);
  return std::string(R"({"logs":[{"type":"open","sid":")") + sid +
         R"(","time":1700000000}],"time":1700000001,"appId":")" + kApp +
         R"(","pkgType":"linux","pkgVersion":"100.0","udid":"BENCH-)" + std::to_string(client) +
         R"(","info":{"os":"Debian 12","cores":8}})";
}

std::string PayResultParams(int client, std::size_t) {
  return std::string(R"({"appId":")") + kApp + R"(","pkgType":"linux","udid":"BENCH-)" + std::to_string(client) +
         R"(","uid":""})";
}

// The latencies are those of every request that overlaps the measured window, however early it
// started or late it ended, so a client the server leaves waiting shows instead of vanishing; the rate
// counts the requests that ended inside the window.
Result Run(int port, const std::string& action, std::string (*params)(int, std::size_t), int clients,
           double seconds) {
  const auto windowStart = Clock::now() + std::chrono::milliseconds(300);
  const auto windowEnd = windowStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
  std::vector<std::size_t> errors(static_cast<std::size_t>(clients), 0);
  std::vector<std::size_t> ended(static_cast<std::size_t>(clients), 0);
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_connection_timeout(5);
      client.set_read_timeout(10);
      auto& mine = latencies[static_cast<std::size_t>(c)];
      mine.reserve(200000);
      for (std::size_t n = 0;; ++n) {
        const httplib::Params form{{"A", action}, {"P", params(c, n)}};
        const auto started = Clock::now();
        if (started >= windowEnd) break;
        const auto result = client.Post("/api", form);
        const auto finished = Clock::now();
        if (finished <= windowStart) continue;
        mine.push_back(std::chrono::duration<double, std::milli>(finished - started).count());
        if (finished <= windowEnd) ++ended[static_cast<std::size_t>(c)];
        const bool ok = result && result->status == 200 && result->body.rfind("{\"P\":", 0) == 0;
        if (!ok && ++errors[static_cast<std::size_t>(c)] <= 2) {
          std::fprintf(stderr, "error: %s\n",
                       result ? (std::to_string(result->status) + " " + result->body.substr(0, 120)).c_str()
                              : httplib::to_string(result.error()).c_str());
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  Result result;
  std::vector<double> all;
  for (const auto& mine : latencies) all.insert(all.end(), mine.begin(), mine.end());
  for (std::size_t e : errors) result.errors += e;
  for (std::size_t n : ended) result.requests += n;
  result.seconds = seconds;
  if (!all.empty()) {
    std::sort(all.begin(), all.end());
    result.p50 = all[all.size() / 2];
    result.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    result.max = all.back();
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 2;
  std::vector<int> clientCounts = {1, 16, 128};
  server::HttpOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--seconds") {
      seconds = std::clamp(std::stod(value), 0.2, 30.0);
    } else if (name == "--threads") {
      options.threads = std::clamp(std::stoi(value), 1, 1024);
    } else if (name == "--clients") {
      clientCounts.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) clientCounts.push_back(std::clamp(std::stoi(item), 1, 512));
    } else {
      std::fprintf(stderr, "usage: bench_server [--seconds S] [--clients 1,16,128] [--threads N]\n");
      return 2;
    }
  }

  std::string dir = (std::filesystem::temp_directory_path() / "fizz-server-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  int status = 0;
  {
    server::Log log([](const std::string& line) { std::fputs(line.c_str(), stderr); }, false);
    server::store::SqliteRepository repository(std::filesystem::path(dir) / "bench.db");
    repository.SetConfig(kApp, "SupportIAP", "true", 1700000000);
    repository.SetConfig(kApp, "hbTime", "60", 1700000000);
    options.port = 0;
    server::HttpServer http(options, repository, server::SystemClock(), log);
    const int port = http.Bind();
    std::thread serving([&] { http.Serve(); });

    std::printf("fizzblast-server on 127.0.0.1:%d, %d worker threads, %.1f s per run\n", port, options.threads,
                seconds);
    std::printf("%-20s %7s %9s %10s %9s %9s %9s %7s\n", "action", "clients", "requests", "req/s", "p50 ms", "p99 ms",
                "max ms", "errors");
    for (const auto& [action, params] : {std::pair{"Client.Report", &ReportParams},
                                         std::pair{"Order.GetPayResult", &PayResultParams}}) {
      for (int clients : clientCounts) {
        const Result result = Run(port, action, params, clients, seconds);
        std::printf("%-20s %7d %9zu %10.0f %9.3f %9.3f %9.3f %7zu\n", action, clients, result.requests,
                    static_cast<double>(result.requests) / result.seconds, result.p50, result.p99, result.max,
                    result.errors);
        std::fflush(stdout);
        if (result.errors) status = 1;
      }
    }
    http.Stop();
    serving.join();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}
