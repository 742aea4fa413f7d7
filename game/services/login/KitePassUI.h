#pragma once
// The login screen of the game's own accounts, "UI/KitePass", an overlay on the shared screens' module
// (UI::ModMenu), opened with the account application id and the callback that hears its result.
//
// Three panels, one shown at a time: login (user name, masked password, log in, play as guest, to the
// registration, the find-password button — shown only when the remote configuration's SupportQRCode
// allows — and the user agreement), registration (user name, password, confirmation) and find password
// (in TV mode the reset page as a QR code; otherwise that page opens in the browser and the panel stays
// closed). The checks, in order, each with its tip, stop at the first that fails:
//   login     empty user name "UI_KITEPASSUI_DOLOGIN", empty password "UI_KITEPASSUI_DOLOGIN_1"
//   register  the same two, then empty confirmation "UI_KITEPASSUI_DOREGISTER", a user name not
//             matching ^[a-zA-Z0-9_]{6,16}$ "UI_KITEPASSUI_DOREGISTER_1", a password not matching
//             ^[A-Za-z0-9+=-_.,<>?]{6,16}$ ("=-_" is the range from "=" to "_") "UI_KITEPASSUI_DOREGISTER_2",
//             password and confirmation differing "UI_KITEPASSUI_DOREGISTER_3"
// then the busy indicator and the request (KitePassLogin). A login object ends the screen: the callback
// hears it, is forgotten, and the screen closes; nothing leaves it open (the tip was shown). Closing the
// screen while the callback is set (its close button, the back key) answers it with nothing, once.

#include <functional>
#include <string>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/InputField.h"
#include "engine/canvas/Text.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/client/json/Json.h"
#include "game/ui/stack/UIBehaviour.h"

namespace UI {

class KitePassUI
    : public ZynUI::SingleUiBehaviour<KitePassUI>,
      public ZynUI::UIShowArgs<KitePassUI, std::string, std::function<void(const ZynPlugin::Data::Json::JObjectPtr&)>> {
 public:
  using Callback = std::function<void(const ZynPlugin::Data::Json::JObjectPtr& login)>;

  static constexpr const char* kPrefab = "UI/KitePass";
  static constexpr const char* kUsernamePattern = "^[a-zA-Z0-9_]{6,16}$";
  static constexpr const char* kPasswordPattern = "^[A-Za-z0-9+=-_.,<>?]{6,16}$";

  engine::Ref<engine::GameObject> goLogin;
  engine::Ref<engine::GameObject> goRegister;
  engine::Ref<engine::GameObject> goFindPassword;
  engine::Ref<engine::GameObject> btnFindPassword;
  engine::Ref<engine::InputField> inputLoginUsername;
  engine::Ref<engine::InputField> inputLoginPassword;
  engine::Ref<engine::InputField> inputRegisterUsername;
  engine::Ref<engine::InputField> inputRegisterPassword;
  engine::Ref<engine::InputField> inputRegisterConfirm;
  engine::Ref<engine::RawImage> imgQRCode;

  // Registers the screen with the screens (AddScreenRegistrar). Called by LoginModule::Install.
  static void Install();
  // Overlays "UI/KitePass" on UI::ModMenu with the two arguments. While the screen is open already, its
  // callback so far is answered with nothing and the new one takes its place. Without the module, cb
  // hears nothing at once (logged).
  static void Show(const std::string& appId, Callback cb);

  void OnUIShowArgs(const std::string& appId, const Callback& cb);
  void OnUIClose() override;

  // The buttons.
  void ShowLogin();
  void ShowRegister();
  void FindPassword();
  void UserAgreement();
  void QuickLogin();
  void DoLogin();
  void DoRegister();

  // Whether the callback is still waiting (for tests and the screen's readers).
  bool Waiting() const { return static_cast<bool>(callback_); }

  void DeclareBindings(engine::TemplateBindings& bindings) override;

 private:
  void ShowOnly(engine::GameObject* panel);
  void OnResult(const ZynPlugin::Data::Json::JObjectPtr& login);
  void Answer(const ZynPlugin::Data::Json::JObjectPtr& login);
  // Closes this screen's group (and what was opened above it).
  void Close();
  static std::string TextOf(const engine::Ref<engine::InputField>& field);

  Callback callback_;
  // Counts shows and closes: an answer meant for an earlier showing of this instance is dropped.
  int session_ = 0;
};

}  // namespace UI
