#pragma once
// Shared set-up of the hot-update tests: temporary folders, the real fizzblast-server on a free
// loopback port (started as its own program, with its own database) and its patch tool, a folder laid
// out like the game's resources to publish, a listener that writes down what it hears, and frames
// stepped the way the game runs them (between frames the test sleeps only until a socket has news).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/net/Http.h"
#include "engine/testing/TestHost.h"
#include "game/services/update/IUpdateListener.h"

extern char** environ;

namespace ZynPlugin::Update::Testing {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& file, std::string_view content) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bytes that do not compress, so an archive of them is as large as they are.
inline std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
  }
  return bytes;
}

inline std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "fizz-update-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline int ExitStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Starts the server program with its stdout and stderr going to files; returns its pid. It ends with
// the test process (a test that crashes leaves no server behind). Everything the child needs is made
// before the fork: the child only opens, redirects and starts the program.
inline pid_t Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) {
  std::vector<std::string> copy = args;
  std::string program = FIZZ_SERVER_PROGRAM;
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const std::string outPath = out.string();
  const std::string errPath = err.string();
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + program);
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(127);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  return pid;
}

// Runs `fizzblast-server ARGS` to its end (the patch tool).
inline ToolRun RunServerTool(const std::vector<std::string>& args) {
  TempDir dir;
  const pid_t pid = Spawn(args, dir.path() / "out", dir.path() / "err");
  int status = 0;
  waitpid(pid, &status, 0);
  return {ExitStatus(status), ReadFile(dir.path() / "out"), ReadFile(dir.path() / "err")};
}

// The real reference server, on a free port of 127.0.0.1, stopped (SIGTERM) when it goes.
class ServerProcess {
 public:
  explicit ServerProcess(const fs::path& db) : log_(db.string() + ".log") {
    pid_ = Spawn({"--db", db.string(), "--port", "0", "--threads", "8"}, dir_.path() / "out", log_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      const std::string out = ReadFile(dir_.path() / "out");
      if (auto at = out.find("port="); at != std::string::npos && out.find('\n', at) != std::string::npos) {
        port_ = std::stoi(out.substr(at + 5));
        return;
      }
      usleep(5000);
    }
    Kill();
    throw std::runtime_error("the server did not start: " + ReadFile(log_));
  }
  ~ServerProcess() { Stop(SIGTERM); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string CheckUrl() const { return Url("/api/update/check"); }
  // What the server logged so far (one database's servers share the file).
  std::string Log() const { return ReadFile(log_); }
  // Ends it at once, as a crash or a pulled plug would.
  void Kill() { Stop(SIGKILL); }

 private:
  void Stop(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  TempDir dir_;
  fs::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Publishes `folder` as the next patch level of `versionCode` into the database; the tool's output.
inline std::string Publish(const fs::path& db, int versionCode, const fs::path& folder,
                           const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {
      "patch", "publish", "--db", db.string(), "--version-code", std::to_string(versionCode), folder.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  ToolRun run = RunServerTool(args);
  if (run.exitCode != 0) throw std::runtime_error("publish failed: " + run.err);
  return run.out;
}

// Everything a listener hears, one line per call.
class RecordingListener : public IUpdateListener {
 public:
  std::vector<std::string> events;
  // Downloads at once when patches are found, as the game's listener does.
  bool download = true;
  std::function<void()> onFindPatch;
  std::function<void(const std::string&, float, int, int)> onProgress;

  void OnPassUpdate() override { events.push_back("pass"); }
  void OnFindMainUpdate(const std::string& info) override { events.push_back("main:" + info); }
  void OnFindPatchUpdate(const std::string& info, float size) override {
    events.push_back("find:" + info + ":" + std::to_string(static_cast<long long>(size)));
    if (onFindPatch) onFindPatch();
  }
  void OnPatchDownloadProgress(const std::string& name, float progress, int current, int total) override {
    if (onProgress) onProgress(name, progress, current, total);
    // Only the whole steps, so that the record does not depend on how the bytes arrived.
    if (progress >= 1.0f) {
      events.push_back("done:" + name + ":" + std::to_string(current) + "/" + std::to_string(total));
    }
  }
  void OnPatchDownloadFail(const std::string& error) override { events.push_back("fail:" + error); }
  void OnPatchDownloadFinish() override { events.push_back("finish"); }
  void OnVerifyStart() override { events.push_back("verify"); }
  void OnVerifyFail() override { events.push_back("verifyFail"); }
  void OnVerifySuccess() override { events.push_back("verifyOk"); }
  void OnError(const std::string& error) override { events.push_back("error:" + error); }

  bool Heard(const std::string& prefix) const {
    for (const std::string& event : events) {
      if (event.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};

inline double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Frames until done() holds (false after `wallSeconds` of real time).
inline bool StepUntil(engine::TestHost& host, const std::function<bool()>& done, double wallSeconds = 20) {
  auto* http = host.engine().GetSystem<engine::Http>();
  const double end = WallSeconds() + wallSeconds;
  while (!done()) {
    if (WallSeconds() > end) return false;
    if (http) http->WaitForActivity(2);
    host.Step();
  }
  return true;
}

}  // namespace ZynPlugin::Update::Testing
