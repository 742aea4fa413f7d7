#pragma once
// The outcome of reading a shipped data file (a level, the item table, the editor settings): success,
// or the file, the line and the reason it was refused. Callers must look at it.

#include <string>

class [[nodiscard]] LoadResult {
 public:
  static LoadResult Ok() { return LoadResult(); }
  // A refusal. line is 1-based; 0 when the fault belongs to the whole file (missing, unreadable).
  static LoadResult Fail(std::string source, int line, std::string reason);

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  // The resource name as the game addresses it ("Levels/12", "data/items.json"); empty on success.
  const std::string& source() const { return source_; }
  int line() const { return line_; }
  const std::string& reason() const { return reason_; }
  // "Levels/12 line 5: bad number \"x\" in STARS", or "Levels/12: missing" for line 0; empty on success.
  std::string Message() const;

 private:
  LoadResult() = default;

  bool failed_ = false;
  std::string source_;
  int line_ = 0;
  std::string reason_;
};
