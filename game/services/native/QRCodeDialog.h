#pragma once
// The QR-code dialog: a page address shown as a QR code to scan with a phone, for players on a
// television (TV mode), where no browser can open. Opened with the address as its one argument over
// the dimming backdrop, on the shared screens' module; closed with its buttons or the back key.

#include <string>

#include "engine/canvas/Graphic.h"
#include "engine/canvas/Text.h"
#include "engine/core/Ref.h"
#include "game/ui/stack/UIBehaviour.h"

namespace UI {

class QRCodeDialog : public ZynUI::SingleUiBehaviour<QRCodeDialog>, public ZynUI::UIShowArgs<QRCodeDialog, std::string> {
 public:
  static constexpr const char* kPrefab = "UI/QRCodeDialog";
  static constexpr const char* kBackdrop = "UI/AlphaBg";

  engine::Ref<engine::RawImage> imgQRCode;
  engine::Ref<engine::Text> txtTip;
  // The address shown, for the screen's readers and tests.
  std::string url;

  // Registers the dialog with the screens (AddScreenRegistrar). Called by NativeModule::Install.
  static void Install();
  // Overlays "UI/AlphaBg" and "UI/QRCodeDialog" on UI::ModMenu with the address; nothing (logged)
  // without that module.
  static void Show(const std::string& url);

  // Draws the address as a code sized to the picture's place on screen, black on white with its quiet
  // zone. An address that cannot be a code (empty, too long) hides the picture and says so.
  void OnUIShowArgs(const std::string& address);

  void DeclareBindings(engine::TemplateBindings& bindings) override;
};

}  // namespace UI
