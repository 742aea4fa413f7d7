#pragma once
// The desktop's store, for local play and tests: what a phone's billing does, done against the
// reference game centre's sandbox (fizzblast-server --sandbox-pay). It is drawn by the host over the
// game on a root canvas of its own ("DesktopStore", surviving scene loads, above the ads and below the
// quit confirmation), in the headless frame too, so tests tap it like a player.
//
//   order    the payment sheet: "Confirm purchase", the product's name and description, the quantity
//            when above 1, the price ("￥" and the yuan price in Simplified Chinese, else "$ " and the
//            dollar price, times the quantity), "Test store: no money is charged.", Cancel and Pay.
//            Pay marks the order paid at the game centre the game talks to (POST /sandbox/pay with its
//            orderId and a transaction id of this store) and answers {"orderId", "transactionId"};
//            Cancel, the back key, a refused or failed payment (with the notice "The payment did not
//            go through.") answer null. One sheet at a time: an order that comes while one is up is
//            answered null at once.
//   restore  asks the game centre whether an order of the product was paid on this device (POST
//            /sandbox/restore with the game's application id and device id) and answers
//            {"productId", "orderId"} when one was, null otherwise (also when it cannot be asked).
//
// The answer of an order in progress is never lost: a store destroyed before the game heard it
// answers null. Nothing is stored here; the game centre holds the orders.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/canvas/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/net/Http.h"
#include "game/client/json/Json.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace host {

// Where the store pays and asks: the game centre's base URL and the game's identity there.
struct StoreServer {
  std::string baseUrl;
  std::string appId;
  std::string udid;
};

class SandboxStore : public engine::Component {
 public:
  // Above the ad network (8000), below the host's quit confirmation (9000).
  static constexpr int kSortingOrder = 8800;
  // The game's answer: JSON text ("null" for failure).
  using Answer = std::function<void(const std::string& content)>;

  // The store of this engine, made on first use.
  static SandboxStore* Ensure(engine::Engine& engine);
  // The game centre the game talks to (ZynGameCenter's base URL and identity); tests may replace it.
  void SetServer(std::function<StoreServer()> server) { server_ = std::move(server); }

  // "order" with the game's order data ({"id", "name", "orderId", "count", "usPrice", "cnPrice",
  // "desc", ...}); answer is called exactly once.
  void Order(const ZynPlugin::Data::Json::JObjectPtr& info, Answer answer);
  // "restore" with the game's restore data ({"id", ...}); answer is called exactly once.
  void Restore(const ZynPlugin::Data::Json::JObjectPtr& info, Answer answer);

  bool sheetShown() const;
  // While Pay's request is on its way.
  bool paying() const { return paying_; }
  engine::GameObject* payButton() const { return pay_.get(); }
  engine::GameObject* cancelButton() const { return cancel_.get(); }
  std::string productText() const { return product_ ? product_->text : std::string(); }
  std::string priceText() const { return price_ ? price_->text : std::string(); }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void Build();
  void Listen(bool on);
  void Pay();
  void Finish(const std::string& content);
  void Fail(const std::string& reason);
  StoreServer Server() const;

  std::function<StoreServer()> server_;
  engine::Ref<engine::GameObject> sheet_;
  engine::Ref<engine::GameObject> pay_;
  engine::Ref<engine::GameObject> cancel_;
  engine::Ref<engine::Text> title_;
  engine::Ref<engine::Text> product_;
  engine::Ref<engine::Text> desc_;
  engine::Ref<engine::Text> price_;
  engine::Ref<engine::Text> note_;
  engine::Ref<engine::Text> payLabel_;
  engine::Ref<engine::Text> cancelLabel_;
  engine::Ref<engine::GameObject> noticeBox_;
  engine::Ref<engine::Text> notice_;
  double noticeUntil_ = 0;

  // The order on the sheet, and its answer (empty when none is waiting).
  std::string orderId_;
  Answer answer_;
  bool paying_ = false;
  engine::HttpTransfer payment_;
  // Restores on their way, each with its own answer (swept once answered).
  struct PendingRestore {
    engine::HttpTransfer transfer;
    Answer answer;
  };
  std::vector<std::shared_ptr<PendingRestore>> restores_;
  int pressListener_ = 0;
  int releaseListener_ = 0;
};

}  // namespace host
