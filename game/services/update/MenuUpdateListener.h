#pragma once
// What the first screen module (ModMenu) does with the update's outcome. A component on the module's
// object, attached at boot (InstallUpdate).
//
// - The first check runs once the client has finished start-up and the configuration knows the check
//   address (the game centre sets CheckUpdateURL when its configuration arrives), in the first frame
//   where both hold.
// - Returning to the foreground with the client ready, after a check has passed in this process,
//   checks again only when more than 10800 s (3 h) have passed since the last pass.
// - A patch found is downloaded at once ("Find patch: {notice}, {size}"); while it downloads the
//   progress bar shows; once the new patch level has verified (a pass after the download) the game
//   restarts: every scene object is destroyed, "Menu" loads anew and a new client is built, so every
//   later lookup sees the new files.
// - A newer app package opens its page; a check error logs "热更新出错: " and the error; a download
//   failure leaves the game running on what it has (the next check resumes).
//
// The check is CheckUpdate(CheckUpdateURL, {"appId", "pkgType", "udid"}, this).

#include <optional>

#include "engine/core/Component.h"
#include "game/services/update/IUpdateListener.h"

namespace ZynPlugin::Update {

class MenuUpdateListener final : public engine::Component, public IUpdateListener {
 public:
  static constexpr double kResumeCheckSeconds = 10800;
  // The scene of a level.
  static constexpr const char* kLevelScene = "Game";

  // 0 nothing pending, 1 a patch download was started, 2 patches are installed and a restart is due.
  int hasPatch = 0;
  // When a check last passed (wall-clock seconds), for the whole process; nothing before the first.
  static std::optional<double> passUpdateTime;

  // True when more than kResumeCheckSeconds have passed between lastPass and now.
  static bool ResumeCheckDue(double now, double lastPass);
  // The listener on that object, added when missing.
  static MenuUpdateListener& AttachTo(engine::GameObject& module);

  // Starts a check; false (nothing sent) while the client or the check address is not there.
  bool Check();
  bool firstCheckDone() const { return firstCheckDone_; }
  bool restartPending() const { return restartPending_; }

  void OnPassUpdate() override;
  void OnFindMainUpdate(const std::string& info) override;
  void OnFindPatchUpdate(const std::string& info, float size) override;
  void OnPatchDownloadProgress(const std::string& patchName, float currentProgress, int currentPatch,
                               int totalPatch) override;
  void OnPatchDownloadFail(const std::string& error) override;
  void OnPatchDownloadFinish() override;
  void OnError(const std::string& error) override;

 protected:
  // Waits for the first check's moment, and for the end of a level when a restart is due.
  void Update() override;
  void OnApplicationPause(bool paused) override;

 private:
  double Now() const;
  void Restart();

  bool firstCheckDone_ = false;
  bool restartPending_ = false;
};

}  // namespace ZynPlugin::Update
