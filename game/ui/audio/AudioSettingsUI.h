#pragma once
// The legacy audio switch: a component on a switch object named "MusicOn" or "SoundOn". Each time it
// becomes active it shows its first child (the "off" mark) exactly when the stored "Music" is 0.0
// (for "MusicOn"), or exactly when the stored "Sound" is 0 (for "SoundOn", which also sets the mixer
// from "Sound"). On objects with other names, or without children, it does nothing.

#include "engine/core/Component.h"

class AudioSettingsUI final : public engine::Component {
 protected:
  void OnEnable() override;
};
