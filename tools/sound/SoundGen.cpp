// soundgen: synthesises every clip of the game's sound catalogue.
// Usage: soundgen <resources dir>. Writes <resources dir>/<clip path>.wav for each clip (effects mono,
// music stereo, 16-bit 44.1 kHz) and <resources dir>/Audio/manifest.txt listing them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tools/sound/Catalogue.h"
#include "tools/sound/Clips.h"
#include "tools/sound/Wav.h"

namespace fs = std::filesystem;

namespace soundgen {
namespace {

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

// Recipes and the catalogue must name the same clips, so the game never asks for a missing one.
void CheckAgainstCatalogue(const std::vector<EffectRecipe>& recipes) {
  std::set<std::string_view> made;
  for (const EffectRecipe& recipe : recipes) {
    if (!made.insert(recipe.path).second) throw std::runtime_error("clip made twice: " + std::string(recipe.path));
  }
  std::set<std::string_view> wanted;
  for (const ClipInfo& clip : kCatalogue) {
    if (!clip.music) wanted.insert(clip.path);
  }
  if (made != wanted) throw std::runtime_error("effect recipes and the sound catalogue differ");
}

int Run(const fs::path& root) {
  const std::vector<EffectRecipe> recipes = EffectRecipes();
  CheckAgainstCatalogue(recipes);
  struct Job {
    std::string path;
    std::function<std::vector<std::uint8_t>()> render;
  };
  std::vector<Job> jobs;
  for (const EffectRecipe& recipe : recipes) {
    jobs.push_back({std::string(recipe.path), [recipe] {
                      Buffer samples = recipe.make();
                      NormalizePeak(samples, recipe.peakDb);
                      return EncodeWav(samples, 1, kSampleRate);
                    }});
  }
  jobs.push_back({"Audio/Music_Menu", [] { return EncodeWav(MenuMusic(), 2, kSampleRate); }});
  jobs.push_back({"Audio/Music_Game", [] { return EncodeWav(GameMusic(), 2, kSampleRate); }});

  // The two music loops dominate; give each its own thread and share the effects over the rest.
  std::vector<std::exception_ptr> errors(jobs.size());
  {
    const unsigned workers = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::jthread> threads;
    for (unsigned w = 0; w < workers; ++w) {
      threads.emplace_back([&, w] {
        for (std::size_t i = jobs.size(); i-- > 0;) {
          if (i % workers != w) continue;
          try {
            WriteBytes(root / (jobs[i].path + ".wav"), jobs[i].render());
          } catch (...) {
            errors[i] = std::current_exception();
          }
        }
      });
    }
  }
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  std::string manifest;
  for (const ClipInfo& clip : kCatalogue) manifest += std::string(clip.path) + ".wav\n";
  std::ofstream file(root / "Audio" / "manifest.txt", std::ios::binary | std::ios::trunc);
  file << manifest;
  if (!file.flush()) throw std::runtime_error("cannot write the audio manifest");
  return 0;
}

}  // namespace
}  // namespace soundgen

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen <resources dir>\n");
    return 2;
  }
  try {
    return soundgen::Run(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "soundgen: %s\n", error.what());
    return 1;
  }
}
