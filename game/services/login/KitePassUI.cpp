/*
 * Runs the login screen from opening to its answer. Show reuses the open instance or asks ModMenu
 * to overlay the prefab, OnUIShowArgs stores the callback and resets the fields, and the buttons
 * check the input and call KitePassLogin. Replies return through OnResult, which answers the
 * caller and closes the screen on success and leaves it open otherwise. Two members carry the
 * state: callback_ is emptied as it is answered, so a caller hears one result, and session_ is
 * remembered by each request, so a reply to an earlier showing is dropped.
 */
#include "game/services/login/KitePassUI.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <optional>
#include <regex>
#include <vector>

#include "engine/canvas/Template.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/qr/QrCode.h"
#include "engine/render/Renderer.h"
#include "game/client/Client.h"
#include "game/client/LocalizedUtil.h"
#include "game/services/login/KitePassLogin.h"
#include "game/services/login/WaitTip.h"
#include "game/services/native/NativeModule.h"
#include "game/ui/Modules.h"
#include "game/ui/UIRoot.h"
#include "game/ui/Widgets.h"

namespace UI {

using ZynPlugin::Data::Json::JObjectPtr;
using ZynPlugin::Localization::LocalizedUtil;

namespace {

// Pixels the code is drawn at when the picture's place is not laid out yet.
constexpr int kFallbackQrPixels = 512;

void Tip(const char* key) { GameUI::CommonTip::Show(LocalizedUtil::t(key)); }

// The whole text has to match, not a part of it: for the user name, "abc_12" passes with six
// characters and "abc" fails.
bool Matches(const std::string& text, const char* pattern) {
  // ECMAScript, as written: in the password's class "=-_" is the range from "=" to "_".
  const std::regex expression(pattern);
  return std::regex_match(text, expression);
}

// KitePassLogin gives an empty address when no service is configured, so that case ends here and
// never reaches the native bridge.
void OpenPage(const std::string& url) {
  if (url.empty()) {
    engine::Log::Warning("[KitePass] No account service address is configured; the page cannot open");
    return;
  }
  GameClient::Client* client = GameClient::Client::Ins;
  if (client && client->Native) {
    client->Native->OpenNativeView(url);
  } else {
    engine::Log::Error("[KitePass] No native bridge to open the page with");
  }
}

bool TvMode() { return GameClient::Client::Ins && GameClient::Client::Ins->Config.TVMode; }

}  // namespace

void KitePassUI::Install() {
  // Keeps a second call from adding the registrar again.
  static bool added = false;
  if (added) return;
  added = true;
  GameUI::AddScreenRegistrar("KitePassUI", [](engine::TemplateRegistry& registry) {
    registry.RegisterBehaviour<KitePassUI>("KitePassUI");
    registry.RegisterBehaviour<WaitTip>("WaitTip");
  });
}

void KitePassUI::Show(const std::string& appId, Callback cb) {
  if (Ins) {
    // One login screen: the earlier caller hears that it ended without a login.
    Ins->Answer(nullptr);
    // Has to follow the answer above: in the other order the nullptr meant for the earlier caller
    // would go to the new one.
    Ins->OnUIShowArgs(appId, cb);
    return;
  }
  ModMenu* menu = ModMenu::Ins;
  if (!menu) {
    engine::Log::Error("[KitePass] No shared screen module to open the login screen on");
    if (cb) cb(nullptr);
    return;
  }
  // std::any keeps the exact type, so a string literal or a bare lambda here would no longer be
  // the std::string and std::function that UIShowArgs declares, in that order.
  menu->Overlay(std::vector<std::string>{kPrefab}, {std::any(appId), std::any(cb)});
}

// The strings are the names the template uses, so a change to one has to be made there too. The
// other methods test each bound part before using it.
void KitePassUI::DeclareBindings(engine::TemplateBindings& bindings) {
  bindings.Bind("goLogin", goLogin);
  bindings.Bind("goRegister", goRegister);
  bindings.Bind("goFindPassword", goFindPassword);
  bindings.Bind("btnFindPassword", btnFindPassword);
  bindings.Bind("inputLoginUsername", inputLoginUsername);
  bindings.Bind("inputLoginPassword", inputLoginPassword);
  bindings.Bind("inputRegisterUsername", inputRegisterUsername);
  bindings.Bind("inputRegisterPassword", inputRegisterPassword);
  bindings.Bind("inputRegisterConfirm", inputRegisterConfirm);
  bindings.Bind("imgQRCode", imgQRCode);
  bindings.Handler("ShowLogin", [this] { ShowLogin(); });
  bindings.Handler("ShowRegister", [this] { ShowRegister(); });
  bindings.Handler("FindPassword", [this] { FindPassword(); });
  bindings.Handler("UserAgreement", [this] { UserAgreement(); });
  bindings.Handler("QuickLogin", [this] { QuickLogin(); });
  bindings.Handler("DoLogin", [this] { DoLogin(); });
  bindings.Handler("DoRegister", [this] { DoRegister(); });
}

void KitePassUI::OnUIShowArgs(const std::string& appId, const Callback& cb) {
  callback_ = cb;
  // Retires requests begun under the previous caller: one sent in session 3 finds 4 here, and its
  // reply is ignored.
  ++session_;
  GameClient::KitePassLogin::AppID = appId;
  ShowOnly(nullptr);
  const bool qrCodes = GameClient::Client::Ins && GameClient::Client::Ins->Config.SupportQRCode;
  if (btnFindPassword) btnFindPassword->SetActive(qrCodes);
  if (inputLoginUsername) inputLoginUsername->SetTextWithoutNotify(GameClient::KitePassLogin::Username());
  if (inputLoginPassword) inputLoginPassword->SetTextWithoutNotify(GameClient::KitePassLogin::Password());
  for (auto* field : {&inputRegisterUsername, &inputRegisterPassword, &inputRegisterConfirm}) {
    if (*field) (*field)->SetTextWithoutNotify({});
  }
  ShowLogin();
}

void KitePassUI::OnUIClose() {
  // A request still on its way is answered into nothing: its busy indicator goes with the screen.
  ++session_;
  WaitTip::Hide();
  // After a successful login callback_ is already empty, so this sends no second answer; it speaks
  // only when the screen closes without a result.
  Answer(nullptr);
}

// Empties callback_ before the call, because the callback may open the screen again and store a
// new one, which clearing afterwards would erase.
void KitePassUI::Answer(const JObjectPtr& login) {
  Callback cb = std::move(callback_);
  // A moved-from std::function is not guaranteed to be empty, hence the explicit reset.
  callback_ = nullptr;
  if (cb) cb(login);
}

// With nullptr every bound panel is hidden, since none of them can equal it.
void KitePassUI::ShowOnly(engine::GameObject* panel) {
  for (auto* each : {&goLogin, &goRegister, &goFindPassword}) {
    if (*each) (*each)->SetActive(each->get() == panel);
  }
}

void KitePassUI::ShowLogin() { ShowOnly(goLogin.get()); }

void KitePassUI::ShowRegister() { ShowOnly(goRegister.get()); }

void KitePassUI::FindPassword() {
  const std::string url = GameClient::KitePassLogin::FindPassword();
  if (!TvMode()) {
    OpenPage(url);
    return;
  }
  ShowOnly(goFindPassword.get());
  engine::RawImage* image = imgQRCode.get();
  if (!image) return;
  std::optional<engine::QrCode> code = engine::QrCode::Encode(url);
  auto* renderer = engine().GetSystem<engine::Renderer>();
  // Hides the picture so that a code drawn earlier does not stay on the panel.
  if (!code || !renderer) {
    image->gameObject().SetActive(false);
    return;
  }
  // Undoes the hiding of an earlier failed attempt, before the layout is measured.
  image->gameObject().SetActive(true);
  // Drawn near its size on screen, so the modules keep sharp edges.
  int pixels = kFallbackQrPixels;
  // The panel was only just activated, so its rectangle may not be laid out yet; this gives
  // ScreenRect current numbers.
  if (auto* ui = engine().GetSystem<engine::UISystem>()) ui->UpdateLayout();
  if (auto* rect = image->rectTransform()) {
    const engine::Rect screen = rect->ScreenRect();
    // The code is square, so the shorter side decides: 400.4 by 600 gives 400. A width below 1
    // keeps the fallback.
    if (screen.w >= 1) pixels = static_cast<int>(std::lround(std::min(screen.w, screen.h)));
  }
  engine::QrPicture picture = engine::RenderQr(*code, engine::QrModulePixelsFor(*code, pixels));
  // The size comes from the rendered picture; pixels only guided the choice of module size.
  image->texture = renderer->CreateTexture(picture.width, picture.height, picture.rgba.data());
}

void KitePassUI::UserAgreement() { OpenPage(GameClient::KitePassLogin::UserAgreement()); }

// An unbound field reads as empty and so ends in the empty-input tip.
std::string KitePassUI::TextOf(const engine::Ref<engine::InputField>& field) {
  return field ? field->text() : std::string();
}

void KitePassUI::QuickLogin() {
  WaitTip::Show();
  engine::Ref<KitePassUI> self = this;
  const int session = session_;
  // Two tests guard the late reply: self must still point to the screen, and session_ must be
  // unchanged, as the same instance may have been closed or given to another caller meanwhile.
  // DoLogin and DoRegister do the same.
  GameClient::KitePassLogin::QuickLogin([self, session](const JObjectPtr& login) {
    if (self && self->session_ == session) self->OnResult(login);
  });
}

void KitePassUI::DoLogin() {
  const std::string username = TextOf(inputLoginUsername);
  const std::string password = TextOf(inputLoginPassword);
  if (username.empty()) return Tip("UI_KITEPASSUI_DOLOGIN");
  if (password.empty()) return Tip("UI_KITEPASSUI_DOLOGIN_1");
  // KitePassLogin::Login raises no indicator of its own, so it is raised here and taken down in
  // OnResult.
  WaitTip::Show();
  engine::Ref<KitePassUI> self = this;
  const int session = session_;
  GameClient::KitePassLogin::Login(username, password, [self, session](const JObjectPtr& login) {
    if (self && self->session_ == session) self->OnResult(login);
  });
}

void KitePassUI::DoRegister() {
  const std::string username = TextOf(inputRegisterUsername);
  const std::string password = TextOf(inputRegisterPassword);
  const std::string confirm = TextOf(inputRegisterConfirm);
  if (username.empty()) return Tip("UI_KITEPASSUI_DOLOGIN");
  if (password.empty()) return Tip("UI_KITEPASSUI_DOLOGIN_1");
  if (confirm.empty()) return Tip("UI_KITEPASSUI_DOREGISTER");
  if (!Matches(username, kUsernamePattern)) return Tip("UI_KITEPASSUI_DOREGISTER_1");
  // The pattern comes before the comparison: "abc" typed twice gets this tip, although both
  // entries agree.
  if (!Matches(password, kPasswordPattern)) return Tip("UI_KITEPASSUI_DOREGISTER_2");
  if (password != confirm) return Tip("UI_KITEPASSUI_DOREGISTER_3");
  WaitTip::Show();
  engine::Ref<KitePassUI> self = this;
  const int session = session_;
  GameClient::KitePassLogin::Register(username, password, [self, session](const JObjectPtr& login) {
    if (self && self->session_ == session) self->OnResult(login);
  });
}

void KitePassUI::OnResult(const JObjectPtr& login) {
  WaitTip::Hide();
  // OnAnswer has already shown the tip; callback_ stays set, so the player can try again.
  if (!login) return;
  // Must come before Close, which leads to OnUIClose: there a callback still waiting would be
  // answered with nullptr.
  Answer(login);
  Close();
}

// Looks for the group by this screen's own object, because other groups may lie above it. If no
// item matches, nothing is closed.
void KitePassUI::Close() {
  ModMenu* menu = ModMenu::Ins;
  if (!menu) return;
  for (const ZynUI::UIPage& page : menu->Pages) {
    for (const ZynUI::UIGroupPtr& group : page.Groups) {
      for (const ZynUI::UIItem& item : group->Items) {
        if (item.Instance.get() != &gameObject()) continue;
        // A copy, not a reference: BackTo and Back change the lists being walked. The return right
        // after Back ends the loops for the same reason.
        const ZynUI::UIGroupPtr mine = group;
        // Whatever was opened above the screen (a page's QR code) goes first.
        if (menu->TopGroup() != mine) menu->BackTo(mine, true);
        menu->Back(true);
        return;
      }
    }
  }
}

}  // namespace UI
