/*
 * Walks the sound catalogue, loads the .wav of each entry from the resources folder and plays it
 * as a one-shot on a single shared source, then takes one engine step and looks for audio errors
 * in the log.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/runtime/Platform.h"
#include "engine/testing/TestHost.h"
#include "tools/sound/Catalogue.h"

namespace {

// Every clip of the sound catalogue loads through the engine's audio and plays to its end.
TEST(Resources, EveryCatalogueClipPlaysThroughTheEngine) {
  engine::TestHost host;
  auto* audio = host.engine().GetSystem<engine::Audio>();
  ASSERT_NE(audio, nullptr);
  const auto dir = host.engine().GetSystem<engine::Platform>()->paths().ResourcesDir();
  auto* source = host.engine().CreateObject("Speaker")->AddComponent<engine::AudioSource>();
  for (const auto& info : soundgen::kCatalogue) {
    auto clip = audio->LoadClip((dir / (std::string(info.path) + ".wav")).string());
    // Stops at the first clip that fails to load, because the next line dereferences it.
    ASSERT_NE(clip, nullptr) << info.path;
    EXPECT_GT(clip->duration(), 0.01f) << info.path;
    source->PlayOneShot(clip);
  }
  host.Step();
  EXPECT_FALSE(host.log().Contains(engine::LogLevel::Error, "Audio"));
}

}  // namespace
