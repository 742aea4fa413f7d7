/*
 * Builds refusals and formats them as one line of text; a line number of 0 or less leaves out the
 * "line" part.
 */
#include "game/board/LoadResult.h"

#include <utility>

LoadResult LoadResult::Fail(std::string source, int line, std::string reason) {
  LoadResult result;
  result.failed_ = true;
  result.source_ = std::move(source);
  result.line_ = line;
  result.reason_ = std::move(reason);
  return result;
}

std::string LoadResult::Message() const {
  if (!failed_) return {};
  if (line_ <= 0) return source_ + ": " + reason_;
  return source_ + " line " + std::to_string(line_) + ": " + reason_;
}
