/*
 * Fills the callback tables through which the screens, the level outcome, the board's sound and
 * the level store reach the audio manager, the client and the play state. The callbacks look their
 * target up when called, not when linked, so linking can come before those objects exist. A call
 * whose target is absent does nothing, or yields 0 for the progress level.
 */
#include "app/GameLinks.h"

#include <string>

#include "game/board/BoardSound.h"
#include "game/board/LevelData.h"
#include "game/client/Client.h"
#include "game/play/GameEvent.h"
#include "game/play/mainscript.h"
#include "game/ui/GameBoard.h"
#include "game/ui/GameUIInterface.h"
#include "game/ui/audio/AudioSettings.h"
#include "game/ui/boost/InstallBoosts.h"
#include "game/ui/daily/InstallDaily.h"
#include "game/ui/outcome/InstallOutcome.h"
#include "game/ui/settings/InstallSettings.h"
#include "game/progress/GameModule.h"
#include "game/services/native/NativeModule.h"
#include "game/ui/ScreenLinks.h"
#include "game/ui/audio/AudioManager.h"

namespace app {

void LinkGame() {
  GameUI::InstallSettings();
  GameUI::InstallBoosts();
  GameUI::InstallOutcome();
  GameUI::InstallDaily();
  // A reference to the shared table, so each assignment below takes effect at once, with no step
  // to store it back.
  GameUI::ScreenLinks& screens = GameUI::Links();
  screens.PlayEffect = [](const std::string& clip) {
    if (auto* audio = GameUI::AudioManager::Ins) audio->PlayNamed(clip);
  };
  screens.PlayMenuMusic = [] {
    if (auto* audio = GameUI::AudioManager::Ins) audio->PlayMenuMusic();
  };
  screens.SessionScore = [] { return mainscript::Score; };
  // Sharing is the host's: a phone's share sheet, the desktop's clipboard.
  screens.Share = [](const std::string& text, const std::string& imagePath, const std::string& url) {
    auto* client = GameClient::Client::Ins;
    // The client can exist without its native module, so both are checked before the call.
    if (client && client->Native) client->Native->Share(text, imagePath, url);
  };
  screens.PlayGameMusic = [] {
    if (auto* audio = GameUI::AudioManager::Ins) audio->PlayGameMusic();
  };

  OutcomeLinks& outcome = GameEvent::Links();
  outcome.Praise = [](int value) {
    if (GameUI::GameBoard* board = GameUI::GameBoard::Ins) board->SetEffect(value);
  };
  outcome.CountLevel = [] {
    if (GameUI::LevelCounter* counter = GameUI::LevelCounter::Ins) ++counter->levelsCounted;
  };
  outcome.ApplyStoredSound = [](engine::Engine& engine) { GameUI::AudioSettings::ApplyStoredSound(engine); };

  SetBoardSoundPlayer([](std::string_view clip) {
    if (auto* audio = GameUI::AudioManager::Ins) audio->PlayNamed(clip);
  });

  // Unlike the tables above, this link is taken out, changed and set again. Starting from the
  // current one keeps its other fields; a fresh SessionLink would reset them.
  LevelData::SessionLink level = LevelData::GetSessionLink();
  level.progressLevel = [] {
    auto* client = GameClient::Client::Ins;
    // 0 stands for no progress known: either there is no client or it has no game module yet.
    return client && client->Game ? client->Game->CurrentLevel : 0;
  };
  LevelData::SetSessionLink(std::move(level));
}

}  // namespace app
