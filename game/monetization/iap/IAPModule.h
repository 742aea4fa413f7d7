#pragma once
// The purchases module (slot "IAP"): the catalogue of products from the game centre, buying one through
// the native host's billing, restoring the remove-ads upgrade, and crediting what the service reports
// as paid and not yet handed out.
//
//   Client::Ins->IAP->UpdateProducts([] {
//     for (const IAPProduct& p : Client::Ins->IAP->GetProductList()) ...
//   });
//   product.Consumable([](const JArrayPtr& goods) { /* tip: goods ? success : failure */ }, false);
//
// What a player receives is decided by the service, never by the product tapped: after a payment, and
// at every start (Ready), the paid undelivered orders are fetched ("Order.GetPayResult") and every goods
// entry is credited at once by UpdateResults (gems through InitScript's hand-over slot, remove-ads through
// the ads module) and the game is saved there and then: the service has marked those orders delivered,
// so nothing may wait for a later save, a catalogue refresh or a screen that may have closed. Screens
// only tell the player; they never credit goods themselves.
//
// Nothing here is saved in the save document; the catalogue lives in memory and is refreshed whenever a
// shop opens and after every delivered purchase. Nothing is retried: goods the service still holds come
// at the next start.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/client/BaseModule.h"
#include "game/client/json/Json.h"
#include "game/services/gamecentre/ZynGamePayOrder.h"

namespace GameClient {

// The first element of a goods entry [item type, amount].
enum class IAPItemType : int {
  Coin = 1000,       // gems: the amount is added
  RemoveADS = 1001,  // the remove-ads upgrade (IsVip); the amount is not read
};

enum class IAPProductType : int { Consumable = 0, NonConsumable = 1 };

// A goods array added up as UpdateResults credits it.
struct GoodsTotal {
  // The sum of the Coin amounts (negative amounts are skipped; the sum saturates at INT_MAX).
  int gems = 0;
  bool removeAds = false;
  // Entries that are not [type, amount] arrays, and entries of unknown types.
  int skipped = 0;
};
GoodsTotal AddUpGoods(const ZynPlugin::Data::Json::JArrayPtr& goods);

class IAPProduct {
 public:
  // The delivered goods array, or nullptr when the purchase (or restore) failed.
  using GoodsCallback = std::function<void(const ZynPlugin::Data::Json::JArrayPtr& goods)>;

  // A product without a catalogue entry: buying and restoring it fail at once.
  IAPProduct() = default;
  // From a catalogue entry; payType is the native configuration's TypeName.
  IAPProduct(const ZynPlugin::ZynGamePayOrder& entry, const std::string& payType);

  int ID = 0;
  std::string Name;
  std::string Desc;
  std::string ImgName;
  IAPProductType Type = IAPProductType::Consumable;
  ZynPlugin::Data::Json::JArrayPtr Goods = ZynPlugin::Data::Json::JArray::New();
  float CNPrice = 0;
  float USPrice = 0;
  int OrderIndex = 0;
  // The entry itself; null without one.
  std::shared_ptr<const ZynPlugin::ZynGamePayOrder> PayOrder;
  // {"productType": Type, "desc": Desc, "payType": the configuration's TypeName}.
  ZynPlugin::Data::Json::JObjectPtr OtherInfo = ZynPlugin::Data::Json::JObject::New();

  // Whether a goods entry of this type is among Goods.
  bool Contains(IAPItemType type) const;
  // The amount of the last Coin entry of Goods (0 without one): what the shop shows.
  int PackSize() const;

  // Buys one: an order at the service ("Order.CreateOrder"), the order data to the host's billing
  // ("order"); paid (an object in answer): with isOnline, callback gets an empty array; otherwise the
  // paid goods are fetched, credited and saved (IAPModule::UpdateResults), the catalogue is refreshed,
  // and callback gets the goods (all of them, also those of earlier undelivered orders). Any failure on
  // the way: callback(nullptr). The callback may outlive the screen that asked: hold handles in it.
  void Consumable(GoodsCallback callback, bool isOnline) const;
  // A NonConsumable product's restore data to the host ("restore"): an object in answer gives callback
  // this product's own Goods, anything else nullptr. Other products fail at once with the log line
  // "This Product is not NonConsumable, can not restore!".
  void Restore(GoodsCallback callback) const;
};

class IAPModule final : public BaseModule {
 public:
  // Registers the module in the IAP slot for the clients created from now on, its screens with the
  // interface, and fills the screens' links (the shops and the remove-ads dialog). Call once before
  // the boot.
  static void Install();
  // Empties what Install filled in (tests).
  static void Uninstall();

  IAPModule();
  ~IAPModule() override;

  void Init(const ZynPlugin::Data::Json::JObjectPtr& /*json*/, InitCallback cb) override { cb(); }
  // Delivers what was paid and not handed out (a purchase interrupted after its payment), with the
  // tip "Purchase_Success" when something came.
  void Ready() override;
  void Destroy() override;

  // Fetches the catalogue ("Order.GetList"); on the answer Products is replaced (an empty catalogue
  // when the call failed) and cb runs. Nothing runs when the module is gone by then.
  void UpdateProducts(std::function<void()> cb);
  // Every product, sorted by OrderIndex (then by id).
  std::vector<IAPProduct> GetProductList() const;
  // The paid, undelivered goods ("Order.GetPayResult"); nullptr when the call failed. Not credited.
  static void QueryResults(std::function<void(const ZynPlugin::Data::Json::JArrayPtr& goods)> callback);
  // Credits a goods array: RemoveADS sets IsVip, the Coin amounts are added up and credited as gems;
  // entries of other types are skipped; then the game is saved at once. A missing array does nothing.
  // Static: goods taken from the service are credited to the current client even when the module
  // that asked was destroyed meanwhile (a restart).
  static void UpdateResults(const ZynPlugin::Data::Json::JArrayPtr& goods);

  std::map<int, IAPProduct> Products;

 private:
  // Answers that come after the module is gone find this expired.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace GameClient
