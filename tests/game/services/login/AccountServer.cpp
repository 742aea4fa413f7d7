/*
 * Runs the account server as a child process and talks to it through pipes, files, signals and
 * loopback HTTP. The constructor forks the program, then reads the first line of its stdout to
 * learn the port. Stop signals the child and reaps it. Admin forks the same program for one
 * command on the same database, taking its stdout from a pipe and its stderr from a file. The
 * fetch, fixed-answer and port helpers share no state with the server object.
 */
#include "tests/game/services/login/AccountServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/engine/net/LocalServers.h"

namespace logintest {

namespace fs = std::filesystem;

namespace {

// Steady time, so changing the system clock cannot stretch or cut a deadline. Only differences
// between two readings mean anything.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs the program with args; stdout into `outFd`, stderr appended to `errFile`. Everything the child
// needs is made before fork: the test process has threads, so the child only makes async-signal-safe calls.
int Spawn(const std::vector<std::string>& args, int outFd, const fs::path& errFile) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string err = errFile.string();
  const pid_t pid = fork();
  // The parent returns here, with the child's pid or with -1 when fork failed.
  if (pid != 0) return pid;
  const int devNull = open("/dev/null", O_RDWR);
  dup2(devNull, STDIN_FILENO);
  // dup2 clears close-on-exec on the copy, so stdout survives execv while the pipe's original
  // descriptors close.
  dup2(outFd, STDOUT_FILENO);
  const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  dup2(errFd >= 0 ? errFd : devNull, STDERR_FILENO);
  execv(argv[0], argv.data());
  // Reached only when execv failed. _exit skips the exit handlers and stdio buffers copied from
  // the test process.
  _exit(127);
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything the descriptor gives until it closes, or the first line when `lineOnly`, within the time.
std::string ReadFrom(int fd, double seconds, bool lineOnly) {
  std::string text;
  const double end = WallSeconds() + seconds;
  while (!lineOnly || text.find('\n') == std::string::npos) {
    // Worked out again on each pass, so a child that trickles bytes cannot extend the total time.
    const int left = static_cast<int>((end - WallSeconds()) * 1000);
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, lineOnly ? 1 : sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

AccountServer::AccountServer(fs::path db) : db_(std::move(db)), logFile_(db_.string() + ".log") {
  const std::vector<std::string> args{
      FIZZ_SERVER_PROGRAM, "--db", db_.string(), "--port", "0", "--password-memory-kib", "64",
      "--password-passes", "1",    "--threads",  "16"};
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  pid_ = Spawn(args, out[1], logFile_);
  // The parent's write end must go, or the read below would not see end of file when the child
  // dies early.
  close(out[1]);
  const std::string line = ReadFrom(out[0], 10, true);
  close(out[0]);
  // "port=40123" gives 40123. Any other first line, or none in time, leaves the port at 0 and the
  // child is stopped.
  if (line.rfind("port=", 0) == 0) port_ = std::atoi(line.c_str() + 5);
  if (port_ <= 0) Stop();
}

AccountServer::~AccountServer() { Stop(); }

std::string AccountServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void AccountServer::Stop() {
  // Makes a second Stop harmless, and keeps kill from getting -1, which would signal every process
  // it may.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  const double end = WallSeconds() + 10;
  // WNOHANG gives 0 while the child runs. After ten seconds it is killed, and the blocking wait
  // still reaps it.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (WallSeconds() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    usleep(2000);
  }
  pid_ = -1;
  port_ = 0;
}

std::string AccountServer::Log() const { return ReadAll(logFile_); }

AdminRun AccountServer::Admin(const std::vector<std::string>& args) const {
  AdminRun run;
  std::vector<std::string> argv{FIZZ_SERVER_PROGRAM, "admin", "--db", db_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const fs::path errFile = db_.string() + ".admin.err";
  std::error_code ec;
  // Spawn appends, so the messages of an earlier command would otherwise be read as this one's.
  fs::remove(errFile, ec);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  const int pid = Spawn(argv, out[1], errFile);
  close(out[1]);
  // Drained before waitpid: a child blocked on a full pipe would never exit.
  run.out = ReadFrom(out[0], 30, false);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A signal's number is added to 128, so SIGKILL (9) reads as 137.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = ReadAll(errFile);
  return run;
}

Page Fetch(const std::string& url) {
  Page page;
  const std::string prefix = "http://127.0.0.1:";
  if (url.rfind(prefix, 0) != 0) return page;
  const std::size_t slash = url.find('/', prefix.size());
  if (slash == std::string::npos) return page;
  httplib::Client client("127.0.0.1", std::atoi(url.substr(prefix.size(), slash - prefix.size()).c_str()));
  client.set_connection_timeout(5);
  client.set_read_timeout(10);
  const auto result = client.Get(url.substr(slash));
  if (!result) return page;
  page.status = result->status;
  page.body = result->body;
  return page;
}

struct FixedAnswerService::Impl {
  explicit Impl(std::string body)
      : server([body = std::move(body)](httplib::Server& s) {
          s.Post(R"(/.*)", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
          });
        }) {}
  fizztest::LocalHttpServer server;
};

FixedAnswerService::FixedAnswerService(std::string body) : impl_(std::make_unique<Impl>(std::move(body))) {}
// Defined where Impl is complete, as unique_ptr needs to delete it.
FixedAnswerService::~FixedAnswerService() = default;
std::string FixedAnswerService::Url() const { return impl_->server.Url(""); }

int UnusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int port = 0;
  socklen_t size = sizeof address;
  // The port in the address is still 0, so the kernel picks a free one and getsockname reads it
  // back.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace logintest
