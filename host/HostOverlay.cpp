/*
 * Builds the quit confirmation and the notice once as hidden objects under one root, then switches
 * them on and off. Ensure finds or makes the overlay and runs Build, which fills the Refs the
 * other methods read. ShowQuitConfirmation stores the callback, activates the sheet and registers
 * back key listeners; Yes, No and the back key go through CloseQuitConfirmation, which undoes all
 * three. Whether a sheet is up is read from its object's active flag, so no separate state can
 * drift from the screen. Notices run independently, with Update hiding them by time.
 */
#include "host/HostOverlay.h"

#include <utility>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Selectable.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/LocalizedUtil.h"

namespace host {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;

// The game's text, or the English one while the tables are not loaded.
std::string Localized(const char* key, const char* english) {
  std::string text = ZynPlugin::Localization::LocalizedUtil::t(key);
  // Getting the key itself back counts as untranslated, just like an empty text.
  return text.empty() || text == key ? english : text;
}

GameObject* Box(engine::Engine& engine, const char* name, GameObject* parent, Vec2 position, Vec2 size, Color color) {
  GameObject* object = engine::CreateUIObject(engine, name, parent);
  auto* rect = object->GetComponent<engine::RectTransform>();
  rect->SetAnchoredPosition(position);
  rect->SetSize(size);
  object->AddComponent<engine::Image>()->color = color;
  return object;
}

// Fills its parent, so the parent's size bounds the text, which may shrink to half of fontSize (72
// down to 36) to fit. It takes no raycasts, so a tap on a button's words reaches the button behind
// them.
engine::Text* Label(engine::Engine& engine, GameObject* parent, float fontSize, Color color, bool bold) {
  GameObject* object = engine::CreateUIObject(engine, "Label", parent);
  object->GetComponent<engine::RectTransform>()->Stretch();
  auto* text = object->AddComponent<engine::Text>();
  text->fontSize = fontSize;
  text->maxSize = fontSize;
  text->minSize = fontSize / 2;
  text->bestFit = true;
  text->alignment = engine::TextAnchor::MiddleCenter;
  text->color = color;
  text->bold = bold;
  text->raycastTarget = false;
  return text;
}

}  // namespace

// An overlay whose object is being destroyed is passed over, since it would soon vanish under the
// caller; a new root is made instead. Build is called here and nowhere else, so an overlay added
// by hand has empty Refs and shows nothing.
HostOverlay* HostOverlay::Ensure(engine::Engine& engine) {
  for (HostOverlay* overlay : engine.FindObjectsOfType<HostOverlay>()) {
    if (!overlay->gameObject().isDestroying()) return overlay;
  }
  GameObject* root = engine::CreateUIObject(engine, "DesktopHost", nullptr);
  engine.DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->sortingOrder = kSortingOrder;
  auto* scaler = root->AddComponent<engine::CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::Expand;
  auto* overlay = root->AddComponent<HostOverlay>();
  overlay->Build();
  return overlay;
}

void HostOverlay::Build() {
  engine::Engine& e = engine();
  GameObject* root = &gameObject();

  // The confirmation: a dimmed screen that takes every touch, with a card in the middle.
  GameObject* sheet = engine::CreateUIObject(e, "QuitConfirmation", root);
  sheet->GetComponent<engine::RectTransform>()->Stretch();
  sheet->AddComponent<engine::Image>()->color = Color::Hex(0x000000, 0.55f);
  GameObject* card = Box(e, "Card", sheet, {0, 0}, {840, 520}, Color::Hex(0xFAFAFA));
  // The stripe lies flush with the card's top edge: its centre at 254 plus half its height, 6,
  // makes 260, half of the card's 520.
  Box(e, "Accent", card, {0, 254}, {840, 12}, Color::Hex(0x3BA7F5))->GetComponent<engine::Image>()->raycastTarget = false;
  GameObject* titleBox = engine::CreateUIObject(e, "Title", card);
  auto* titleRect = titleBox->GetComponent<engine::RectTransform>();
  titleRect->SetAnchoredPosition({0, 80});
  titleRect->SetSize({760, 200});
  title_ = Label(e, titleBox, 72, Color::Hex(0x212121), true);

  GameObject* no = Box(e, "No", card, {-200, -150}, {340, 140}, Color::Hex(0xE0E0E0));
  no->AddComponent<engine::Button>();
  noLabel_ = Label(e, no, 60, Color::Hex(0x212121), true);
  GameObject* yes = Box(e, "Yes", card, {200, -150}, {340, 140}, Color::Hex(0x3BA7F5));
  yes->AddComponent<engine::Button>();
  yesLabel_ = Label(e, yes, 60, Color::White(), true);
  // The button listeners hold a Ref and test it before use, rather than relying on a bare this.
  engine::Ref<HostOverlay> self = this;
  no->GetComponent<engine::Button>()->onClick.AddListener([self] {
    if (self) self->CloseQuitConfirmation();
  });
  yes->GetComponent<engine::Button>()->onClick.AddListener([self] {
    if (!self) return;
    // The callback is moved out first because closing clears onYes_. It runs last, with the
    // overlay already back in its idle state, so it may open a new confirmation.
    std::function<void()> onYes = std::move(self->onYes_);
    self->CloseQuitConfirmation();
    if (onYes) onYes();
  });
  sheet->SetActive(false);
  sheet_ = sheet;
  yes_ = yes;
  no_ = no;

  // The notice: a dark pill near the bottom; it lets touches through.
  GameObject* box = Box(e, "Notice", root, {0, 0}, {820, 130}, Color::Hex(0x212121, 0.88f));
  auto* boxRect = box->GetComponent<engine::RectTransform>();
  // Both anchors sit at the bottom centre, so the 260 below is measured up from the screen's lower
  // edge, whatever its height.
  boxRect->anchorMin = boxRect->anchorMax = {0.5f, 0};
  boxRect->SetAnchoredPosition({0, 260});
  box->GetComponent<engine::Image>()->raycastTarget = false;
  notice_ = Label(e, box, 50, Color::White(), false);
  box->SetActive(false);
  noticeBox_ = box;
}

// While the sheet is up, a second call is dropped together with its callback; the first caller's
// onYes stays in force. Texts are looked up at each opening, so tables loaded since the last one
// take effect.
void HostOverlay::ShowQuitConfirmation(std::function<void()> onYes) {
  if (quitConfirmationShown()) return;
  onYes_ = std::move(onYes);
  if (title_) title_->text = Localized("DesktopHost_QuitTitle", "Leave the game?");
  if (yesLabel_) yesLabel_->text = Localized("DesktopHost_Yes", "Yes");
  if (noLabel_) noLabel_->text = Localized("DesktopHost_No", "No");
  if (GameObject* sheet = sheet_.get()) sheet->SetActive(true);
  Listen(true);
}

bool HostOverlay::quitConfirmationShown() const {
  GameObject* sheet = sheet_.get();
  return sheet && sheet->activeSelf();
}

// Also releases the callback, and with it whatever it captured, when the answer is No.
void HostOverlay::CloseQuitConfirmation() {
  onYes_ = nullptr;
  if (GameObject* sheet = sheet_.get()) sheet->SetActive(false);
  Listen(false);
}

// Registers or removes the back key pair. A handle of 0 means not registered, so both are zeroed
// after removal.
void HostOverlay::Listen(bool on) {
  auto* ui = engine().GetSystem<engine::UISystem>();
  if (!ui) return;
  if (!on) {
    ui->RemoveBackListener(pressListener_);
    ui->RemoveBackListener(releaseListener_);
    pressListener_ = releaseListener_ = 0;
    return;
  }
  // A second registration would overwrite the handles of the first pair, which could then no
  // longer be removed.
  if (pressListener_ != 0) return;
  // Asked before the game's screens while the sheet is up: the back key answers No.
  engine::Ref<HostOverlay> self = this;
  // The press is only answered with true; the sheet closes on the release. Closing on the press
  // would remove the release listener too, and the release of the same key would go to whoever is
  // asked next.
  pressListener_ = ui->AddBackListener([self] { return self && self->quitConfirmationShown(); }, this,
                                       engine::UISystem::BackKeyEdge::Down);
  releaseListener_ = ui->AddBackListener(
      [self] {
        if (!self || !self->quitConfirmationShown()) return false;
        self->CloseQuitConfirmation();
        return true;
      },
      this, engine::UISystem::BackKeyEdge::Up);
}

void HostOverlay::ShowNotice(const std::string& text) {
  GameObject* box = noticeBox_.get();
  if (!box || !notice_) return;
  notice_->text = text;
  box->SetActive(true);
  // A notice shown at 10.0 s ends at 12.0; another at 11.0 replaces its text and moves the end to
  // 13.0.
  noticeUntil_ = engine().time().realtimeSinceStartup + kNoticeSeconds;
}

bool HostOverlay::noticeShown() const {
  GameObject* box = noticeBox_.get();
  return box && box->activeSelf();
}

void HostOverlay::Update() {
  if (noticeShown() && engine().time().realtimeSinceStartup >= noticeUntil_) {
    if (GameObject* box = noticeBox_.get()) box->SetActive(false);
  }
}

// The overlay may go while the sheet is still up, so the listeners are taken out here as well.
void HostOverlay::OnDestroy() { Listen(false); }

}  // namespace host
