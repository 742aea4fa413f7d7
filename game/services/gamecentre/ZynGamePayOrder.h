#pragma once
// One product of the game centre's catalogue, and the order calls the purchases build on: the catalogue
// ("Order.GetList"), creating an order and handing it to the native billing ("Order.CreateOrder"), and
// the paid goods not yet delivered ("Order.GetPayResult"). Failures reach the callers as "nothing"
// (an empty list, nullptr); nothing is retried here.

#include <functional>
#include <string>
#include <vector>

#include "game/client/json/Json.h"

namespace ZynPlugin {

class ZynGamePayOrder {
 public:
  // The native billing's answer: an object when paid, nullptr otherwise.
  using PayCallback = std::function<void(const Data::Json::JObjectPtr& answer)>;
  // Hands the order data to the native billing (NativeModule::Order), which answers through cb.
  using NativePayFunc = std::function<void(const Data::Json::JObjectPtr& data, PayCallback cb)>;
  // Paid orders per answer order, above which an order's "count" is not believed (logged).
  static constexpr int kMostCopiesPerOrder = 1000;

  int ID = 0;
  std::string Name;
  // Goods entries, each [item type, amount].
  Data::Json::JArrayPtr Payload = Data::Json::JArray::New();
  // {"name", "desc", "img", "type"}.
  Data::Json::JObjectPtr Info = Data::Json::JObject::New();
  float UsPrice = 0;
  float CnPrice = 0;
  int OrderIndex = 0;
  std::string AppStoreID;
  std::string GooglePlayID;

  // From a catalogue entry {"id", "name", "payload", "info", "usPrice", "cnPrice", "appStoreID",
  // "googlePlayID", "order"}; missing or mistyped members take the defaults above.
  static ZynGamePayOrder FromJson(const Data::Json::JObjectPtr& entry);

  // "Order.GetList": one product per catalogue entry, in the service's order (entries that are not
  // objects are skipped, logged); an empty list when the call fails or the payload is not an array.
  static void GetOrderList(std::function<void(std::vector<ZynGamePayOrder>)> cb);
  // "Order.GetPayResult": the goods of every paid, undelivered order, each order's goods repeated
  // "count" times, in answer order (one array); nullptr when the call fails or the payload is not an
  // array.
  static void GetPayResult(std::function<void(const Data::Json::JArrayPtr& goods)> cb);

  // "Order.CreateOrder" for `count` of this product, "payType" from otherInfo's "payType". When the
  // service answers with an order object, the order data (id, name, storeID, uid, usPrice, cnPrice,
  // orderId, count, desc, type, ext) goes to nativePayFunc with cb; any other outcome calls cb(nullptr).
  void StartPay(int count, const Data::Json::JObjectPtr& otherInfo, NativePayFunc nativePayFunc, PayCallback cb) const;

  // The restore data: {"id", "name", "storeID", "uid", "usPrice", "cnPrice"}.
  Data::Json::JObjectPtr ToJson() const;
};

}  // namespace ZynPlugin
