/*
 * Shows a page address as a QR picture in a dialog on the shared screen module. Install makes the
 * behaviour known to the screens, and Show opens the dialog with the address as its sole argument.
 * That argument reaches OnUIShowArgs, which encodes it, measures the picture's place and makes a
 * texture of matching size. When encoding fails or there is no renderer, the dialog stays open
 * with only a failure text.
 */
#include "game/services/native/QRCodeDialog.h"

#include <algorithm>
#include <cmath>
#include <any>
#include <optional>
#include <vector>

#include "engine/canvas/Template.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/qr/QrCode.h"
#include "engine/render/Renderer.h"
#include "game/client/LocalizedUtil.h"
#include "game/ui/Modules.h"
#include "game/ui/UIRoot.h"

namespace UI {

namespace {
// Pixels the code is drawn at when the picture's place is not laid out yet.
constexpr int kFallbackPixels = 512;
}  // namespace

void QRCodeDialog::Install() {
  static bool added = false;
  if (added) return;
  added = true;
  GameUI::AddScreenRegistrar("QRCodeDialog", [](engine::TemplateRegistry& registry) {
    registry.RegisterBehaviour<QRCodeDialog>("QRCodeDialog");
  });
}

void QRCodeDialog::Show(const std::string& url) {
  ModMenu* menu = ModMenu::Ins;
  if (!menu) {
    engine::Log::Error("[QRCodeDialog]No shared screen module to open the QR code on");
    return;
  }
  // The std::any holds a std::string, the argument type the dialog declares in UIShowArgs; the two
  // have to change together.
  menu->Overlay(std::vector<std::string>{kBackdrop, kPrefab}, {std::any(url)});
}

void QRCodeDialog::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("imgQRCode", imgQRCode);
  bindings.Bind("txtTip", txtTip);
}

void QRCodeDialog::OnUIShowArgs(const std::string& address) {
  url = address;
  engine::RawImage* image = imgQRCode.get();
  if (!image) return;
  std::optional<engine::QrCode> code = engine::QrCode::Encode(address);
  auto* renderer = engine().GetSystem<engine::Renderer>();
  if (!code || !renderer) {
    image->gameObject().SetActive(false);
    if (txtTip) txtTip->text = ZynPlugin::Localization::LocalizedUtil::t("UI_QRCODEDIALOG_FAILED");
    return;
  }
  // Undoes the hiding above, in case an earlier address failed on this same dialog.
  image->gameObject().SetActive(true);
  if (txtTip) txtTip->text = ZynPlugin::Localization::LocalizedUtil::t("UI_QRCODEDIALOG_TIP");
  // Drawn near its size on screen, so the modules keep sharp edges when the picture is scaled.
  int pixels = kFallbackPixels;
  // Layout has to be current before ScreenRect is read, or the size could be that of an earlier
  // layout.
  if (auto* ui = engine().GetSystem<engine::UISystem>()) ui->UpdateLayout();
  if (auto* rect = image->rectTransform()) {
    const engine::Rect screen = rect->ScreenRect();
    // The code is square, so the shorter side counts: a place of 600 by 480 gives 480 pixels.
    if (screen.w >= 1) pixels = static_cast<int>(std::lround(std::min(screen.w, screen.h)));
  }
  engine::QrPicture picture = engine::RenderQr(*code, engine::QrModulePixelsFor(*code, pixels));
  image->texture = renderer->CreateTexture(picture.width, picture.height, picture.rgba.data());
}

}  // namespace UI
