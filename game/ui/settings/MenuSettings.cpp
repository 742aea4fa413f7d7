/*
 * Runs the settings dialog: sound and music switches plus optional redeem and feedback buttons.
 * Each optional button needs both a configuration flag and a link to open, and the pair is worked
 * out again on enable and on every configuration change. Enabling shows the banner ads and
 * disabling hides them, so the two calls stay paired.
 */
#include "game/ui/settings/MenuSettings.h"

#include <string>
#include <vector>

#include "game/client/Client.h"
#include "game/client/ClientConfig.h"
#include "game/ui/Modules.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/audio/AudioSettings.h"

namespace GameUI {
namespace {

// The live client's configuration, else the defaults a fresh one would have.
const GameClient::ClientConfig& Config() {
  // Static, because the function returns a reference that must outlive the call.
  static const GameClient::ClientConfig defaults;
  return GameClient::Client::Ins ? GameClient::Client::Ins->Config : defaults;
}

void Show(engine::Ref<engine::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

}  // namespace

SettingsLinks& MenuSettings::Links() {
  // One shared set for all instances, created on first use, so the links can be set before a
  // dialog exists.
  static SettingsLinks links;
  return links;
}

void MenuSettings::show() {
  if (!ModMenu::Ins || Ins) return;
  ModMenu::Ins->Overlay(std::vector<std::string>{"UI/Menu/AlphaBG", "UI/Menu/MenuSettings"});
}

bool MenuSettings::ShowsRedeem() { return Config().SupportCDKey && static_cast<bool>(Links().RedeemCodeDialog); }

bool MenuSettings::ShowsFeedback() { return Config().SupportFeedback && static_cast<bool>(Links().OpenFeedback); }

void MenuSettings::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("goSoundOff", goSoundOff);
  bindings.Bind("goSoundOn", goSoundOn);
  bindings.Bind("goMusicOn", goMusicOn);
  bindings.Bind("goMusicOff", goMusicOff);
  bindings.Bind("goAdorn", goAdorn);
  bindings.Bind("goRedeem", goRedeem);
  bindings.Bind("goFeedback", goFeedback);
  bindings.Handler("SoundOff", [this] { SoundOff(); });
  bindings.Handler("MusicOff", [this] { MusicOff(); });
  bindings.Handler("BtnRedeem", [this] { BtnRedeem(); });
  bindings.Handler("BtnFeedback", [this] { BtnFeedback(); });
}

void MenuSettings::OnEnable() {
  // The GameUI:: prefix is needed: inside this class a plain Links() means the dialog's own links.
  Open(GameUI::Links().ShowBannerAds);
  ShowLinkButtons();
  if (GameClient::Client* client = GameClient::Client::Ins) {
    engine::Ref<MenuSettings> self(this);
    configClient_ = client;
    configListener_ = client->Config.OnChange.Add([self] {
      if (self) self->ShowLinkButtons();
    });
  }
  AudioSettings::ShowStoredState(engine(), goSoundOn.get(), goSoundOff.get(), goMusicOn.get(), goMusicOff.get());
}

void MenuSettings::OnDisable() {
  // Removes the listener from the client it was added to, which needn't be the current
  // Client::Ins. Without a client at enable time there is nothing to remove.
  if (GameClient::Client* client = configClient_.get()) client->Config.OnChange.Remove(configListener_);
  configClient_ = {};
  configListener_ = 0;
  Open(GameUI::Links().HideBannerAds);
}

void MenuSettings::ShowLinkButtons() {
  const bool redeem = ShowsRedeem();
  const bool feedback = ShowsFeedback();
  Show(goRedeem, redeem);
  Show(goFeedback, feedback);
  // The adornment is hidden only when both buttons are shown: redeem alone, feedback alone or
  // neither keeps it visible.
  Show(goAdorn, !(redeem && feedback));
}

void MenuSettings::SoundOff() { AudioSettings::SoundOff(engine(), goSoundOn.get(), goSoundOff.get()); }

void MenuSettings::MusicOff() { AudioSettings::MusicOff(engine(), goMusicOn.get(), goMusicOff.get()); }

void MenuSettings::BtnRedeem() { Open(Links().RedeemCodeDialog); }

void MenuSettings::BtnFeedback() { Open(Links().OpenFeedback); }

}  // namespace GameUI
