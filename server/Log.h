#pragma once
// The server's log: one line per event, written whole under a lock so threads never interleave.
//
// Request parameters reach the log only in verbose mode and only through Redacted, which hides every
// member named like a secret (password, token, key, ...), at any depth.

#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "game/client/json/Json.h"

namespace server {

class Log {
 public:
  // Each whole line (ending in "\n") goes to `sink`, one call at a time. Debug lines only when verbose.
  using Sink = std::function<void(const std::string& line)>;
  Log(Sink sink, bool verbose) : sink_(std::move(sink)), verbose_(verbose) {}
  // Writes to `out`, which must outlive the log.
  Log(std::ostream& out, bool verbose)
      : Log([&out](const std::string& line) { out << line << std::flush; }, verbose) {}

  void Info(std::string_view line) { Write("info", line); }
  void Warn(std::string_view line) { Write("warn", line); }
  void Error(std::string_view line) { Write("error", line); }
  void Debug(std::string_view line) {
    if (verbose_) Write("debug", line);
  }
  bool Verbose() const { return verbose_; }

 private:
  void Write(std::string_view level, std::string_view line);

  std::mutex mutex_;
  Sink sink_;
  bool verbose_;
};

// Whether a member of that name may hold a secret (case-insensitive: "password", "pwd", "token",
// "secret", "key", "auth", "sign", "cookie", "credential", "ticket" anywhere in the name).
bool IsSecretName(std::string_view name);

// The compact JSON text of `token` with the value of every secret-named member replaced by "***".
std::string Redacted(const ZynPlugin::Data::Json::JToken& token);

// Text made safe for a terminal or a log line: control characters (and DEL) as \xHH, the rest (UTF-8
// included) as it is; cut to `limit` bytes with "..." after.
std::string Printable(std::string_view text, std::size_t limit = 200);

}  // namespace server
