/*
 * Turns the service's product catalogue into order objects, starts purchases and collects the
 * goods of paid orders. Requests go out through ZynGameCenter::RequestAPI, and the answers come
 * back in a later frame on the main thread. A purchase runs in two steps: the service first
 * creates an order, then its answer is merged with the product's data and handed to the native
 * payment function. The answer handlers ignore both error arguments, because a failed call arrives
 * with a null payload.
 */
#include "game/services/gamecentre/ZynGamePayOrder.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/services/gamecentre/ZynGameCenter.h"

namespace ZynPlugin {

using namespace Data::Json;

namespace {

constexpr const char* kTag = "[ZynGameCenter] ";

// appId, pkgType, udid, uid: who asks, for every order call.
JObjectPtr Identity() {
  // Null until an Init has stored an identity; the three identity values then go out as empty
  // strings. The object is built anew on each call, so StartPay can add its own members to it.
  const auto& id = ZynGameCenter::AppConfig;
  JObjectPtr params = JObject::New();
  params->Add("appId", id ? id->AppID() : std::string());
  params->Add("pkgType", id ? id->PkgType() : std::string());
  params->Add("udid", id ? id->UDID() : std::string());
  params->Add("uid", ZynGameCenter::CurUid);
  return params;
}

}  // namespace

ZynGamePayOrder ZynGamePayOrder::FromJson(const JObjectPtr& entry) {
  ZynGamePayOrder order;
  // A null entry yields a default-constructed order, not an error.
  if (!entry) return order;
  const JObject& e = *entry;
  order.ID = e["id"]->OptClampedInt(0);
  order.Name = e["name"]->OptString();
  order.Payload = e["payload"]->OptArray();
  order.Info = e["info"]->OptObject();
  order.UsPrice = e["usPrice"]->OptFloat(0);
  order.CnPrice = e["cnPrice"]->OptFloat(0);
  order.AppStoreID = e["appStoreID"]->OptString();
  order.GooglePlayID = e["googlePlayID"]->OptString();
  order.OrderIndex = e["order"]->OptClampedInt(0);
  return order;
}

// No owner is passed to RequestAPI, so cb runs even if whoever asked is gone; what it captures
// must live until then.
void ZynGamePayOrder::GetOrderList(std::function<void(std::vector<ZynGamePayOrder>)> cb) {
  ZynGameCenter::RequestAPI(
      "Order.GetList", Identity(),
      [cb = std::move(cb)](const std::optional<std::string>&, const std::optional<std::string>&,
                           const JTokenPtr& payload) {
        std::vector<ZynGamePayOrder> list;
        if (JArrayPtr entries = payload ? payload->GetArray() : nullptr) {
          for (const JTokenPtr& element : *entries) {
            if (JObjectPtr entry = element->GetObject()) {
              list.push_back(FromJson(entry));
            } else {
              engine::Log::Warning(std::string(kTag) + "Skipped a catalogue entry that is not an object");
            }
          }
        }
        // A failed request or a payload that is not an array also ends here, with an empty list.
        if (cb) cb(std::move(list));
      });
}

void ZynGamePayOrder::GetPayResult(std::function<void(const JArrayPtr& goods)> cb) {
  ZynGameCenter::RequestAPI("Order.GetPayResult", Identity(),
                            [cb = std::move(cb)](const std::optional<std::string>&, const std::optional<std::string>&,
                                                 const JTokenPtr& payload) {
                              JArrayPtr orders = payload ? payload->GetArray() : nullptr;
                              if (!orders) {
                                // Null means no usable answer, while an empty array means the
                                // service answered but there is nothing to deliver.
                                if (cb) cb(nullptr);
                                return;
                              }
                              JArrayPtr goods = JArray::New();
                              for (const JTokenPtr& element : *orders) {
                                JObjectPtr order = element->GetObject();
                                if (!order) continue;
                                JArrayPtr entries = (*order)["payload"]->OptArray();
                                int count = (*order)["count"]->OptClampedInt(0, 0);
                                // The count comes from the service and drives the loop below, so
                                // it is capped first. Copies above the cap are logged and not
                                // delivered.
                                if (count > kMostCopiesPerOrder) {
                                  engine::Log::Error(std::string(kTag) + "A paid order claims " +
                                                     std::to_string(count) + " copies; delivering " +
                                                     std::to_string(kMostCopiesPerOrder));
                                  count = kMostCopiesPerOrder;
                                }
                                // Flattens the orders into one list: a payload [a, b] with count 2
                                // adds a, b, a, b. A count of 0 adds nothing.
                                for (int copy = 0; copy < count; ++copy) {
                                  for (const JTokenPtr& entry : *entries) goods->Add(entry);
                                }
                              }
                              if (cb) cb(goods);
                            });
}

void ZynGamePayOrder::StartPay(int count, const JObjectPtr& otherInfo, NativePayFunc nativePayFunc,
                               PayCallback cb) const {
  const JObjectPtr other = otherInfo ? otherInfo : JObject::New();
  JObjectPtr params = Identity();
  params->Add("id", ID);
  params->Add("count", count);
  params->Add("payType", (*other)["payType"]->OptString());
  // What the answer needs of this product, copied: the product may be gone by then.
  ZynGameCenter::RequestAPI(
      "Order.CreateOrder", params,
      [id = ID, name = Name, storeID = GooglePlayID, count, other, nativePayFunc = std::move(nativePayFunc),
       cb = std::move(cb)](const std::optional<std::string>&, const std::optional<std::string>&,
                           const JTokenPtr& payload) {
        JObjectPtr answer = payload ? payload->GetObject() : nullptr;
        // Without a native function the order has still been requested from the service; only the
        // payment step is skipped, and cb gets null.
        if (!answer || !nativePayFunc) {
          if (cb) cb(nullptr);
          return;
        }
        JObjectPtr data = JObject::New();
        data->Add("id", id);
        data->Add("name", name);
        data->Add("storeID", storeID);
        data->Add("uid", ZynGameCenter::CurUid);
        // Prices, order id and ext come from the service's answer, not from this product's
        // catalogue fields; desc and type come from the caller's otherInfo.
        data->Add("usPrice", (*answer)["usPrice"]->OptFloat(0));
        data->Add("cnPrice", (*answer)["cnPrice"]->OptFloat(0));
        data->Add("orderId", (*answer)["orderId"]->OptString());
        data->Add("count", count);
        data->Add("desc", (*other)["desc"]->OptString());
        data->Add("type", (*other)["productType"]->OptClampedInt(0));
        data->Add("ext", (*answer)["ext"]->OptObject());
        // From here the native function holds cb and decides when to report the result.
        nativePayFunc(data, cb);
      });
}

// Not the inverse of FromJson: the store id is written as "storeID", the current user is added,
// and the payload, info and App Store id are left out.
JObjectPtr ZynGamePayOrder::ToJson() const {
  JObjectPtr out = JObject::New();
  out->Add("id", ID);
  out->Add("name", Name);
  out->Add("storeID", GooglePlayID);
  out->Add("uid", ZynGameCenter::CurUid);
  out->Add("usPrice", UsPrice);
  out->Add("cnPrice", CnPrice);
  return out;
}

}  // namespace ZynPlugin
