#pragma once
// The game's log: plain, warning, error and exception entries.
//
// The log is process-wide on purpose: modules, parsers and the engine all write to it, and tests
// capture it with LogCapture. Entries go to every installed sink; the default sink prints to stderr.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Plain, Warning, Error, Exception };

struct LogEntry {
  LogLevel level;
  std::string message;
};

class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;

  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Exception(std::string_view message);
  static void Write(LogLevel level, std::string_view message);

  // Adds a sink; returns an id for RemoveSink. Sinks must not write to the log themselves.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);

  // Turns the stderr sink on or off (headless tests keep it on; benchmarks turn it off).
  static void SetConsole(bool on);

  static const char* LevelName(LogLevel level);
};

// Collects every entry written while it lives; used by tests to search the log.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& entries() const { return entries_; }
  // True when some entry of the level (any level when omitted) contains the text.
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  std::size_t Count(LogLevel level) const;
  void Clear() { entries_.clear(); }

 private:
  int sink_ = 0;
  std::vector<LogEntry> entries_;
};

}  // namespace engine
