/*
 * Runs the server program as a child process and gives tests its port, its log and the results of
 * its admin command. Spawn forks and execs with stdout on a pipe and stderr in a file beside the
 * database. The FizzServer constructor reads one line from that pipe to learn the port and stops
 * the child if none comes, while Admin drains the pipe to its end and then collects the exit code.
 * Stop, Kill and the destructor share End, which reaps the child and clears its process id and
 * port.
 */
#include "tests/game/services/gamecentre/FizzServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fizztest {

namespace fs = std::filesystem;

namespace {

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs the program with args; stdout into `outFd` (or /dev/null), stderr appended to `errFile`.
// Everything the child needs is made before fork: the test process has threads, so the child may
// only make async-signal-safe calls.
int Spawn(const std::vector<std::string>& args, int outFd, const fs::path& errFile) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string err = errFile.string();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // A test process that dies (a crash, a sanitizer's abort) takes its server with it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The death signal covers only what happens after prctl; a parent that died between fork and
  // prctl shows here as a changed parent id.
  if (getppid() != parent) _exit(127);
  const int devNull = open("/dev/null", O_RDWR);
  dup2(devNull, STDIN_FILENO);
  dup2(outFd >= 0 ? outFd : devNull, STDOUT_FILENO);
  const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  dup2(errFd >= 0 ? errFd : devNull, STDERR_FILENO);
  // Returns only when the program cannot be run. _exit then leaves out the exit handlers and stdio
  // buffers the child copied from the test process.
  execv(argv[0], argv.data());
  _exit(127);
}

// Reads what the descriptor gives until a line ends, the descriptor closes or the time is up.
std::string ReadLine(int fd, double seconds) {
  std::string line;
  const double end = WallSeconds() + seconds;
  while (line.find('\n') == std::string::npos) {
    const int left = static_cast<int>((end - WallSeconds()) * 1000);
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  return line;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "fizz-gc-XXXXXX").string();
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string FizzServer::Program() {
  if (const char* program = std::getenv("FIZZ_SERVER_PROGRAM"); program && *program) return program;
#ifdef FIZZ_SERVER_PROGRAM
  return FIZZ_SERVER_PROGRAM;
#else
  return {};
#endif
}

FizzServer::FizzServer(Def def) : def_(std::move(def)) {
  const std::string program = Program();
  if (program.empty() || def_.db.empty()) return;
  logFile_ = def_.db.string() + ".log";
  std::vector<std::string> args{program, "--db", def_.db.string(), "--port", std::to_string(def_.port)};
  if (def_.sandboxPay) args.push_back("--sandbox-pay");
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  pid_ = Spawn(args, out[1], logFile_);
  // With this copy of the write end open, a server that dies at once would never show as end of
  // file, and ReadLine would sit out its 10 seconds.
  close(out[1]);
  const std::string line = ReadLine(out[0], 10);
  close(out[0]);
  // "port=41234" gives 41234; another line, or none, leaves port_ at 0 and the child is stopped.
  if (line.rfind("port=", 0) == 0) port_ = std::atoi(line.c_str() + 5);
  if (port_ <= 0) Stop();
}

FizzServer::~FizzServer() { Stop(); }

std::string FizzServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FizzServer::Stop() { End(SIGTERM); }

void FizzServer::Kill() { End(SIGKILL); }

void FizzServer::End(int signal) {
  if (pid_ <= 0) return;
  kill(pid_, signal);
  int status = 0;
  const double end = WallSeconds() + 10;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (WallSeconds() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    usleep(2000);
  }
  // Once reaped, the number may belong to another process, so it is forgotten. This also makes a
  // second Stop, or the destructor after Kill, do nothing.
  pid_ = -1;
  port_ = 0;
}

std::string FizzServer::Log() const { return logFile_.empty() ? std::string() : ReadAll(logFile_); }

AdminRun FizzServer::Admin(const fs::path& db, const std::vector<std::string>& args) {
  AdminRun run;
  const std::string program = Program();
  if (program.empty()) return run;
  std::vector<std::string> argv{program, "admin", "--db", db.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const fs::path errFile = db.string() + ".admin.err";
  std::error_code ec;
  // Spawn appends to the file, so an older run's messages would show up in run.err.
  fs::remove(errFile, ec);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  const int pid = Spawn(argv, out[1], errFile);
  close(out[1]);
  const double end = WallSeconds() + 30;
  char buffer[4096];
  // Reading comes before waitpid: a command that fills the pipe would block on its write while the
  // test blocked on its end.
  for (;;) {
    const int left = static_cast<int>((end - WallSeconds()) * 1000);
    if (left <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, left) <= 0) break;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit code 3 gives 3; death by SIGKILL (9) gives 137, as a shell reports it.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = ReadAll(errFile);
  return run;
}

int UnusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free one, which getsockname reads back; a failed step returns 0.
  address.sin_port = 0;
  int port = 0;
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace fizztest
