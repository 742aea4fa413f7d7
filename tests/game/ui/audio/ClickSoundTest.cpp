/*
 * Taps real canvas buttons and checks which clip starts on which of two effect players: components
 * of the GameUI family play through the game's manager, those of the UI family through the shared
 * one. ClickHost adds a canvas to the common audio host and turns a tap into pointer input
 * followed by frames, after which the tests read the voices. The same sounds are also built from a
 * JSON template, played when an object is shown, and tried with the game's manager or the click
 * sound itself removed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Selectable.h"
#include "engine/canvas/UISystem.h"
#include "game/ui/audio/AutoAudioBtn.h"
#include "tests/game/ui/audio/AudioTestKit.h"

namespace {

using audiotest::AudioHost;
using audiotest::AudioTest;

// A host with a root canvas and buttons that can be tapped.
struct ClickHost : AudioHost {
  engine::GameObject* canvas = nullptr;

  // The AudioHost base is built first, so the engine and both managers already exist here.
  ClickHost() {
    canvas = engine::CreateUIObject(engine(), "Canvas", nullptr);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::CanvasScaler>();
  }
  // Leaves the Button component to the caller, because some cases add the click sound before it.
  engine::GameObject* ButtonObject(const std::string& name) {
    engine::GameObject* o = engine::CreateUIObject(engine(), name, canvas);
    o->GetComponent<engine::RectTransform>()->sizeDelta = {300, 300};
    o->AddComponent<engine::Image>();
    return o;
  }
  // Aims at the centre of the object's screen rectangle, then runs two frames before the caller
  // looks at the outcome.
  void Tap(engine::GameObject* o) {
    host->Tap(o->GetComponent<engine::RectTransform>()->ScreenRect().center());
    host->Step(2);
  }
  engine::AudioSource* UISfx() { return uiAudio->SfxPlayer->Source(); }
};

TEST_F(AudioTest, ButtonsPlayTheirFamilysClickWhenClicked) {
  struct Case {
    const char* what;
    bool shared;
    bool soundFirst;  // the click sound is added before the button
    const char* clip;
    const char* expected;
  };
  const Case cases[] = {
      {"game default", false, false, nullptr, "Audio_BtnClick"},
      {"game, sound added first", false, true, nullptr, "Audio_BtnClick"},
      {"game, own clip", false, false, "Audio/click", "click"},
      {"shared default", true, false, nullptr, "btndown"},
      {"shared, sound added first", true, true, nullptr, "btndown"},
  };
  for (const Case& c : cases) {
    ClickHost h;
    engine::GameObject* o = h.ButtonObject(c.what);
    int clicks = 0;
    // A null clip leaves the component's own default path in place, which is what the default
    // cases check.
    auto addSound = [&] {
      if (c.shared) {
        auto* s = o->AddComponent<UI::AutoAudioBtn>();
        if (c.clip) s->AudioClipPath = c.clip;
      } else {
        auto* s = o->AddComponent<GameUI::AutoAudioBtn>();
        if (c.clip) s->AudioClipPath = c.clip;
      }
    };
    if (c.soundFirst) addSound();
    // The test's own listener shows that the click sound does not displace other listeners.
    o->AddComponent<engine::Button>()->onClick.AddListener([&clicks] { ++clicks; });
    if (!c.soundFirst) addSound();
    // In the sound-first cases the button did not exist when the sound was added; one frame runs
    // before the tap in either order.
    h.host->Step();

    h.Tap(o);
    EXPECT_EQ(clicks, 1) << c.what;
    // Both players are checked, so a click that sounds through the wrong family, or through both,
    // fails.
    engine::AudioSource* played = c.shared ? h.UISfx() : h.Sfx();
    engine::AudioSource* other = c.shared ? h.Sfx() : h.UISfx();
    EXPECT_EQ(h.NamesOn(played), std::vector<std::string>{c.expected}) << c.what;
    EXPECT_TRUE(h.NamesOn(other).empty()) << c.what;
  }
}

TEST_F(AudioTest, TemplatesCarryTheClickSounds) {
  ClickHost h;
  // "Ok" replaces its default click with its own path, and "Shine" starts inactive so that its
  // sound waits until it is shown.
  const char* json = R"({
    "name": "Dialog",
    "children": [
      {"name": "Ok", "rect": {"size": [300, 300]},
       "components": [{"type": "Image"}, {"type": "Button"}, {"type": "GameUI.AutoAudioBtn", "AudioClipPath": "Audio/coins"}]},
      {"name": "Shine", "active": false, "components": [{"type": "UI.PlaySfxOnEnable", "clip": "Audio/btndown"}]}
    ]})";
  // Created before Instantiate so that it counts the warnings logged while the template is built.
  engine::LogCapture log;
  engine::GameObject* dialog =
      h.engine().GetSystem<engine::UISystem>()->templates().Instantiate(h.engine(), json, "Dialog", {h.canvas});
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  h.host->Step();
  h.Tap(dialog->FindChild("Ok"));
  EXPECT_EQ(h.NamesOn(h.Sfx()), std::vector<std::string>{"coins"});
  dialog->FindChild("Shine")->SetActive(true);
  EXPECT_EQ(h.NamesOn(h.UISfx()), std::vector<std::string>{"btndown"});
}

TEST_F(AudioTest, PlaySfxOnEnablePlaysEachTimeItsObjectIsShown) {
  ClickHost h;
  engine::GameObject* o = h.engine().CreateObject("Sparkle");
  o->SetActive(false);
  // The object is hidden at this point, so adding the component must not play anything.
  o->AddComponent<UI::PlaySfxOnEnable>("Audio/btndown");
  EXPECT_TRUE(h.NamesOn(h.UISfx()).empty());
  // No time passes inside the loop, so the voices add up to 1, 2 and 3; hiding the object does not
  // cut off a sound already started.
  for (int shown = 1; shown <= 3; ++shown) {
    o->SetActive(true);
    EXPECT_EQ(h.NamesOn(h.UISfx()).size(), static_cast<std::size_t>(shown));
    o->SetActive(false);
  }
  // Its sounds overlap like every effect, end by themselves, and stay silent at volume 0.
  h.host->RunFor(0.2f);
  EXPECT_TRUE(h.NamesOn(h.UISfx()).empty());
  h.uiAudio->SfxPlayer->SetVol(0);
  o->SetActive(true);
  EXPECT_TRUE(h.NamesOn(h.UISfx()).empty());
}

TEST_F(AudioTest, ClickSoundsDoNothingWithoutTheirManagerAndLeaveTheButtonWorking) {
  ClickHost h;
  engine::GameObject* o = h.ButtonObject("Lonely");
  int clicks = 0;
  o->AddComponent<engine::Button>()->onClick.AddListener([&clicks] { ++clicks; });
  o->AddComponent<GameUI::AutoAudioBtn>("Audio/no_such_click");
  h.host->Step();
  engine::LogCapture log;
  h.Tap(o);  // the game family's missing-clip error is logged, the click still counts
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Audio/no_such_click"));

  // Removes only the game's manager, the one this button's sound plays through.
  h.engine().Destroy(&h.audio->gameObject());
  h.host->Step();
  h.Tap(o);
  EXPECT_EQ(clicks, 2);
  // The button outlives its click sound.
  h.engine().Destroy(o->GetComponent<GameUI::AutoAudioBtn>());
  h.host->Step();
  h.Tap(o);
  EXPECT_EQ(clicks, 3);
}

}  // namespace
