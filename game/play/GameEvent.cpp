/*
 * Drives a level's status changes and the timed sequences they start. A request goes through
 * SetStatus to the live instance, where SetGameStatus runs the entry action of the new status,
 * then logs it and calls the listeners. The win and loss coroutines come back through the same
 * method to move the level on. The listener lists and the links are static and outlive a game
 * screen, while winStarted, isFail and winBonuses belong to one instance.
 */
#include "game/play/GameEvent.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/runtime/Platform.h"
#include "game/board/Ball.h"
#include "game/board/BoardSound.h"
#include "game/board/LevelData.h"
#include "game/board/Square.h"
#include "game/client/Client.h"
#include "game/client/StatEvent.h"
#include "game/play/BoostVariables.h"
#include "game/play/mainscript.h"
#include "game/progress/GameModule.h"
#include "game/progress/InitScript.h"

engine::Ref<GameEvent> GameEvent::Instance;

namespace {

struct StatusListener {
  int id;
  std::function<void(GameState)> fn;
};

std::vector<StatusListener>& Listeners() {
  static std::vector<StatusListener> listeners;
  return listeners;
}

struct PlainListener {
  int id;
  std::function<void()> fn;
};

std::vector<PlainListener>& MapListeners() {
  static std::vector<PlainListener> listeners;
  return listeners;
}

std::vector<PlainListener>& EnterGameListeners() {
  static std::vector<PlainListener> listeners;
  return listeners;
}

void Raise(const std::vector<PlainListener>& listeners) {
  // A listener may add or remove listeners: call a copy.
  std::vector<PlainListener> copy = listeners;
  for (const PlainListener& l : copy) l.fn();
}

// One counter feeds all three lists, so an id is unique across them. That lets RemoveListener
// search both plain lists with the same id and still remove at most one entry.
int nextListenerId = 1;

constexpr const char* kWonKey = "Won";
constexpr float kWinStepSeconds = 1.0f;
constexpr float kThrowGapSeconds = 0.1f;
constexpr int kTopPraise = 1000000;
constexpr float kLoseClipSeconds = 0.5f;
constexpr float kOfferSeconds = 1.5f;

engine::Preferences* Store(engine::Engine& engine) {
  auto* platform = engine.GetSystem<engine::Platform>();
  return platform ? &platform->preferences() : nullptr;
}

// Balls still to throw in the leftover phase: tagged "Ball" and not already falling.
std::vector<engine::Ref<Ball>> Unthrown(engine::Engine& engine) {
  std::vector<engine::Ref<Ball>> out;
  for (engine::GameObject* o : engine.FindGameObjectsWithTag("Ball")) {
    Ball* b = o->GetComponent<Ball>();
    if (b && !b->falling && !b->Destroyed()) out.emplace_back(b);
  }
  return out;
}

}  // namespace

// Built on first use and kept for the whole process, so the links can be filled before any
// GameEvent exists.
OutcomeLinks& GameEvent::Links() {
  static OutcomeLinks links;
  return links;
}

int WinBonus(int c) {
  if (c <= 3) return 10;
  if (c <= 6) return 15;
  if (c <= 9) return 20;
  return 30;
}

const char* ToString(GameState state) {
  switch (state) {
    case GameState::Loading:
      return "Loading";
    case GameState::Map:
      return "Map";
    case GameState::PlayMenu:
      return "PlayMenu";
    case GameState::Playing:
      return "Playing";
    case GameState::Highscore:
      return "Highscore";
    case GameState::OutOfMoves:
      return "OutOfMoves";
    case GameState::GameOver:
      return "GameOver";
    case GameState::PreFailed:
      return "PreFailed";
    case GameState::Pause:
      return "Pause";
    case GameState::WinProccess:
      return "WinProccess";
    case GameState::WinBanner:
      return "WinBanner";
    case GameState::WinMenu:
      return "WinMenu";
    case GameState::WaitForPopup:
      return "WaitForPopup";
    case GameState::WaitAfterClose:
      return "WaitAfterClose";
    case GameState::BlockedGame:
      return "BlockedGame";
    case GameState::Tutorial:
      return "Tutorial";
    case GameState::PrePlayBanner:
      return "PrePlayBanner";
    case GameState::WaitForTarget2:
      return "WaitForTarget2";
  }
  return "?";
}

GameState GameEvent::Status() {
  GameEvent* live = Instance.get();
  return live ? live->gameStatus : GameState::Loading;
}

void GameEvent::SetStatus(GameState state) {
  if (GameEvent* live = Instance.get()) live->SetGameStatus(state);
}

void GameEvent::Awake() {
  if (Instance && Instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  Instance = this;
}

void GameEvent::OnDestroy() {
  // A duplicate that Awake destroys comes through here as well; the check keeps it from clearing
  // the registration of the live machine.
  if (Instance.get() == this) Instance.Reset();
}

void GameEvent::SetGameStatus(GameState state) {
  const GameState before = gameStatus;
  if (state != before) {
    switch (state) {
      case GameState::Map:
        if (engine::Preferences* store = Store(engine()); store && store->GetInt(kWonKey) == 1) {
          store->SetInt(kWonKey, 0);
        }
        // Raised before gameStatus is assigned, so a map listener that asks Status() still gets
        // the status being left. The status listeners further down run after the assignment.
        Raise(MapListeners());
        break;
      case GameState::OutOfMoves:
        // isFail means that a loss may start. LoseAction holds it false for its two waits, 0.5 s
        // and 1.5 s, so entering OutOfMoves again within those 2 s opens no second offer.
        if (isFail) StartRoutine(LoseAction());
        break;
      case GameState::GameOver:
        BoostVariables::ResetBoosts();
        break;
      case GameState::WinProccess:
        BoostVariables::ResetBoosts();
        // Nothing in the sequence clears winStarted, so entering WinProccess again on this machine
        // neither adds another life nor repeats the throws.
        if (!winStarted) StartRoutine(WinAction());
        break;
      case GameState::Tutorial: {
        // Rewritten before the second comparison with the old status: coming from Loading, the
        // listeners get Playing; coming from Playing, nothing has changed and nothing is logged or
        // raised.
        state = GameState::Playing;
        gameStatus = state;
        const mainscript* session = mainscript::Instance.get();
        if (session && session->currentLevel == 1) ShowTutorial();
        break;
      }
      default:
        break;
    }
    if (state != before) {
      engine::Log::Info(std::string("GameStatus ") + ToString(state));
      gameStatus = state;
      // A listener may add or remove listeners: call a copy.
      std::vector<StatusListener> listeners = Listeners();
      for (const StatusListener& l : listeners) l.fn(state);
    }
  }
  if (state == GameState::WaitAfterClose) StartRoutine(WaitAfterClose());
  gameStatus = state;
}

engine::Routine GameEvent::WaitAfterClose() {
  co_await engine::Seconds(kWaitAfterCloseSeconds);
  SetGameStatus(GameState::Playing);
}

engine::Routine GameEvent::LoseAction() {
  isFail = false;
  PlayBoardSound("OutOfMoves");
  co_await engine::Seconds(kLoseClipSeconds);
  // Checked after the clip's delay, not on entry: if the limit is above zero by then, the status
  // stays as it is and no offer opens.
  if (LevelData::LimitAmount() <= 0) {
    SetGameStatus(GameState::PreFailed);
    if (Links().ShowExtraBalls) Links().ShowExtraBalls();
  }
  co_await engine::Seconds(kOfferSeconds);
  isFail = true;
}

engine::Routine GameEvent::WinAction() {
  winStarted = true;
  InitScript::AddLife(1);
  if (engine::GameObject* music = engine().Find("Music")) music->SetActive(false);
  PlayBoardSound("winSound");
  co_await engine::Seconds(kWinStepSeconds);

  // The board balls (their behaviour is off once they sit in a cell) fall first.
  for (engine::GameObject* o : engine().FindGameObjectsWithTag("Ball")) {
    if (Ball* b = o->GetComponent<Ball>(); b && !b->enabled()) b->StartFall();
  }
  co_await engine::Seconds(kWinStepSeconds);

  // Gathered before the throws, so the launcher balls that are put under Balls later are not in
  // it. As Refs, the entries simply turn empty if a ball is destroyed during the waits.
  std::vector<engine::Ref<Ball>> remembered;
  if (mainscript* session = mainscript::Instance.get(); session && session->Balls) {
    for (engine::GameObject* child : session->Balls->children()) {
      if (Ball* b = child->GetComponent<Ball>()) {
        remembered.emplace_back(b);
        b->StartFall();
      }
    }
  }
  if (Links().Praise) Links().Praise(kTopPraise);
  co_await engine::Seconds(kWinStepSeconds);

  // Every move left throws a launcher ball for its bonus; at least the ball on the catapult goes.
  int c = 0;
  // With a limit of 4 and a ball ready each time, c runs from 1 to 4, the bonuses are 10, 10, 10
  // and 15, and the limit reaches 0. An empty catapult costs a frame but changes neither c nor the
  // limit.
  do {
    mainscript* session = mainscript::Instance.get();
    engine::GameObject* slot = session ? session->boxCatapult.get() : nullptr;
    Square* catapult = slot ? slot->GetComponent<Square>() : nullptr;
    engine::Ref<Ball> ball = catapult ? catapult->Busy() : nullptr;
    if (ball) {
      ++c;
      co_await engine::Seconds(kThrowGapSeconds);
      const int bonus = WinBonus(c);
      // The move is spent even if the ball vanished during the gap, so the loop still comes closer
      // to its end.
      LevelData::SetLimitAmount(LevelData::LimitAmount() - 1);
      if (Ball* b = ball.get()) {
        // Cleared only while the slot still holds this ball; one that took its place during the
        // gap is left alone.
        if (catapult && catapult->Busy() == b) catapult->SetBusy(nullptr);
        session = mainscript::Instance.get();
        if (session && session->Balls) b->gameObject().SetParent(session->Balls.get(), true);
        b->gameObject().SetTag("Ball");
        winBonuses.push_back(bonus);
        b->PushBallAFterWin(bonus, true);
      }
    }
    // Each round gives up a frame, also when the catapult was empty. Without this wait such a
    // round would repeat at once and the engine could never refill the slot.
    co_await engine::EndOfFrame();
    // Without a session there is no launcher to refill: stop rather than wait for ever.
    if (!mainscript::Instance) break;
  } while (LevelData::LimitAmount() > 0);

  for (const engine::Ref<Ball>& r : remembered) {
    if (Ball* b = r.get()) b->StartFall();
  }

  // Whatever still waits (the launcher's other balls) is thrown too, the count going on.
  for (;;) {
    if (Unthrown(engine()).empty()) {
      co_await engine::Seconds(kWinStepSeconds);
      break;
    }
    co_await engine::Seconds(kThrowGapSeconds);
    // Searched again because balls may have fallen or gone during the gap. If the first phase
    // stopped at c = 4, the next two balls are the 5th and 6th and bring 15 each.
    for (const engine::Ref<Ball>& r : Unthrown(engine())) {
      Ball* b = r.get();
      if (!b) continue;
      // The new tag takes the ball out of the next Unthrown search. Without it a ball not yet
      // marked as falling could be thrown and paid twice.
      b->gameObject().SetTag("Destroy");
      ++c;
      winBonuses.push_back(WinBonus(c));
      b->PushBallAFterWin(WinBonus(c), true);
    }
  }

  // No wait lies between WinBanner and WinMenu: listeners get both in turn, and the result is
  // recorded between the two.
  SetGameStatus(GameState::WinBanner);
  PlayBoardSound("aplauds");
  if (engine::Preferences* store = Store(engine())) {
    // Stays 1 until the status next changes to Map, which sets it back to 0.
    store->SetInt(kWonKey, 1);
  }
  const mainscript* session = mainscript::Instance.get();
  GameClient::Client* client = GameClient::Client::Ins;
  if (client && client->Game && session) {
    client->Game->WinLevel(session->currentLevel, session->stars, mainscript::Score);
  }
  if (session) {
    auto won = ZynPlugin::Data::Json::JObject::New();
    won->Set("level", session->currentLevel);
    won->Set("stars", session->stars);
    won->Set("score", mainscript::Score);
    GameClient::StatEvent::LevelWin.Trigger(won);
  }
  SetGameStatus(GameState::WinMenu);
  if (Links().ShowComplete) Links().ShowComplete();
}

void GameEvent::ShowTutorial() { engine::Log::Info("GameEvent ~~~Tutorial"); }
void GameEvent::ShowPreTutorial() { engine::Log::Info("GameEvent ~~~PreTutorial"); }

int GameEvent::AddStatusListener(std::function<void(GameState)> listener) {
  int id = nextListenerId++;
  Listeners().push_back({id, std::move(listener)});
  return id;
}

void GameEvent::RemoveStatusListener(int id) {
  auto& listeners = Listeners();
  std::erase_if(listeners, [id](const StatusListener& l) { return l.id == id; });
}

int GameEvent::AddMapStateListener(std::function<void()> listener) {
  int id = nextListenerId++;
  MapListeners().push_back({id, std::move(listener)});
  return id;
}

int GameEvent::AddEnterGameListener(std::function<void()> listener) {
  int id = nextListenerId++;
  EnterGameListeners().push_back({id, std::move(listener)});
  return id;
}

void GameEvent::RemoveListener(int id) {
  std::erase_if(MapListeners(), [id](const PlainListener& l) { return l.id == id; });
  std::erase_if(EnterGameListeners(), [id](const PlainListener& l) { return l.id == id; });
}

void GameEvent::InstallSceneHook(engine::Engine& engine) {
  // Loading "game" raises the listeners but leaves the status alone. Loading "map" goes through
  // SetStatus, so it has an effect only if a machine is live at that moment.
  engine.AddSceneLoadedListener([](const std::string& name) {
    if (name == "map") {
      SetStatus(GameState::Map);
    } else if (name == "game") {
      Raise(EnterGameListeners());
    }
  });
}
