#pragma once
// Runs the real fizzblast program, as a person, a script or CI would, and keeps what it printed.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace apptest {

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// `env` (such as "LC_ALL=zh_CN.UTF-8 FIZZ_RESOURCES=/tmp/r") goes in front of the command; `args` are
// passed through the shell as they are.
inline ProgramRun RunProgram(const std::string& args, const std::string& env = "") {
  ProgramRun run;
  const std::filesystem::path errFile =
      std::filesystem::temp_directory_path() / ("fizz_program_err_" + std::to_string(getpid()) + ".txt");
  // A program that hangs fails its test instead of holding the whole run up.
  const std::string cmd = "timeout 120 " + (env.empty() ? "" : "env " + env + " ") + std::string(FIZZBLAST_EXE) + " " +
                          args + " 2>" + errFile.string();
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(errFile);
  return run;
}

}  // namespace apptest
