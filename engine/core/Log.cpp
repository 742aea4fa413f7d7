/*
 * Keeps the process-wide log state and passes entries to sinks. The level helpers go through
 * Write, which builds one LogEntry, prints it to stderr when the console flag is on, then calls
 * the installed sinks in the order they were added. LogCapture is such a sink: its constructor
 * installs a lambda that appends to entries_, its destructor removes it by id, and its queries
 * scan what was stored.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {

struct SinkSlot {
  int id;
  Log::Sink sink;
};

struct LogState {
  std::vector<SinkSlot> sinks;
  int nextId = 1;
  bool console = true;
};

// A function-local static is built on first use, so code that logs during static initialisation
// finds it ready.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Plain: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Exception: return "exception";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string_view message) {
  LogState& state = State();
  // The entry owns a copy of the text: a string_view need not end in a null, which the %s below
  // relies on.
  LogEntry entry{level, std::string(message)};
  if (state.console) {
    std::fprintf(stderr, "[%s] %s\n", LevelName(level), entry.message.c_str());
  }
  // Copy so that a sink removed by another sink's call does not invalidate the loop.
  std::vector<SinkSlot> sinks = state.sinks;
  for (const SinkSlot& slot : sinks) slot.sink(entry);
}

void Log::Info(std::string_view message) { Write(LogLevel::Plain, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }
void Log::Exception(std::string_view message) { Write(LogLevel::Exception, message); }

int Log::AddSink(Sink sink) {
  LogState& state = State();
  // Ids count up from 1, so the id of a removed sink does not match one added later.
  int id = state.nextId++;
  state.sinks.push_back({id, std::move(sink)});
  return id;
}

void Log::RemoveSink(int id) {
  auto& sinks = State().sinks;
  std::erase_if(sinks, [id](const SinkSlot& s) { return s.id == id; });
}

void Log::SetConsole(bool on) { State().console = on; }

LogCapture::LogCapture() {
  sink_ = Log::AddSink([this](const LogEntry& e) { entries_.push_back(e); });
}

LogCapture::~LogCapture() { Log::RemoveSink(sink_); }

bool LogCapture::Contains(std::string_view text) const {
  for (const LogEntry& e : entries_) {
    if (e.message.find(text) != std::string::npos) return true;
  }
  return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (const LogEntry& e : entries_) {
    if (e.level == level && e.message.find(text) != std::string::npos) return true;
  }
  return false;
}

std::size_t LogCapture::Count(LogLevel level) const {
  std::size_t n = 0;
  for (const LogEntry& e : entries_) n += e.level == level ? 1 : 0;
  return n;
}

}  // namespace engine
