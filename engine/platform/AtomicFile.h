#pragma once
// Replacing a file so that a crash or a full disk never leaves a half-written one behind.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Writes `content` to a new temporary file beside `file` (mode 0600), flushes it to disk, then renames it
// over `file`; creates the parent directory when missing. On any failure logs an error naming the file
// and the reason, removes the temporary file, leaves the old `file` untouched and returns false. Given
// `reason`, it stores the reason there ("renaming failed (Is a directory)") instead of logging, for a
// caller that reports failures itself.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content, std::string* reason = nullptr);

}  // namespace engine
