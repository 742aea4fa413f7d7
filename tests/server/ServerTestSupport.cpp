/*
 * Starts the real program as a child process, and exchanges raw bytes with a server over TCP. Both
 * ways of starting it make a pipe, spawn with the arguments from Argv and close the parent's write
 * end. RunProgram then drains stdout and stderr until both end or time runs out, while
 * RunningProgram reads just the port line and keeps the process until Signal or its destructor
 * ends it. ExitStatus turns the wait status into one number for both.
 */
#include "tests/server/ServerTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

extern char** environ;

namespace server::testing {
namespace {

// The pointers borrow from args, so the result must not outlive it. The closing null marks the end
// of the list for posix_spawn.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(ProgramPath()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Follows the shell's habit for signals: a process killed by SIGKILL gives 128 + 9 = 137.
int ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

const char* ProgramPath() { return FIZZ_SERVER_PROGRAM; }

std::string RawExchange(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{10, 0};
  // A server that keeps the connection open makes recv fail after ten seconds; what has arrived
  // until then is still returned.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    std::size_t sent = 0;
    while (sent < request.size()) {
      // send may take only part of the data, so the loop goes on from where it stopped.
      // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE that would end
      // the test program.
      const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return answer;
}

ProgramRun RunProgram(const std::vector<std::string>& args, int timeoutSeconds) {
  int out[2];
  int err[2];
  // O_CLOEXEC keeps the pipe ends themselves out of the child; the copies that dup2 makes as 1 and
  // 2 do not carry the flag and stay open.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = -1;
  std::vector<char*> argv = Argv(args);
  const int spawned = posix_spawn(&pid, ProgramPath(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // As long as the parent holds a write end, reading would never reach the end of the output.
  close(out[1]);
  close(err[1]);
  if (spawned != 0) throw std::runtime_error("cannot start the program");

  ProgramRun run;
  // Both pipes are watched together, because a child blocked on one full pipe would never finish
  // writing to the other.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    // The short wait brings the loop back to its deadline even when the child prints nothing.
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so the finished pipe stays in the array without waking
        // it again.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  // A pipe still open here means that time ran out, and the exit code becomes 137.
  if (open > 0) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = ExitStatus(status);
  return run;
}

RunningProgram::RunningProgram(const std::vector<std::string>& args) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // Its log would drown the test's own output; the tests look at what it stores and answers.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = Argv(args);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, ProgramPath(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start the program");
  }
  pid_ = pid;
  outFd_ = out[0];

  // The first line on stdout is "port=N".
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{outFd_, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char c = 0;
    // Read byte by byte, so that nothing after the newline is taken from the pipe.
    if (read(outFd_, &c, 1) != 1) break;
    line += c;
  }
  // For "port=8123\n", substr(5) leaves "8123\n" and stoi stops at the newline.
  if (line.rfind("port=", 0) == 0) port_ = std::stoi(line.substr(5));
  if (port_ <= 0) {
    // The destructor does not run when a constructor throws, so the process has to be ended here.
    Signal(SIGKILL);
    throw std::runtime_error("the program printed no port line: " + line);
  }
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) Signal(SIGKILL);
  if (outFd_ >= 0) close(outFd_);
}

// Waits without a time limit, so send only a signal that ends the program. Once it has ended,
// further calls send nothing and return -1.
int RunningProgram::Signal(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  // The system may give the number to another process, so neither a later call nor the destructor
  // may signal it again.
  pid_ = -1;
  return ExitStatus(status);
}

}  // namespace server::testing
