#pragma once
// The redeem-code dialog: one text input and an OK button; the code goes to the game centre
// ("Client.UseRedeemCode") and its rewards are credited here. Opened from the settings dialog as an
// overlay of "UI/Menu/AlphaBG" and "UI/Menu/RedeemCodeDialog" on ModMenu; its back button closes it.
//
// OK: an empty input (white space only counts as empty) shows the tip "UI_REDEEMCODEDIALOG_BTNOK";
// otherwise the code is sent (taps while the answer is awaited do nothing). The answer:
//   - a transport failure: the tip "UI_REDEEMCODEDIALOG_NETWORK" (the network or service is
//     unreachable); the dialog stays;
//   - no payload: the service's error text as a tip ("UI_REDEEMCODEDIALOG_FAILED" when it gave none);
//   - an empty array: nothing (the dialog stays);
//   - an array of rewards [name, amount]: "stamina" adds lives (they may go past the maximum), "coin"
//     credits gems at once (InitScript's hand-over slot); other names, and amounts below 1, are skipped.
//     One tip: lives and gems "UI_REDEEMCODEDIALOG_GETREDEEMREWARD" {0} lives {1} gems, lives only
//     "UI_LUCKYTURNITEM_GETREWARD" {0}, gems only "UI_DAILYSIGNDIALOG_BTNSIGN" {0}. Then the client saves
//     and the dialog closes (one step back);
//   - any other payload: the "UI_REDEEMCODEDIALOG_FAILED" tip.

#include <optional>
#include <string>

#include "engine/canvas/InputField.h"
#include "engine/core/Ref.h"
#include "game/client/json/Json.h"
#include "game/ui/stack/UIBehaviour.h"

namespace GameUI {

class RedeemCodeDialog : public ZynUI::SingleUiBehaviour<RedeemCodeDialog> {
 public:
  static constexpr const char* kPrefab = "UI/Menu/RedeemCodeDialog";
  static constexpr const char* kBackdrop = "UI/Menu/AlphaBG";

  engine::Ref<engine::InputField> inputCode;

  // Registers the dialog with the screens (AddScreenRegistrar); InstallGameCenter calls it.
  static void Install();
  // Overlays the backdrop and the dialog on ModMenu; nothing while it is open or without the module.
  static void Show();

  void BtnOK();
  // Applies an answer of "Client.UseRedeemCode" by the rules above. The answer to a code sent is applied
  // also when the dialog was closed before it came (the service has taken the code by then): the
  // rewards, the tip and the save, without the closing.
  void OnRedeemAnswer(const std::optional<std::string>& netError, const std::optional<std::string>& error,
                      const ZynPlugin::Data::Json::JTokenPtr& payload);
  // A code was sent and its answer has not come.
  bool waiting() const { return waiting_; }

  void DeclareBindings(engine::TemplateBindings& bindings) override;
  void OnUIShow(const ZynUI::UIArgs& args) override;

 private:
  static void Answer(const engine::Ref<RedeemCodeDialog>& dialog, const std::optional<std::string>& netError,
                     const std::optional<std::string>& error, const ZynPlugin::Data::Json::JTokenPtr& payload);
  void Close();

  bool waiting_ = false;
};

}  // namespace GameUI
