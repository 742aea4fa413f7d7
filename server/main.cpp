// fizzblast-server: the game centre the game talks to, on one SQLite file.
//
//   fizzblast-server --db PATH [--listen ADDR] [--port N] [--sandbox-pay] [--threads N] [--max-body BYTES]
//                    [--verbose] [--password-memory-kib N] [--password-passes N]
//   fizzblast-server admin --db PATH COMMAND ...
//   fizzblast-server patch COMMAND --db PATH ...
//
// Once listening it prints one line "port=N" on stdout (the chosen port when --port 0), then logs on
// stderr. SIGINT or SIGTERM stop it after the requests in progress.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "server/Admin.h"
#include "server/HttpServer.h"
#include "server/PatchTool.h"
#include "server/Log.h"
#include "server/store/SqliteRepository.h"

namespace {

// The 8760 here restates the default that Serve sets, so the two must change together.
constexpr const char* kUsage = R"(usage: fizzblast-server --db PATH [options]
       fizzblast-server admin --db PATH COMMAND ...   (fizzblast-server admin --help)
       fizzblast-server patch COMMAND --db PATH ...   (fizzblast-server patch --help)
  --db PATH          the SQLite database file (created when missing)
  --listen ADDR      address to listen on (default 127.0.0.1)
  --port N           port (default 8760; 0 picks a free one); "port=N" is printed on stdout
  --sandbox-pay      enable POST /sandbox/pay, which marks orders paid without a store (local play only)
  --threads N        worker threads, one per open connection (default 256)
  --max-body BYTES   largest request body (default 2097152); larger ones get 413
  --public-url URL   the address clients reach this server at, put in patch download addresses
                     (default: http:// and the host the update check was sent to)
  --verbose          log every request, with parameters (secrets hidden)
  --password-memory-kib N   Argon2id memory per password hash (default 65536)
  --password-passes N       Argon2id passes (default 2); lower values only for tests
)";

// Succeeds only when the whole text is one decimal number from min to max, both included.
// from_chars stops at the first character that does not fit, so "8760x" leaves the end pointer at
// "x" and is refused. A number outside the range is still written to value, so value means nothing
// after false.
bool ParseNumber(const std::string& text, long long min, long long max, long long& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size() && !text.empty() && value >= min &&
         value <= max;
}

// Runs the server until it is stopped and returns the exit code. A bad command line throws
// std::invalid_argument, which main turns into the usage text and code 2; other exceptions give
// code 1. An option given twice keeps its last value.
int Serve(const std::vector<std::string>& args) {
  server::HttpOptions options;
  options.port = 8760;
  std::string db;
  bool verbose = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves i onto the option's value, so the loop's own step then passes it; call it just once
    // per option. arg was bound before i moves and still names the option.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + " needs a value");
      return args[++i];
    };
    long long number = 0;
    if (arg == "--db") {
      db = value();
    } else if (arg == "--listen") {
      options.listen = value();
    } else if (arg == "--port") {
      if (!ParseNumber(value(), 0, 65535, number)) throw std::invalid_argument("--port must be 0 to 65535");
      options.port = static_cast<int>(number);
    } else if (arg == "--threads") {
      if (!ParseNumber(value(), 1, 1024, number)) throw std::invalid_argument("--threads must be 1 to 1024");
      options.threads = static_cast<int>(number);
    } else if (arg == "--max-body") {
      if (!ParseNumber(value(), 1024, 1LL << 30, number)) {
        throw std::invalid_argument("--max-body must be 1024 to 1073741824");
      }
      options.maxBodyBytes = static_cast<std::size_t>(number);
      // The parameter limit may not exceed the body limit, so a small --max-body pulls it down and
      // a large one leaves it alone.
      options.maxParamsBytes = std::min(options.maxParamsBytes, options.maxBodyBytes);
    } else if (arg == "--public-url") {
      options.publicUrl = value();
      if ((options.publicUrl.rfind("http://", 0) != 0 && options.publicUrl.rfind("https://", 0) != 0) ||
          options.publicUrl.find_first_of(" \t\r\n") != std::string::npos) {
        throw std::invalid_argument("--public-url must be an http or https address");
      }
      while (!options.publicUrl.empty() && options.publicUrl.back() == '/') options.publicUrl.pop_back();
    } else if (arg == "--password-memory-kib") {
      if (!ParseNumber(value(), 8, 4 * 1024 * 1024, number)) {
        throw std::invalid_argument("--password-memory-kib must be 8 to 4194304");
      }
      // Widened before multiplying: the largest value, 4194304 KiB, is 4294967296 bytes, one more
      // than 32 bits can hold.
      options.accounts.passwordCost.memoryBytes = static_cast<std::size_t>(number) * 1024;
    } else if (arg == "--password-passes") {
      if (!ParseNumber(value(), 1, 64, number)) throw std::invalid_argument("--password-passes must be 1 to 64");
      options.accounts.passwordCost.passes = static_cast<std::uint64_t>(number);
    } else if (arg == "--sandbox-pay") {
      options.sandboxPay = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      // Options are handled in order, so a bad one before --help still throws, while a missing
      // --db does not matter.
      std::cout << kUsage;
      return 0;
    } else {
      throw std::invalid_argument("unknown option " + arg);
    }
  }
  if (db.empty()) throw std::invalid_argument("--db PATH is needed");

  // Signals are taken by one thread with sigwait, so no handler runs inside the server's threads.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit this mask, so it must be set before any are started. In a thread without
  // it, SIGTERM would take its default action and end the process at once.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  server::Log log(std::cerr, verbose);
  server::store::SqliteRepository repository(db);
  server::HttpServer http(options, repository, server::SystemClock(), log);
  const int port = http.Bind();
  // Bind comes first because only it knows the port chosen for --port 0. endl flushes, so a parent
  // reading a pipe gets the line at once.
  std::cout << "port=" << port << std::endl;
  log.Info("fizzblast-server listening on " + options.listen + " port " + std::to_string(port) + ", database " + db);

  std::atomic<bool> stopping = false;
  std::thread signals([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    stopping = true;
    log.Info("stopping on signal " + std::to_string(signal));
    http.Stop();
  });
  http.Serve();
  // If Serve returned without a signal, the thread would still sit in sigwait and the join would
  // hang. The blocked SIGTERM stays pending, so it is received even if the thread has not reached
  // sigwait yet.
  if (!stopping) pthread_kill(signals.native_handle(), SIGTERM);
  signals.join();
  log.Info("stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "admin") {
    // The mode word goes, so that the command is the first argument RunAdmin sees.
    args.erase(args.begin());
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
      std::cout << server::AdminUsage();
      // Asking for help is a success; giving no command prints the same text but counts as a usage
      // error.
      return args.empty() ? 2 : 0;
    }
    return server::RunAdmin(args, std::cout, std::cerr, server::SystemClock());
  }
  if (!args.empty() && args[0] == "patch") {
    args.erase(args.begin());
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
      std::cout << server::PatchUsage();
      return args.empty() ? 2 : 0;
    }
    return server::RunPatch(args, std::cout, std::cerr, server::SystemClock());
  }
  try {
    return Serve(args);
  } catch (const std::invalid_argument& error) {
    std::cerr << "fizzblast-server: " << error.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "fizzblast-server: " << error.what() << "\n";
    return 1;
  }
}
