/*
 * Answers game-centre calls by looking the action up in a table of handler functions.
 * GameCentre::Call parses the parameters, settles the language and hands both to the handler in a
 * Request; the handler returns the payload that Call wraps in "P". Handlers check their parameters
 * before they touch the repository, and report a broken rule by throwing BadRequest, which Call
 * turns into an "E" answer. Other exceptions become a 503. The service itself keeps no state that
 * changes between calls.
 */
#include "server/GameCentre.h"

#include <chrono>
#include <limits>
#include <unordered_map>
#include <variant>

#include "game/client/json/Json.h"

namespace server {

namespace Json = ZynPlugin::Data::Json;
using Json::JArray;
using Json::JObject;
using Json::JToken;
using Json::JTokenPtr;
using Json::JType;

namespace {

// Longest texts accepted for the parameters; anything longer is an error, not cut.
constexpr std::size_t kIdLength = 128;       // appId, udid, uid, sid, order ids
constexpr std::size_t kShortLength = 64;     // pkgType, pkgVersion, payType, type
// These limits are compared with std::string::size and so count bytes: in UTF-8, a name of
// three-byte Chinese characters may have 85 of them.
constexpr std::size_t kNameLength = 256;     // a login's display name
// Applied before NormalizeRedeemCode trims the text, so surrounding blanks count too.
constexpr std::size_t kCodeLength = 64;      // redeem codes
// A batch of exactly 10000 is accepted; one more entry refuses the whole batch.
constexpr int kMaxLogEntries = 10000;
constexpr std::int64_t kMaxOrderCount = 100;

// A request that breaks the call's rules; becomes an "E" answer.
struct BadRequest {
  // Not derived from std::exception, so the handler in Call that answers 503 cannot catch it. The
  // arg fills in the text, for example with the parameter's name.
  TextId text;
  std::string arg;
};

// Optional turns an absent parameter into "", Present demands the parameter but accepts "", and
// NonEmpty refuses both.
enum class Need { Optional, Present, NonEmpty };

// Lives for one call: params refers to the object that Call owns, so a handler must not keep it.
// The time is read once, so everything a call stores gets the same moment. A handler may set note
// for the log; if it stays empty, Call writes "ok".
struct Request {
  const JObject& params;
  Lang lang;
  std::int64_t now;
  std::string note;
};

// An explicit JSON null counts as a missing parameter.
bool Absent(const JTokenPtr& token) { return token->Type() == JType::None || token->Type() == JType::Null; }

// Optional forgives only absence: a value that is present must still be text within the limit. The
// name serves the error alone, so Report can pass a path such as "logs[3].sid".
std::string TextOf(const JTokenPtr& token, const std::string& name, Need need, std::size_t maxLength) {
  if (Absent(token)) {
    if (need == Need::Optional) return {};
    throw BadRequest{TextId::MissingParam, name};
  }
  std::optional<std::string> text = token->GetString();
  if (!text) throw BadRequest{TextId::ParamNotText, name};
  if (text->size() > maxLength) throw BadRequest{TextId::ParamTooLong, name};
  if (need == Need::NonEmpty && text->empty()) throw BadRequest{TextId::ParamEmpty, name};
  return std::move(*text);
}

std::string TextParam(const Request& call, const std::string& name, Need need, std::size_t maxLength) {
  return TextOf(call.params[name], name, need, maxLength);
}

// Whole numbers only: a fraction, a numeric string or a bool is refused, not converted.
std::int64_t IntegerOf(const JTokenPtr& token, const std::string& name, std::int64_t min, std::int64_t max) {
  if (Absent(token)) throw BadRequest{TextId::MissingParam, name};
  const Json::JValuePtr value = token->GetValue();
  if (!value || token->Type() != JType::Number) throw BadRequest{TextId::ParamNotInteger, name};
  // A parsed number may be held as a 32-bit or a 64-bit integer, so both are tried; anything else,
  // such as a fraction, is refused.
  const Json::JValue::Scalar scalar = value->Value();
  std::int64_t number = 0;
  if (const auto* small = std::get_if<std::int32_t>(&scalar)) {
    number = *small;
  } else if (const auto* large = std::get_if<std::int64_t>(&scalar)) {
    number = *large;
  } else {
    throw BadRequest{TextId::ParamNotInteger, name};
  }
  // Both bounds are themselves allowed.
  if (number < min || number > max) throw BadRequest{TextId::ParamOutOfRange, name};
  return number;
}

std::int64_t IntegerParam(const Request& call, const std::string& name, std::int64_t min, std::int64_t max) {
  return IntegerOf(call.params[name], name, min, max);
}

// The fallback has the kind the client expects in that place: an empty array for payloads and
// rewards, an empty object for a product's info.
JTokenPtr ParseStored(const std::string& json, JTokenPtr fallback) {
  return JToken::OptParse(json, std::move(fallback));
}

}  // namespace

// " ab-12\n" becomes "AB-12", and a code of blanks alone becomes empty. Blanks inside the code
// stay, and bytes outside ASCII are left alone. Codes only match if the stored ones have the same
// form.
std::string NormalizeRedeemCode(std::string code) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!code.empty() && space(code.back())) code.pop_back();
  std::size_t first = 0;
  while (first < code.size() && space(code[first])) ++first;
  code.erase(0, first);
  for (char& c : code) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return code;
}

namespace {

// The count stands beside the payload and is not multiplied into it.
JTokenPtr OrderGoods(const store::Order& order) {
  auto goods = JObject::New();
  goods->Set("orderId", order.id);
  goods->Set("productId", order.productId);
  goods->Set("payload", ParseStored(order.payload, JArray::New()));
  goods->Set("count", order.count);
  return goods;
}

}  // namespace

// This is the wall clock, which can step back when the host's time is set, so later calls need not
// give larger values.
Clock SystemClock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
}

// The body speaks the player's language while the note stays English, so the log reads the same
// for all players.
Answer ErrorAnswer(TextId id, Lang lang, std::string_view arg) {
  auto answer = JObject::New();
  const std::string text = Text(id, lang, arg);
  answer->Set("E", text);
  return {200, answer->ToString(), "E: " + Text(id, Lang::En, arg)};
}

GameCentre::GameCentre(store::Repository& repository, Clock clock, Log& log)
    : repository_(repository), clock_(std::move(clock)), log_(log) {}

namespace {

using Handler = JTokenPtr (*)(store::Repository&, Request&);

// Every entry and the identity are checked before SaveReport, so one bad entry refuses the batch
// with nothing stored.
JTokenPtr Report(store::Repository& repository, Request& call) {
  const JTokenPtr logs = call.params["logs"];
  if (Absent(logs)) throw BadRequest{TextId::MissingParam, "logs"};
  const Json::JArrayPtr entries = logs->GetArray();
  if (!entries) throw BadRequest{TextId::ParamNotArray, "logs"};
  if (entries->Count() > kMaxLogEntries) throw BadRequest{TextId::ParamOutOfRange, "logs"};

  store::Report report;
  // Any 64-bit value passes: the client's clock may be wrong, and its time is only required to be
  // a whole number.
  report.clientTime = IntegerParam(call, "time", std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max());
  bool opens = false;
  int index = 0;
  for (const JTokenPtr& element : *entries) {
    // Numbered from zero, so an error names the exact place, such as "logs[0].time".
    const std::string where = "logs[" + std::to_string(index++) + "]";
    const Json::JObjectPtr entry = element->GetObject();
    if (!entry) throw BadRequest{TextId::ParamNotObject, where};
    store::LogEntry stored;
    stored.type = TextOf((*entry)["type"], where + ".type", Need::NonEmpty, kShortLength);
    stored.sessionId = TextOf((*entry)["sid"], where + ".sid", Need::NonEmpty, kIdLength);
    stored.time = IntegerOf((*entry)["time"], where + ".time", std::numeric_limits<std::int64_t>::min(),
                            std::numeric_limits<std::int64_t>::max());
    stored.uid = TextOf((*entry)["uid"], where + ".uid", Need::Optional, kIdLength);
    stored.name = TextOf((*entry)["name"], where + ".name", Need::Optional, kNameLength);
    // The whole entry is kept as well, so fields that are not read here are not lost.
    stored.json = entry->ToString();
    opens = opens || stored.type == "open";
    report.entries.push_back(std::move(stored));
  }
  // Only a batch that opens a session carries the device's identity.
  if (opens) {
    store::DeviceIdentity identity;
    identity.appId = TextParam(call, "appId", Need::NonEmpty, kIdLength);
    identity.pkgType = TextParam(call, "pkgType", Need::Present, kShortLength);
    identity.pkgVersion = TextParam(call, "pkgVersion", Need::Present, kShortLength);
    identity.udid = TextParam(call, "udid", Need::NonEmpty, kIdLength);
    const JTokenPtr info = call.params["info"];
    if (Absent(info)) {
      // Absent info is stored as an empty object, so the stored text is an object in either case.
      identity.info = "{}";
    } else if (const auto object = info->GetObject()) {
      identity.info = object->ToString();
    } else {
      throw BadRequest{TextId::ParamNotObject, "info"};
    }
    report.identity = std::move(identity);
  }

  const store::ReportOutcome outcome = repository.SaveReport(report, call.now);
  call.note = "stored " + std::to_string(outcome.stored) + ", repeated " + std::to_string(outcome.duplicates);

  auto payload = JObject::New();
  std::int64_t heartbeat = kDefaultHeartbeatSeconds;
  // The app comes from the outcome, not from the parameters, because a batch without an "open"
  // entry need not name one.
  if (outcome.appId) {
    auto config = JObject::New();
    for (const store::ConfigEntry& entry : repository.Config(*outcome.appId)) {
      const JTokenPtr value = JToken::OptParse(entry.json);
      // A setting that does not parse is left out and the others are still sent.
      if (!value) continue;
      // The interval has its own place beside "config", so it is taken out of the settings: a
      // stored hbTime of 30 gives "hbTime": 30 in the payload and no such key in "config".
      if (entry.key == "hbTime") {
        heartbeat = value->OptLong(kDefaultHeartbeatSeconds);
        continue;
      }
      config->Set(entry.key, value);
    }
    payload->Set("hbTime", heartbeat);
    // Sent even when it is empty, which differs from the branch below, where the key is left out.
    payload->Set("config", config);
  } else {
    // Sessions the server has never seen opened: no app, so no configuration to replace the client's.
    payload->Set("hbTime", heartbeat);
  }
  return payload;
}

// The parameter is "sessionId" here, while the entries of a report call it "sid". The answer is
// true whenever RecordAlive returns without throwing.
JTokenPtr Alive(store::Repository& repository, Request& call) {
  repository.RecordAlive(TextParam(call, "sessionId", Need::NonEmpty, kIdLength), call.now);
  return Json::JBool::New(true);
}

JTokenPtr RedPoint(store::Repository& repository, Request& call) {
  const std::string appId = TextParam(call, "appId", Need::NonEmpty, kIdLength);
  const std::string udid = TextParam(call, "udid", Need::Optional, kIdLength);
  const std::string uid = TextParam(call, "uid", Need::Optional, kIdLength);
  // With neither id there is nobody to look up, so the answer is a plain false and not an error.
  if (udid.empty() && uid.empty()) return Json::JBool::New(false);
  return Json::JBool::New(repository.HasUnreadReply(appId, udid, uid));
}

JTokenPtr UseRedeemCode(store::Repository& repository, Request& call) {
  const std::string appId = TextParam(call, "appId", Need::NonEmpty, kIdLength);
  // The result is dropped on purpose of the check alone: a value of the wrong type or length still
  // refuses the call.
  TextParam(call, "pkgType", Need::Optional, kShortLength);
  const std::string uid = TextParam(call, "uid", Need::Optional, kIdLength);
  // Not among the fields the game sends today, but the only way to hold a code to one use per device.
  const std::string udid = TextParam(call, "udid", Need::Optional, kIdLength);
  const std::string code = NormalizeRedeemCode(TextParam(call, "code", Need::Present, kCodeLength));
  // The code is read with Need::Present so that "" and a code of blanks end here alike, as an
  // unknown code.
  if (code.empty()) throw BadRequest{TextId::CodeUnknown, {}};
  // Checked before Redeem, so a request without a player never reaches the stored code.
  if (udid.empty() && uid.empty()) throw BadRequest{TextId::CodeNeedsPlayer, {}};
  const store::RedeemOutcome outcome = repository.Redeem(appId, code, udid, uid, call.now);
  // Only Redeemed leaves the switch normally. A new result needs its own case here, or it would be
  // answered as a success.
  switch (outcome.result) {
    case store::RedeemResult::Redeemed: break;
    case store::RedeemResult::Unknown: throw BadRequest{TextId::CodeUnknown, {}};
    case store::RedeemResult::Expired: throw BadRequest{TextId::CodeExpired, {}};
    case store::RedeemResult::AlreadyUsed: throw BadRequest{TextId::CodeAlreadyUsed, {}};
    case store::RedeemResult::UsedUp: throw BadRequest{TextId::CodeUsedUp, {}};
  }
  call.note = "redeemed";
  return ParseStored(outcome.rewards, JArray::New());
}

// The list depends on appId alone; the other parameters are checked but do not change it.
JTokenPtr GetList(store::Repository& repository, Request& call) {
  const std::string appId = TextParam(call, "appId", Need::NonEmpty, kIdLength);
  TextParam(call, "pkgType", Need::Optional, kShortLength);
  TextParam(call, "udid", Need::Optional, kIdLength);
  TextParam(call, "uid", Need::Optional, kIdLength);
  auto list = JArray::New();
  for (const store::Product& product : repository.Products(appId, false)) {
    auto entry = JObject::New();
    entry->Set("id", product.id);
    entry->Set("name", product.name);
    entry->Set("payload", ParseStored(product.payload, JArray::New()));
    entry->Set("info", ParseStored(product.info, JObject::New()));
    entry->Set("usPrice", product.usPrice);
    entry->Set("cnPrice", product.cnPrice);
    entry->Set("appStoreID", product.appStoreId);
    entry->Set("googlePlayID", product.googlePlayId);
    entry->Set("order", product.order);
    list->Add(entry);
  }
  call.note = std::to_string(list->Count()) + " products";
  return list;
}

// The device id is required here, although GetPayResult accepts either id when the order is
// collected.
JTokenPtr CreateOrder(store::Repository& repository, Request& call) {
  store::NewOrder request;
  request.appId = TextParam(call, "appId", Need::NonEmpty, kIdLength);
  request.pkgType = TextParam(call, "pkgType", Need::Optional, kShortLength);
  request.udid = TextParam(call, "udid", Need::NonEmpty, kIdLength);
  request.uid = TextParam(call, "uid", Need::Optional, kIdLength);
  // No range is set for the product id: the repository decides whether it exists, and no order
  // back means an unknown product.
  request.productId = IntegerParam(call, "id", std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max());
  // Zero, negative counts and anything above 100 are refused before an order is made.
  request.count = IntegerParam(call, "count", 1, kMaxOrderCount);
  request.payType = TextParam(call, "payType", Need::Optional, kShortLength);
  const std::optional<store::Order> order = repository.CreateOrder(request, call.now);
  if (!order) throw BadRequest{TextId::UnknownProduct, std::to_string(request.productId)};
  call.note = "order " + order->id;
  auto payload = JObject::New();
  // Prices are taken from the order the repository returned; the request has no say in them.
  payload->Set("usPrice", order->usPrice);
  payload->Set("cnPrice", order->cnPrice);
  payload->Set("orderId", order->id);
  auto ext = JObject::New();
  ext->Set("productId", order->productId);
  ext->Set("count", order->count);
  payload->Set("ext", ext);
  return payload;
}

JTokenPtr GetPayResult(store::Repository& repository, Request& call) {
  const std::string appId = TextParam(call, "appId", Need::NonEmpty, kIdLength);
  TextParam(call, "pkgType", Need::Optional, kShortLength);
  const std::string udid = TextParam(call, "udid", Need::Optional, kIdLength);
  const std::string uid = TextParam(call, "uid", Need::Optional, kIdLength);
  auto list = JArray::New();
  // Returns before the note is set, so the log shows "ok" here and "delivered 0" for a player with
  // no orders to hand out.
  if (udid.empty() && uid.empty()) return list;
  for (const store::Order& order : repository.TakePaidOrders(appId, udid, uid, call.now)) {
    list->Add(OrderGoods(order));
  }
  call.note = "delivered " + std::to_string(list->Count());
  return list;
}

// Built on the first call, which C++ makes thread-safe, and only read afterwards, so no lock is
// needed. The keys view string literals and match exactly, including case. A new action needs its
// handler above and an entry here.
const std::unordered_map<std::string_view, Handler>& Handlers() {
  static const std::unordered_map<std::string_view, Handler> handlers = {
      {"Client.Report", &Report},
      {"Client.Alive", &Alive},
      {"Feedback.RedPoint", &RedPoint},
      {"Client.UseRedeemCode", &UseRedeemCode},
      {"Order.GetList", &GetList},
      {"Order.CreateOrder", &CreateOrder},
      {"Order.GetPayResult", &GetPayResult},
  };
  return handlers;
}

}  // namespace

Answer GameCentre::Call(std::string_view action, std::string_view params) {
  Json::JObjectPtr object;
  try {
    // Text that is not JSON throws, while JSON of another kind gives null. Both are answered in
    // English, as no language could be read yet.
    object = JObject::Parse(params);
  } catch (const Json::JsonException&) {
    return ErrorAnswer(TextId::ParamsNotJson, Lang::En);
  }
  if (!object) return ErrorAnswer(TextId::ParamsNotObject, Lang::En);
  // The language first, so that every later error speaks it.
  const Lang lang = LangFromCode((*object)["lang"]->GetString().value_or("en"));

  const auto handler = Handlers().find(action);
  if (handler == Handlers().end()) return ErrorAnswer(TextId::UnknownAction, lang, Printable(action, 64));
  // The test comes first so that the redacted copy is built only when it will be logged.
  if (log_.Verbose()) log_.Debug(std::string(action) + " " + Redacted(*object));

  Request call{*object, lang, clock_(), {}};
  try {
    JTokenPtr payload = handler->second(repository_, call);
    auto answer = JObject::New();
    answer->Set("P", payload);
    return {200, answer->ToString(), call.note.empty() ? "ok" : call.note};
  } catch (const BadRequest& bad) {
    return ErrorAnswer(bad.text, lang, bad.arg);
  } catch (const std::exception& failure) {
    // The exception's own text goes to the log only; the client gets the general server error in
    // its language.
    log_.Error(std::string(action) + " failed: " + failure.what());
    Answer answer = ErrorAnswer(TextId::ServerError, lang);
    // ErrorAnswer sets 200, so the status that invites a retry is put in afterwards.
    answer.status = 503;
    return answer;
  }
}

}  // namespace server
