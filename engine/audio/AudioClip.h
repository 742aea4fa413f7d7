#pragma once
// A loaded sound: an asset shared by every source that plays it.
//
// Clips come from Audio::LoadClip, which caches them by path; they are assets, not game objects, so
// they are shared (std::shared_ptr) rather than held through Ref. A clip may outlive its Audio: it
// then only answers questions.

#include <memory>
#include <string>

namespace engine {

class AudioClip {
 public:
  // native is the back end's decoded sound (empty for the silent back end); the clip shares it with
  // the channels that play it, so it is freed only when both are done.
  AudioClip(std::string path, float duration, std::shared_ptr<void> native = {});

  // The path it was loaded from, as given to LoadClip.
  const std::string& path() const { return path_; }
  // The file name without folder and extension ("Audio_BtnClick").
  std::string name() const;
  // Length in seconds; a non-looping play ends after this much unscaled time.
  float duration() const { return duration_; }
  const std::shared_ptr<void>& native() const { return native_; }

 private:
  std::string path_;
  float duration_ = 0;
  std::shared_ptr<void> native_;
};

}  // namespace engine
