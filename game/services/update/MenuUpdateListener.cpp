#include "game/services/update/MenuUpdateListener.h"

#include <charconv>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/Defines.h"
#include "game/services/native/NativeModule.h"
#include "game/services/update/UpdateManager.h"
#include "game/services/update/UpdateProgress.h"

namespace ZynPlugin::Update {

using Data::Json::JObject;

std::optional<double> MenuUpdateListener::passUpdateTime;

namespace {

// The shortest text that reads back as the same float ("1234.5", not "1234.500000").
std::string FloatText(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

}  // namespace

bool MenuUpdateListener::ResumeCheckDue(double now, double lastPass) { return now - lastPass > kResumeCheckSeconds; }

MenuUpdateListener& MenuUpdateListener::AttachTo(engine::GameObject& module) {
  if (auto* listener = module.GetComponent<MenuUpdateListener>()) return *listener;
  return *module.AddComponent<MenuUpdateListener>();
}

double MenuUpdateListener::Now() const { return engine().clock().LocalSeconds(); }

bool MenuUpdateListener::Check() {
  GameClient::Client* client = GameClient::Client::Ins;
  if (!client || !GameClient::Client::IsInited()) return false;
  const std::optional<std::string>& url = client->Config.CheckUpdateURL;
  if (!url || url->empty()) return false;
  auto custom = JObject::New();
  custom->Add("appId", GameClient::Defines::ZYN_GAME_CENTER_APPID());
  custom->Add("pkgType", client->Native ? client->Native->GetPkgType() : std::string());
  custom->Add("udid", client->Native ? client->Native->GetDeviceID() : std::string());
  UpdateManager::Instance(engine()).CheckUpdate(*url, custom, this);
  return true;
}

void MenuUpdateListener::Update() {
  if (!firstCheckDone_) firstCheckDone_ = Check();
  if (restartPending_) Restart();
  if (firstCheckDone_ && !restartPending_) StopUpdates();
}

void MenuUpdateListener::Restart() {
  restartPending_ = engine().activeSceneName() == kLevelScene;
  if (restartPending_) {
    ResumeUpdates();
    return;
  }
  engine::Log::Info("[UpdateManager] The new patches are installed: restarting the game");
  if (GameClient::Client* client = GameClient::Client::Ins) client->RestartGame();
}

void MenuUpdateListener::OnApplicationPause(bool paused) {
  if (paused || !GameClient::Client::IsInited() || !passUpdateTime) return;
  if (ResumeCheckDue(Now(), *passUpdateTime)) Check();
}

void MenuUpdateListener::OnPassUpdate() {
  passUpdateTime = Now();
  if (hasPatch == 1) hasPatch = 2;
  if (hasPatch == 2) {
    hasPatch = 0;
    Restart();
  }
}

void MenuUpdateListener::OnFindMainUpdate(const std::string&) { UpdateManager::Instance(engine()).GoToMainUpdate(); }

void MenuUpdateListener::OnFindPatchUpdate(const std::string& info, float size) {
  engine::Log::Info("Find patch: " + info + ", " + FloatText(size));
  hasPatch = 1;
  UpdateManager::Instance(engine()).GotoPatchUpdate();
}

void MenuUpdateListener::OnPatchDownloadProgress(const std::string&, float currentProgress, int currentPatch,
                                                 int totalPatch) {
  UpdateProgress::Show(currentPatch, totalPatch, currentProgress);
}

void MenuUpdateListener::OnPatchDownloadFail(const std::string&) { UpdateProgress::Hide(); }

void MenuUpdateListener::OnPatchDownloadFinish() { UpdateProgress::Hide(); }

void MenuUpdateListener::OnError(const std::string& error) { engine::Log::Error("热更新出错: " + error); }

}  // namespace ZynPlugin::Update
