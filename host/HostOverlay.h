#pragma once
// The desktop host's own sheets, drawn over the game as a phone's system dialogs draw over an app: the
// quit confirmation ("Leave the game?" Yes / No) and a short notice ("Copied to the clipboard"). They
// live on one root canvas of their own ("DesktopHost", surviving scene loads) above every screen of
// the game, in the headless frame too, so tests tap them like any button.
//
// Texts come from the game's text tables (keys DesktopHost_*), in English when the tables are not
// loaded yet.

#include <functional>
#include <string>

#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace host {

class HostOverlay : public engine::Component {
 public:
  // Above the game's letterbox edges (7000).
  static constexpr int kSortingOrder = 9000;
  static constexpr float kNoticeSeconds = 2.0f;

  // The overlay of this engine, made on first use.
  static HostOverlay* Ensure(engine::Engine& engine);

  // Shows the confirmation; Yes calls onYes, No and the back key close it. Already shown: nothing.
  void ShowQuitConfirmation(std::function<void()> onYes);
  bool quitConfirmationShown() const;
  engine::GameObject* yesButton() const { return yes_.get(); }
  engine::GameObject* noButton() const { return no_.get(); }
  std::string quitTitle() const { return title_ ? title_->text : std::string(); }

  // Shows text at the bottom of the screen for kNoticeSeconds of real time; a new notice replaces it.
  void ShowNotice(const std::string& text);
  bool noticeShown() const;
  std::string noticeText() const { return notice_ ? notice_->text : std::string(); }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void Build();
  void CloseQuitConfirmation();
  void Listen(bool on);

  engine::Ref<engine::GameObject> sheet_;
  engine::Ref<engine::GameObject> yes_;
  engine::Ref<engine::GameObject> no_;
  engine::Ref<engine::Text> title_;
  engine::Ref<engine::Text> yesLabel_;
  engine::Ref<engine::Text> noLabel_;
  engine::Ref<engine::GameObject> noticeBox_;
  engine::Ref<engine::Text> notice_;
  std::function<void()> onYes_;
  double noticeUntil_ = 0;
  int pressListener_ = 0;
  int releaseListener_ = 0;
};

}  // namespace host
