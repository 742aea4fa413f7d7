/*
 * Plays the part of a phone's store: it shows a payment sheet for an order and pays it at the game
 * centre's sandbox address. Order stores the order and its answer and opens the sheet; Pay posts
 * the order, and the reply leads to Finish with the paid order or to Fail. Cancel, the back key
 * and Fail end in Finish with the text "null", the answer for nothing bought. Restore works apart
 * from the sheet, and several may be under way at once. An answer is moved out of its field before
 * it is called, so it is called at most once.
 */
#include "host/SandboxStore.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <utility>

#include "engine/canvas/Canvas.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Selectable.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/Localization.h"
#include "game/client/LocalizedUtil.h"
#include "game/client/json/JWriter.h"
#include "game/services/gamecentre/ZynGameCenter.h"

namespace host {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using namespace ZynPlugin::Data::Json;

constexpr const char* kTag = "[DesktopStore]";
constexpr float kNoticeSeconds = 2.0f;
// Longest an order or product id may be when it goes into a request.
constexpr std::size_t kMaxIdBytes = 128;

// A key without a translation may come back empty or as the key itself; both fall back to the
// English text.
std::string Localized(const char* key, const char* english) {
  std::string text = ZynPlugin::Localization::LocalizedUtil::t(key);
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

// Placed at a fixed spot on the card, with the font free to shrink to half size so that long
// product names still fit. It takes no touches.
engine::Text* Label(engine::Engine& engine, GameObject* parent, const char* name, Vec2 position, Vec2 size,
                    float fontSize, Color color, bool bold) {
  GameObject* object = engine::CreateUIObject(engine, name, parent);
  auto* rect = object->GetComponent<engine::RectTransform>();
  rect->SetAnchoredPosition(position);
  rect->SetSize(size);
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

// Stretches over its button and ignores raycasts, so a tap on the words still hits the button.
engine::Text* ButtonLabel(engine::Engine& engine, GameObject* button, Color color) {
  GameObject* object = engine::CreateUIObject(engine, "Label", button);
  object->GetComponent<engine::RectTransform>()->Stretch();
  auto* text = object->AddComponent<engine::Text>();
  text->fontSize = 60;
  text->maxSize = 60;
  text->minSize = 30;
  text->bestFit = true;
  text->alignment = engine::TextAnchor::MiddleCenter;
  text->color = color;
  text->bold = true;
  text->raycastTarget = false;
  return text;
}

// A name from outside, safe to print.
std::string Printable(std::string_view text) {
  std::string out;
  // Works byte by byte on at most 64 bytes: line breaks become '?', so a name cannot split a log
  // line, and a two-byte character such as é gives two of them.
  for (char c : text.substr(0, 64)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return out;
}

// Two random 32-bit values in fixed-width hex: 8 characters of prefix and 16 digits make 24, plus
// the terminator, well within the 40 bytes.
std::string TransactionId() {
  static std::random_device device;
  char text[40];
  std::snprintf(text, sizeof text, "desktop-%08x%08x", device(), device());
  return text;
}

// For display only; the payment request carries no price. Chinese reads cnPrice and other
// languages usPrice, with a missing price counting as 0. A usPrice of 1.5 and a count of 3 show
// 4.5.
std::string PriceText(const JObject& info, int count) {
  const bool yuan = ZynPlugin::Localization::Localization::Language() == ZynPlugin::Localization::LanguageEnum::zh;
  const float unit = info[yuan ? "cnPrice" : "usPrice"]->OptFloat(0);
  const std::string amount = JWriter::ShortestText(unit * static_cast<float>(count));
  return yuan ? "￥ " + amount : "$ " + amount;
}

}  // namespace

// A store whose object is being destroyed is not reused. Build has to follow AddComponent, since
// it fills the Refs through which all later calls reach the sheet.
SandboxStore* SandboxStore::Ensure(engine::Engine& engine) {
  for (SandboxStore* store : engine.FindObjectsOfType<SandboxStore>()) {
    if (!store->gameObject().isDestroying()) return store;
  }
  GameObject* root = engine::CreateUIObject(engine, "DesktopStore", nullptr);
  engine.DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<engine::Canvas>();
  canvas->sortingOrder = kSortingOrder;
  auto* scaler = root->AddComponent<engine::CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  scaler->screenMatchMode = engine::CanvasScaler::ScreenMatchMode::Expand;
  auto* store = root->AddComponent<SandboxStore>();
  store->Build();
  return store;
}

void SandboxStore::Build() {
  engine::Engine& e = engine();
  GameObject* root = &gameObject();

  // The sheet: a dimmed window that takes every touch, with a card in the middle.
  GameObject* sheet = engine::CreateUIObject(e, "PaymentSheet", root);
  sheet->GetComponent<engine::RectTransform>()->Stretch();
  sheet->AddComponent<engine::Image>()->color = Color::Hex(0x000000, 0.6f);
  GameObject* card = Box(e, "Card", sheet, {0, 0}, {880, 820}, Color::Hex(0xFAFAFA));
  // Flush with the top of the card: 404 plus half the stripe's 12 is 410, half of the card's 820.
  Box(e, "Accent", card, {0, 404}, {880, 12}, Color::Hex(0x47C85A))->GetComponent<engine::Image>()->raycastTarget =
      false;
  // Offsets count from the card's centre, and the rows must not overlap: title 275 to 365, product
  // 150 to 260, description 75 to 145, price -75 to 55, note -150 to -90, buttons -360 to -210.
  // Moving or enlarging one means checking its neighbours.
  title_ = Label(e, card, "Title", {0, 320}, {800, 90}, 56, Color::Hex(0x616161), false);
  product_ = Label(e, card, "Product", {0, 205}, {800, 110}, 76, Color::Hex(0x212121), true);
  desc_ = Label(e, card, "Description", {0, 110}, {800, 70}, 44, Color::Hex(0x424242), false);
  price_ = Label(e, card, "Price", {0, -10}, {800, 130}, 96, Color::Hex(0x1E8A3A), true);
  note_ = Label(e, card, "Note", {0, -120}, {800, 60}, 36, Color::Hex(0x757575), false);

  GameObject* cancel = Box(e, "Cancel", card, {-210, -285}, {360, 150}, Color::Hex(0xE0E0E0));
  cancel->AddComponent<engine::Button>();
  cancelLabel_ = ButtonLabel(e, cancel, Color::Hex(0x212121));
  GameObject* pay = Box(e, "Pay", card, {210, -285}, {360, 150}, Color::Hex(0x47C85A));
  pay->AddComponent<engine::Button>();
  payLabel_ = ButtonLabel(e, pay, Color::White());
  engine::Ref<SandboxStore> self = this;
  cancel->GetComponent<engine::Button>()->onClick.AddListener([self] {
    // Ignored while a payment is under way: the request is already out and may succeed, so
    // answering "null" now could deny an order that gets paid.
    if (self && !self->paying_) self->Finish("null");
  });
  pay->GetComponent<engine::Button>()->onClick.AddListener([self] {
    if (self) self->Pay();
  });
  sheet->SetActive(false);
  sheet_ = sheet;
  pay_ = pay;
  cancel_ = cancel;

  // The notice of a failed payment: a dark pill near the bottom; it lets touches through.
  GameObject* box = Box(e, "Notice", root, {0, 0}, {820, 130}, Color::Hex(0x212121, 0.88f));
  auto* boxRect = box->GetComponent<engine::RectTransform>();
  // Anchored to the bottom centre, so the pill's middle stays 260 above the lower edge on screens
  // of different heights.
  boxRect->anchorMin = boxRect->anchorMax = {0.5f, 0};
  boxRect->SetAnchoredPosition({0, 260});
  box->GetComponent<engine::Image>()->raycastTarget = false;
  notice_ = Label(e, box, "Text", {0, 0}, {780, 110}, 50, Color::White(), false);
  box->SetActive(false);
  noticeBox_ = box;
}

// Asked afresh for each payment or restore, so an address or identity set later is picked up. A
// server_ function, when set, replaces the game centre's values entirely. Without an AppConfig,
// appId and udid stay empty, which Pay can do without but Restore cannot.
StoreServer SandboxStore::Server() const {
  if (server_) return server_();
  StoreServer server;
  server.baseUrl = ZynPlugin::ZynGameCenter::BaseURL();
  if (const auto& identity = ZynPlugin::ZynGameCenter::AppConfig) {
    server.appId = identity->AppID();
    server.udid = identity->UDID();
  }
  return server;
}

bool SandboxStore::sheetShown() const {
  GameObject* sheet = sheet_.get();
  return sheet && sheet->activeSelf();
}

// Takes one order at a time. A refused order is still answered, with "null", so the caller is not
// left waiting; only a call without an answer function is dropped silently.
void SandboxStore::Order(const JObjectPtr& info, Answer answer) {
  if (!answer) return;
  // Checked before any field is touched, so the order already on the sheet keeps its id and its
  // answer.
  if (sheetShown()) {
    engine::Log::Warning(std::string(kTag) + "An order came while another is on the sheet; it is refused");
    answer("null");
    return;
  }
  const JObject& order = info ? *info : *JObject::New();
  const std::string orderId = order["orderId"]->OptString();
  // An id of 128 bytes is accepted and one of 129 refused. The id is the only thing that ties the
  // payment to the order, so there is no going on without it.
  if (orderId.empty() || orderId.size() > kMaxIdBytes) {
    engine::Log::Error(std::string(kTag) + "The order has no usable orderId; it is refused");
    answer("null");
    return;
  }
  const int count = order["count"]->OptClampedInt(1, 1);
  orderId_ = orderId;
  answer_ = std::move(answer);
  paying_ = false;
  if (title_) title_->text = Localized("DesktopHost_PayTitle", "Confirm purchase");
  if (product_) product_->text = order["name"]->OptString();
  if (desc_) {
    std::string line = order["desc"]->OptString();
    // The count is mentioned only from two up, set off by two spaces if there is a description
    // before it.
    if (count > 1) {
      line += (line.empty() ? "" : "  ") + ZynPlugin::Localization::LocalizedUtil::t("DesktopHost_PayCount", count);
    }
    desc_->text = line;
  }
  if (price_) price_->text = PriceText(order, count);
  if (note_) note_->text = Localized("DesktopHost_PayNote", "Test store: no money is charged.");
  if (payLabel_) payLabel_->text = Localized("DesktopHost_Pay", "Pay");
  if (cancelLabel_) cancelLabel_->text = Localized("DesktopHost_Cancel", "Cancel");
  if (GameObject* sheet = sheet_.get()) sheet->SetActive(true);
  // The back key is claimed only while the sheet is up; Finish gives it back.
  Listen(true);
  engine::Log::Info(std::string(kTag) + "Payment sheet for order " + Printable(orderId) + " (product " +
                    std::to_string(order["id"]->OptClampedInt(0)) + ")");
}

void SandboxStore::Pay() {
  // Stops a second tap on Pay from posting the same order again while the first request is out.
  if (!sheetShown() || paying_) return;
  const StoreServer server = Server();
  // Without an address there is nothing to ask, so the order fails at once, with the notice,
  // instead of leaving the sheet open.
  if (server.baseUrl.empty()) {
    Fail("no game centre to pay at (the game plays offline)");
    return;
  }
  auto* http = engine().GetSystem<engine::Http>();
  if (!http) {
    Fail("no web transfers in this engine");
    return;
  }
  paying_ = true;
  if (payLabel_) payLabel_->text = Localized("DesktopHost_Paying", "Paying...");
  // Made anew for each payment and captured by the completion, so the id in the answer is the one
  // that was sent.
  const std::string transaction = TransactionId();
  engine::Ref<SandboxStore> self = this;
  // The transfer is kept so that OnDestroy can cancel it.
  payment_ =
      http->PostForm(server.baseUrl + "/sandbox/pay", {{"orderId", orderId_}, {"transactionId", transaction}},
                     [self, transaction](const engine::HttpResult& result) {
                       if (!self) return;
                       self->paying_ = false;
                       // A body that is not JSON gives null, hence an empty outcome, and takes the
                       // failure path below.
                       JObjectPtr body = JObject::OptParse(result.body, nullptr);
                       const std::string outcome = body ? (*body)["result"]->OptString() : std::string();
                       // A successful transfer alone is not enough; the server must also name the
                       // result. "already paid" counts as success, so an order whose payment was
                       // recorded earlier is still delivered to the game.
                       if (!result.ok() || (outcome != "paid" && outcome != "already paid")) {
                         self->Fail("the game centre did not take the payment (" +
                                    (result.ok() ? "result \"" + Printable(outcome) + "\"" : result.error) + ")");
                         return;
                       }
                       JObjectPtr paid = JObject::New();
                       paid->Add("orderId", self->orderId_);
                       paid->Add("transactionId", transaction);
                       engine::Log::Info(std::string(kTag) + "Order " + Printable(self->orderId_) + " paid");
                       self->Finish(paid->ToString());
                     });
}

// The order of steps matters: the log needs orderId_, which Finish clears. The notice hangs on the
// root beside the sheet, so it stays visible once the sheet is hidden.
void SandboxStore::Fail(const std::string& reason) {
  engine::Log::Warning(std::string(kTag) + "Order " + Printable(orderId_) + " not paid: " + reason);
  if (GameObject* box = noticeBox_.get()) {
    if (notice_) notice_->text = Localized("DesktopHost_PayFailed", "The payment did not go through.");
    box->SetActive(true);
    noticeUntil_ = engine().time().realtimeSinceStartup + kNoticeSeconds;
  }
  Finish("null");
}

// The payment's transfer is left alone here: this may run inside its own completion.
void SandboxStore::Finish(const std::string& content) {
  paying_ = false;
  if (GameObject* sheet = sheet_.get()) sheet->SetActive(false);
  Listen(false);
  orderId_.clear();
  // The sheet is closed and the fields are reset before the answer runs, so the answer may place
  // the next order straight away without being refused as a second one.
  Answer answer = std::move(answer_);
  answer_ = nullptr;
  if (answer) answer(content);
}

// Asks the server whether this device owns the product, without showing anything to the player. A
// missing info or id asks for product 0.
void SandboxStore::Restore(const JObjectPtr& info, Answer answer) {
  if (!answer) return;
  const int productId = info ? (*info)["id"]->OptClampedInt(0) : 0;
  const StoreServer server = Server();
  auto* http = engine().GetSystem<engine::Http>();
  // Ownership is looked up by app and device, so unlike a payment this needs both ids as well as
  // the address.
  if (server.baseUrl.empty() || server.appId.empty() || server.udid.empty() || !http) {
    engine::Log::Warning(std::string(kTag) + "Nothing to restore from: no game centre or no identity of the game");
    answer("null");
    return;
  }
  auto pending = std::make_shared<PendingRestore>();
  pending->answer = std::move(answer);
  // The entry owns the transfer, and the transfer's completion refers back to the entry. A weak
  // pointer avoids a cycle that would keep both alive.
  std::weak_ptr<PendingRestore> weak = pending;
  pending->transfer = http->PostForm(
      server.baseUrl + "/sandbox/restore",
      {{"appId", server.appId}, {"udid", server.udid}, {"productId", std::to_string(productId)}},
      [weak, productId](const engine::HttpResult& result) {
        auto restore = weak.lock();
        if (!restore || !restore->answer) return;
        Answer done = std::move(restore->answer);
        // An empty answer marks the entry as finished. Update erases it later, so the transfer is
        // not destroyed inside its own completion.
        restore->answer = nullptr;
        JObjectPtr body = result.ok() ? JObject::OptParse(result.body, nullptr) : nullptr;
        // A failed transfer, an unreadable body and a missing "owned" all count as not owned.
        if (!body || !(*body)["owned"]->OptBool(false)) {
          engine::Log::Info(std::string(kTag) + "Product " + std::to_string(productId) +
                            " not restored: " + (result.ok() ? "no paid order of it on this device" : result.error));
          done("null");
          return;
        }
        JObjectPtr restored = JObject::New();
        restored->Add("productId", productId);
        restored->Add("orderId", (*body)["orderId"]->OptString());
        engine::Log::Info(std::string(kTag) + "Product " + std::to_string(productId) + " restored");
        done(restored->ToString());
      });
  // From here on the list is what keeps the entry alive until it has been answered.
  restores_.push_back(std::move(pending));
}

// Adds or removes the press and release listeners as a pair; 0 stands for not registered.
void SandboxStore::Listen(bool on) {
  auto* ui = engine().GetSystem<engine::UISystem>();
  if (!ui) return;
  if (!on) {
    ui->RemoveBackListener(pressListener_);
    ui->RemoveBackListener(releaseListener_);
    pressListener_ = releaseListener_ = 0;
    return;
  }
  // Registering again would lose the first pair's handles and leave those listeners in place for
  // good.
  if (pressListener_ != 0) return;
  // Asked before the game's screens while the sheet is up: the back key cancels.
  engine::Ref<SandboxStore> self = this;
  // Only claims the press. Acting here would take away the release listener, and the release would
  // pass to the next one asked.
  pressListener_ =
      ui->AddBackListener([self] { return self && self->sheetShown(); }, this, engine::UISystem::BackKeyEdge::Down);
  releaseListener_ = ui->AddBackListener(
      [self] {
        if (!self || !self->sheetShown()) return false;
        // During a payment the key is still claimed but does nothing, for the same reason as
        // Cancel: the outcome is not known yet.
        if (!self->paying_) self->Finish("null");
        return true;
      },
      this, engine::UISystem::BackKeyEdge::Up);
}

void SandboxStore::Update() {
  // Clears out the restores answered since the last frame.
  std::erase_if(restores_, [](const std::shared_ptr<PendingRestore>& r) { return !r->answer; });
  GameObject* box = noticeBox_.get();
  if (box && box->activeSelf() && engine().time().realtimeSinceStartup >= noticeUntil_) box->SetActive(false);
}

void SandboxStore::OnDestroy() {
  Listen(false);
  // Cancelled before the waiting answer is given, as the order is about to be reported as not
  // paid.
  payment_.Cancel();
  // Whoever waits hears that nothing was paid here.
  if (answer_) {
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    answer("null");
  }
  // Each open restore is answered too. Once the list is cleared, a completion that still arrives
  // finds its weak pointer empty and does nothing.
  for (const std::shared_ptr<PendingRestore>& restore : restores_) {
    if (restore->answer) {
      Answer answer = std::move(restore->answer);
      restore->answer = nullptr;
      answer("null");
    }
  }
  restores_.clear();
}

}  // namespace host
