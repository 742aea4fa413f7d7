/*
 * Stores a clip's path, length and native sound; a negative or NaN duration becomes 0, so lengths
 * are never negative.
 */
#include "engine/audio/AudioClip.h"

#include <filesystem>
#include <utility>

namespace engine {

AudioClip::AudioClip(std::string path, float duration, std::shared_ptr<void> native)
    : path_(std::move(path)), duration_(duration > 0 ? duration : 0), native_(std::move(native)) {}

std::string AudioClip::name() const { return std::filesystem::path(path_).stem().string(); }

}  // namespace engine
