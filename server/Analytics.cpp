/*
 * Turns the JSON text of one analytics batch into a store::AnalyticsBatch, hands it to the
 * repository and builds the HTTP-style answer. Parsing finishes before storage is touched, so one
 * bad record refuses the whole batch with 400, while records of an unknown type are only counted
 * and left out. The parsing helpers report a refusal by throwing BadBatch, which Receive catches
 * and turns into the answer. A storage exception becomes 503, which asks the sender to send the
 * same batch again.
 */
#include "server/Analytics.h"

#include <variant>

#include "game/client/json/JWriter.h"
#include "game/client/json/Json.h"

namespace server {

namespace Json = ZynPlugin::Data::Json;

namespace {

// Times before 2000 or past 2^40 seconds are no clock's.
constexpr std::int64_t kEarliestTime = 946'684'800;
constexpr std::int64_t kLatestTime = std::int64_t{1} << 40;
// A "level" parameter outside this range is kept in the parameters but counts for no level.
constexpr std::int64_t kMaxLevel = 100'000;

// Thrown by the parsing helpers and caught in Receive; `why` goes back to the sender in the error
// body as well as into the note.
struct BadBatch {
  std::string why;
};

// An explicit null counts the same as a member left out. The token is dereferenced unchecked, so
// it must not be a null pointer.
bool Absent(const Json::JTokenPtr& token) {
  return token->Type() == Json::JType::None || token->Type() == Json::JType::Null;
}

std::string Where(std::size_t index, const char* member) { return "records[" + std::to_string(index) + "]." + member; }

// An optional member that is absent gives an empty string, but one that is present with the wrong
// type or too long is still refused. The limit counts bytes, not characters.
std::string TextOf(const Json::JTokenPtr& token, const std::string& name, bool required, std::size_t limit) {
  if (Absent(token)) {
    if (required) throw BadBatch{name + " is missing"};
    return {};
  }
  std::optional<std::string> text = token->GetString();
  if (!text) throw BadBatch{name + " must be text"};
  if (text->size() > limit) throw BadBatch{name + " is longer than " + std::to_string(limit) + " bytes"};
  if (required && text->empty()) throw BadBatch{name + " is empty"};
  return std::move(*text);
}

// Gives nullopt for text and for numbers the parser holds as anything but a 32-bit or 64-bit
// integer; nothing is rounded or converted.
std::optional<std::int64_t> WholeNumber(const Json::JTokenPtr& token) {
  const Json::JValuePtr value = token->GetValue();
  if (!value || token->Type() != Json::JType::Number) return std::nullopt;
  const Json::JValue::Scalar scalar = value->Value();
  if (const auto* small = std::get_if<std::int32_t>(&scalar)) return *small;
  if (const auto* large = std::get_if<std::int64_t>(&scalar)) return *large;
  return std::nullopt;
}

store::AnalyticsBatch ParseBatch(std::string_view text, int& skipped) {
  Json::JObjectPtr json;
  try {
    json = Json::JObject::Parse(text);
  } catch (const Json::JsonException&) {
  }
  // Malformed text lands here too, because a parse exception leaves `json` null.
  if (!json) throw BadBatch{"the batch is not a JSON object"};
  store::AnalyticsBatch batch;
  batch.appId = TextOf((*json)["appId"], "appId", true, Analytics::kMaxIdBytes);
  batch.device = TextOf((*json)["device"], "device", true, Analytics::kMaxIdBytes);
  batch.batchId = TextOf((*json)["batch"], "batch", true, Analytics::kMaxShortBytes);
  const Json::JArrayPtr records = (*json)["records"]->GetArray();
  if (!records) throw BadBatch{"records must be an array"};
  if (records->Count() == 0) throw BadBatch{"records is empty"};
  if (static_cast<std::size_t>(records->Count()) > Analytics::kMaxRecords) {
    throw BadBatch{"more than " + std::to_string(Analytics::kMaxRecords) + " records"};
  }
  std::size_t index = 0;
  for (const Json::JTokenPtr& token : *records) {
    const Json::JObjectPtr entry = token->GetObject();
    if (!entry) throw BadBatch{"records[" + std::to_string(index) + "] is not an object"};
    store::AnalyticsRecord record;
    record.type = TextOf((*entry)["type"], Where(index, "type"), true, Analytics::kMaxShortBytes);
    const std::optional<std::int64_t> time = WholeNumber((*entry)["time"]);
    if (!time) throw BadBatch{Where(index, "time") + " must be whole Unix seconds"};
    if (*time < kEarliestTime || *time > kLatestTime) throw BadBatch{Where(index, "time") + " is out of range"};
    record.time = *time;
    // Type, time and sid are checked before the type is known to be supported, so an unknown type
    // with a bad time still refuses the batch.
    const bool needsSession = record.type == "start" || record.type == "end";
    record.sessionId = TextOf((*entry)["sid"], Where(index, "sid"), needsSession, Analytics::kMaxShortBytes);
    if (record.type == "start") {
      record.channel = TextOf((*entry)["channel"], Where(index, "channel"), false, Analytics::kMaxShortBytes);
      record.account = TextOf((*entry)["account"], Where(index, "account"), false, Analytics::kMaxIdBytes);
    } else if (record.type == "end") {
    } else if (record.type == "account") {
      record.account = TextOf((*entry)["id"], Where(index, "id"), false, Analytics::kMaxIdBytes);
      record.name = TextOf((*entry)["name"], Where(index, "name"), false, Analytics::kMaxNameBytes);
    } else if (record.type == "event") {
      record.eventId = TextOf((*entry)["id"], Where(index, "id"), true, Analytics::kMaxShortBytes);
      const Json::JTokenPtr params = (*entry)["params"];
      if (Absent(params)) {
        record.params = "{}";
      } else {
        const Json::JObjectPtr object = params->GetObject();
        if (!object) throw BadBatch{Where(index, "params") + " must be an object"};
        // The size limit below applies to this rewritten text, not to the bytes as they were sent.
        record.params = Json::JWriter::Write(*object, false);
        if (record.params.size() > Analytics::kMaxParamsBytes) {
          throw BadBatch{Where(index, "params") + " is larger than 8 KiB"};
        }
        // A missing or unusable level is no reason to refuse: 0 or 100001 stays in the params text
        // while record.level is left unset.
        const std::optional<std::int64_t> level = WholeNumber((*object)["level"]);
        if (level && *level >= 1 && *level <= kMaxLevel) record.level = level;
      }
    } else {
      // The index still advances, so messages name the position in the sent array: after a skipped
      // records[0], a fault in the next one reads records[1].
      ++skipped;
      ++index;
      continue;
    }
    batch.records.push_back(std::move(record));
    ++index;
  }
  // The record list can be empty here, when all the records sent were of unknown types.
  return batch;
}

std::string ErrorBody(const std::string& why) {
  auto body = Json::JObject::New();
  body->Set("error", why);
  return body->ToString();
}

}  // namespace

Analytics::Analytics(store::Repository& repository, Clock clock, Log& log)
    : repository_(repository), clock_(std::move(clock)), log_(log) {}

AnalyticsAnswer Analytics::Receive(std::string_view batchJson) {
  AnalyticsAnswer answer;
  int skipped = 0;
  store::AnalyticsBatch batch;
  try {
    batch = ParseBatch(batchJson, skipped);
  } catch (const BadBatch& bad) {
    answer.status = 400;
    answer.body = ErrorBody(bad.why);
    answer.note = "refused: " + Printable(bad.why, 120);
    return answer;
  }
  store::AnalyticsOutcome outcome;
  try {
    // The 503 body promises that nothing was stored, so SaveAnalytics must leave no part of the
    // batch behind when it throws.
    outcome = repository_.SaveAnalytics(batch, clock_());
  } catch (const std::exception& failure) {
    log_.Error(std::string("storing an analytics batch failed: ") + failure.what());
    answer.status = 503;
    answer.body = ErrorBody("storage failure; nothing was stored, send the batch again");
    answer.note = "storage failure";
    return answer;
  }
  auto body = Json::JObject::New();
  // A duplicate is answered with ok true as well, so a sender that repeats a batch after losing
  // the first answer sees success.
  body->Set("ok", true);
  body->Set("stored", outcome.stored);
  body->Set("duplicate", outcome.duplicate);
  answer.body = body->ToString();
  answer.note = outcome.duplicate ? "duplicate batch" : std::to_string(outcome.stored) + " records";
  if (skipped > 0) answer.note += ", " + std::to_string(skipped) + " of unknown types skipped";
  return answer;
}

}  // namespace server
