/*
 * Turns catalogue entries into products, has the native host bill them and credits what the
 * service reports as paid. A purchase runs from Consumable through the service's order to
 * NativePay, then back through GetPayResult into UpdateResults, where gems and the remove-ads
 * upgrade are handed out; Ready feeds the same path at the start. AddUpGoods reduces a goods array
 * to totals for both the crediting and the start's tip. The answers come later through callbacks,
 * so the code looks up Client::Ins again when they arrive and checks alive_ before it touches the
 * module.
 */
#include "game/monetization/iap/IAPModule.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/LocalizedUtil.h"
#include "game/monetization/ads/AdsModule.h"
#include "game/progress/InitScript.h"
#include "game/services/native/NativeModule.h"
#include "game/ui/Widgets.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;
using ZynPlugin::ZynGamePayOrder;
using ZynPlugin::Localization::LocalizedUtil;

namespace {

constexpr const char* kTag = "[IAP] ";

// Sums in 64 bits so that the addition itself can't overflow: 2147483000 + 1000 gives 2147483647,
// not a negative number. Only the upper end is clamped, which is enough because AddUpGoods passes
// no negative amounts.
int SaturatedAdd(int a, int b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  return sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(sum);
}

// The item type and amount of one goods entry: 0 for what is missing.
struct Entry {
  int type = 0;
  int amount = 0;
  bool valid = false;
};

Entry ReadEntry(const JTokenPtr& element) {
  Entry entry;
  JArrayPtr pair = element ? element->GetArray() : nullptr;
  if (!pair) return entry;
  // Valid means only that the element is an array. An empty array is valid with type 0, and
  // AddUpGoods then skips it as an unknown type.
  entry.valid = true;
  entry.type = pair->Count() > 0 ? (*pair)[0]->OptClampedInt(0) : 0;
  entry.amount = pair->Count() > 1 ? (*pair)[1]->OptClampedInt(0) : 0;
  return entry;
}

IAPModule* Module() { return Client::Ins ? Client::Ins->IAP : nullptr; }

// The billing of the native host; without one (no client) the payment fails.
void NativePay(const JObjectPtr& data, ZynGamePayOrder::PayCallback cb) {
  NativeModule* native = Client::Ins ? Client::Ins->Native : nullptr;
  if (!native) {
    engine::Log::Error(std::string(kTag) + "No native host to pay with");
    if (cb) cb(nullptr);
    return;
  }
  native->Order(data, std::move(cb));
}

}  // namespace

// Reads every entry and lets a bad one cost only itself. For example [[1000, 50], [1001, 1],
// [1000, -5], [7, 1], "x"] gives gems 50, removeAds true and skipped 3: the negative amount, the
// unknown type and the element that is no array.
GoodsTotal AddUpGoods(const JArrayPtr& goods) {
  GoodsTotal total;
  if (!goods) return total;
  for (const JTokenPtr& element : *goods) {
    const Entry entry = ReadEntry(element);
    if (!entry.valid) {
      ++total.skipped;
      continue;
    }
    if (entry.type == static_cast<int>(IAPItemType::RemoveADS)) {
      total.removeAds = true;
    } else if (entry.type == static_cast<int>(IAPItemType::Coin)) {
      if (entry.amount < 0) {
        ++total.skipped;
        continue;
      }
      total.gems = SaturatedAdd(total.gems, entry.amount);
    } else {
      ++total.skipped;
    }
  }
  return total;
}

// Goods shares the entry's payload array, with an empty array in place of a missing one. PayOrder
// holds its own copy of the entry, so a product outlives the list it was built from, and copies of
// the product share that one entry.
IAPProduct::IAPProduct(const ZynGamePayOrder& entry, const std::string& payType)
    : ID(entry.ID),
      Goods(entry.Payload ? entry.Payload : JArray::New()),
      CNPrice(entry.CnPrice),
      USPrice(entry.UsPrice),
      OrderIndex(entry.OrderIndex),
      PayOrder(std::make_shared<const ZynGamePayOrder>(entry)) {
  const JObject& info = entry.Info ? *entry.Info : *JObject::New();
  Name = info["name"]->OptString();
  Desc = info["desc"]->OptString();
  ImgName = info["img"]->OptString();
  const int type = info["type"]->OptClampedInt(0);
  // A type other than NonConsumable's 1 becomes Consumable, so a missing or unknown type gives a
  // product that Restore refuses.
  Type = type == static_cast<int>(IAPProductType::NonConsumable) ? IAPProductType::NonConsumable
                                                                 : IAPProductType::Consumable;
  OtherInfo = JObject::New();
  OtherInfo->Add("productType", static_cast<int>(Type));
  OtherInfo->Add("desc", Desc);
  OtherInfo->Add("payType", payType);
}

// An element that is no array reads as type 0, which matches neither item type.
bool IAPProduct::Contains(IAPItemType type) const {
  if (!Goods) return false;
  for (const JTokenPtr& element : *Goods) {
    if (ReadEntry(element).type == static_cast<int>(type)) return true;
  }
  return false;
}

// Each Coin entry overwrites the one before, so [[1000, 50], [1000, 80]] gives 80, while
// AddUpGoods would credit 130 for the same array.
int IAPProduct::PackSize() const {
  int size = 0;
  if (!Goods) return 0;
  for (const JTokenPtr& element : *Goods) {
    const Entry entry = ReadEntry(element);
    if (entry.type == static_cast<int>(IAPItemType::Coin)) size = entry.amount;
  }
  return size;
}

void IAPProduct::Consumable(GoodsCallback callback, bool isOnline) const {
  if (!PayOrder) {
    engine::Log::Warning(std::string(kTag) + "Product " + std::to_string(ID) + " has no catalogue entry; not bought");
    if (callback) callback(nullptr);
    return;
  }
  // The lambda takes the id by value and not the product, which may be gone when the payment is
  // answered, for instance with the shop cell that held it.
  const int id = ID;
  PayOrder->StartPay(1, OtherInfo, NativePay, [id, isOnline, callback = std::move(callback)](const JObjectPtr& paid) {
    if (!paid) {
      engine::Log::Info(std::string(kTag) + "Product " + std::to_string(id) + " was not paid");
      if (callback) callback(nullptr);
      return;
    }
    // The empty array tells the caller "paid" as opposed to the nullptr of a failure. Nothing is
    // fetched or credited on this path.
    if (isOnline) {
      if (callback) callback(JArray::New());
      return;
    }
    ZynGamePayOrder::GetPayResult([id, callback](const JArrayPtr& goods) {
      if (!goods) {
        engine::Log::Warning(std::string(kTag) + "Product " + std::to_string(id) +
                             " was paid but the paid goods could not be fetched; they come at the next start");
        if (callback) callback(nullptr);
        return;
      }
      // Credited and saved before anything else can go wrong: the service counts them delivered now.
      IAPModule::UpdateResults(goods);
      // Looked up only now, since the client may have changed during the payment. Without a module
      // there is no catalogue to refresh, but the goods have already gone through UpdateResults,
      // so the callback still gets them.
      IAPModule* module = Module();
      if (!module) {
        if (callback) callback(goods);
        return;
      }
      module->UpdateProducts([callback, goods] {
        if (callback) callback(goods);
      });
    });
  });
}

void IAPProduct::Restore(GoodsCallback callback) const {
  if (!PayOrder) {
    if (callback) callback(nullptr);
    return;
  }
  if (Type != IAPProductType::NonConsumable) {
    engine::Log::Info("This Product is not NonConsumable, can not restore!");
    if (callback) callback(nullptr);
    return;
  }
  NativeModule* native = Client::Ins ? Client::Ins->Native : nullptr;
  if (!native) {
    if (callback) callback(nullptr);
    return;
  }
  // Only the presence of an answer counts, its content is not read. The product's Goods are
  // captured because the product may be gone by then; they are passed to the callback without
  // going through UpdateResults.
  native->Restore(PayOrder->ToJson(), [goods = Goods, callback = std::move(callback)](const JObjectPtr& answer) {
    if (callback) callback(answer ? goods : nullptr);
  });
}

IAPModule::IAPModule() = default;
IAPModule::~IAPModule() = default;

// The callback captures nothing of the module, and UpdateResults is static, so goods that arrive
// after Destroy are still credited to the current client. The tip follows the crediting and stays
// away when every entry was skipped.
void IAPModule::Ready() {
  QueryResults([](const JArrayPtr& goods) {
    if (!goods) {
      engine::Log::Info(std::string(kTag) + "Paid goods could not be asked for at the start; they wait on the service");
      return;
    }
    if (goods->Count() == 0) {
      engine::Log::Info(std::string(kTag) + "No paid goods wait for delivery");
      return;
    }
    UpdateResults(goods);
    // A purchase that ended without its goods (the game closed or killed after paying) tells the
    // player now that they came.
    const GoodsTotal total = AddUpGoods(goods);
    if (total.gems > 0 || total.removeAds) GameUI::CommonTip::Show(LocalizedUtil::t("Purchase_Success"));
  });
}

// alive_ holds the only strong reference, so the reset expires the weak pointers of requests under
// way. A request made after this gets an expired pointer too, and its answer is dropped.
void IAPModule::Destroy() { alive_.reset(); }

void IAPModule::UpdateProducts(std::function<void()> cb) {
  std::weak_ptr<int> alive = alive_;
  ZynGamePayOrder::GetOrderList([this, alive, cb = std::move(cb)](std::vector<ZynGamePayOrder> entries) {
    // Must come before any use of Products: the captured pointer to the module may dangle by now,
    // and only the weak pointer can tell.
    if (alive.expired()) return;
    const std::string payType = Client::Ins ? Client::Ins->Config.TypeName : std::string("test");
    Products.clear();
    // When two entries share an ID, the later one wins. Products is complete before cb runs, so cb
    // can call GetProductList for the new catalogue.
    for (const ZynGamePayOrder& entry : entries) Products.insert_or_assign(entry.ID, IAPProduct(entry, payType));
    if (cb) cb();
  });
}

// Returns copies, so a list in use survives the clearing of Products by a later refresh. Ids 3, 5
// and 7 with the indexes 1, 0 and 1 come out as 5, 3, 7.
std::vector<IAPProduct> IAPModule::GetProductList() const {
  std::vector<IAPProduct> list;
  list.reserve(Products.size());
  for (const auto& [id, product] : Products) list.push_back(product);
  // Products iterate by id, so equal indexes keep the id order.
  std::stable_sort(list.begin(), list.end(),
                   [](const IAPProduct& a, const IAPProduct& b) { return a.OrderIndex < b.OrderIndex; });
  return list;
}

void IAPModule::QueryResults(std::function<void(const JArrayPtr& goods)> callback) {
  ZynGamePayOrder::GetPayResult(std::move(callback));
}

void IAPModule::UpdateResults(const JArrayPtr& goods) {
  if (!goods || goods->Count() == 0) return;
  const GoodsTotal total = AddUpGoods(goods);
  Client* client = Client::Ins;
  if (!client) {
    engine::Log::Error(std::string(kTag) + "Paid goods came with no client to credit: " + goods->ToString());
    return;
  }
  if (total.skipped > 0) {
    engine::Log::Warning(std::string(kTag) + "Skipped " + std::to_string(total.skipped) +
                         " goods entries that are not [1000, gems] or [1001, 1]: " + goods->ToString());
  }
  if (total.removeAds) {
    if (client->Ads) {
      client->Ads->SetVip(true);
      // The upgrade shows at once: a banner up now goes too.
      client->Ads->HideBannerAds();
    } else {
      engine::Log::Error(std::string(kTag) + "The remove-ads upgrade came with no ads module to set it on");
    }
  }
  if (total.gems > 0) {
    // PurchaseSucceded takes no argument, the amount reaches it through this slot, so the slot has
    // to be filled first. It is set, not added to, and therefore carries the sum of the whole
    // array in one go.
    InitScript::waitedPurchaseGems = total.gems;
    InitScript::PurchaseSucceded();
  }
  // Runs after both credits so that one save holds them together.
  client->Save();
  engine::Log::Info(std::string(kTag) + "Delivered and saved " + std::to_string(total.gems) + " gems" +
                    (total.removeAds ? " and the remove-ads upgrade" : ""));
}

}  // namespace GameClient
