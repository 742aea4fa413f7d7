/*
 * Records sessions, accounts and events as JSON records, groups them into batches and posts these
 * one at a time to a server. The public calls build a record and hand it to Record, which appends
 * it to open_; Seal turns open_ into a batch at the back of batches_, and Send posts the front
 * one. OnAnswer then removes that batch or has Retry set a waiting time. Tick drives periodic
 * writes, sealing by size or age, and sending. Persist writes the whole state to one file and Load
 * reads it back once; EnsureLoaded comes before any change to the queue.
 */
#include "host/DesktopAnalytics.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "game/services/analytics/NotificationModule.h"

namespace host {

using namespace ZynPlugin::Data::Json;

namespace {

constexpr double kFirstRetrySeconds = 1;
constexpr double kLongestRetrySeconds = 60;
constexpr double kTransferSeconds = 30;
constexpr std::size_t kAnswerBytes = 64 * 1024;
constexpr double kWriteSeconds = 1.0;

std::string RandomHex(std::size_t bytes) {
  static std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes; ++i) {
    const unsigned value = device() & 0xFFu;
    text.push_back(kDigits[value >> 4]);
    text.push_back(kDigits[value & 0xFu]);
  }
  return text;
}

// At most `limit` bytes, never ending inside a UTF-8 sequence.
std::string Cut(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[limit] exists here because the text is longer than limit. If it is a continuation byte
  // (10xxxxxx), end moves back to the lead byte, which resize then drops too. With a limit of 64
  // and a three-byte character at 63 to 65, the result is 63 bytes.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) --end;
  text.resize(end);
  return text;
}

std::size_t TextBytes(const JToken& token) { return token.ToString().size(); }

bool IsRecord(const JTokenPtr& token) {
  JObjectPtr record = token ? token->GetObject() : nullptr;
  return record && (*record)["type"]->Type() == JType::String && (*record)["time"]->Type() == JType::Number;
}

}  // namespace

DesktopAnalytics::DesktopAnalytics(engine::Engine& engine, DesktopAnalyticsDef def)
    : engine_(engine), def_(std::move(def)), file_(def_.dir / kQueueFile) {
  lastNow_ = Now();
}

// loaded_ is set before Load runs because Load can call Seal, which calls EnsureLoaded again; set
// afterwards, the two would call each other without end.
void DesktopAnalytics::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  Load();
}

// closing_ goes up first so that Seal does not call out for the device id, and the transfer is
// cancelled because its onDone holds this. If nothing was ever loaded, there is no session and
// dirty_ is false, so no file is written.
DesktopAnalytics::~DesktopAnalytics() {
  closing_ = true;
  transfer_.Cancel();
  // The engine may be half torn down by now: the last frame's time stands for the end.
  if (session_) {
    EndAt(lastNow_);
    Seal();
  }
  if (dirty_) Persist();
}

std::int64_t DesktopAnalytics::Now() {
  lastNow_ = GameClient::NotificationTime::LocalToUnixSeconds(engine_.clock().LocalSeconds());
  return lastNow_;
}

std::size_t DesktopAnalytics::queuedRecords() const {
  std::size_t records = open_.size();
  for (const Batch& batch : batches_) records += batch.records;
  return records;
}

void DesktopAnalytics::StartSession(const std::string& appId, const std::string& channel) {
  EnsureLoaded();
  const std::int64_t now = Now();
  if (session_) EndAt(now);
  const std::string app = Cut(appId, kMaxIdBytes);
  // A batch carries one app id for all its records, so those still open are sealed while appId_ is
  // the old one. The end of the previous session, recorded just above, thereby goes out under the
  // app it ran in.
  if (app != appId_) Seal();
  appId_ = app;
  channel_ = Cut(channel, kMaxIdBytes);
  if (!deviceKnown_ && def_.deviceId) {
    device_ = Cut(def_.deviceId(), 128);
    deviceKnown_ = true;
  }
  session_ = Session{RandomHex(16), now, now};
  lastAliveWrite_ = engine_.time().realtimeSinceStartup;
  JObjectPtr start = JObject::New();
  start->Set("type", "start");
  start->Set("time", now);
  start->Set("channel", channel_);
  start->Set("account", accountId_);
  Record(start);
}

void DesktopAnalytics::EndSession() {
  EnsureLoaded();
  if (!session_) return;
  EndAt(Now());
  // The app may never come back from the background: what it did goes out now.
  Seal();
}

// Needs a running session. The time is never before the start: a session begun at 1000 and ended
// at 990, after the clock went back, gets 1000. The record is made before the reset so that it
// still carries the session's sid.
void DesktopAnalytics::EndAt(std::int64_t time) {
  JObjectPtr end = JObject::New();
  end->Set("type", "end");
  end->Set("time", std::max(time, session_->start));
  Record(end);
  session_.reset();
}

void DesktopAnalytics::SetAccount(const std::string& id, const std::string& name) {
  EnsureLoaded();
  accountId_ = Cut(id, 128);
  accountName_ = Cut(name, kMaxTextBytes);
  JObjectPtr account = JObject::New();
  account->Set("type", "account");
  account->Set("time", Now());
  account->Set("id", accountId_);
  account->Set("name", accountName_);
  Record(account);
}

void DesktopAnalytics::Event(const std::string& id, const JObjectPtr& params) {
  EnsureLoaded();
  if (id.empty()) return;
  JObjectPtr event = JObject::New();
  event->Set("type", "event");
  event->Set("time", Now());
  event->Set("id", Cut(id, kMaxIdBytes));
  JObjectPtr kept = JObject::New();
  bool cut = false;
  if (params) {
    for (const auto& [name, value] : *params) {
      // A refused parameter does not stop the loop: after a name of 65 bytes, later shorter names
      // are still taken while fewer than 32 are kept.
      if (static_cast<std::size_t>(kept->Count()) >= kMaxParams || name.size() > kMaxIdBytes) {
        cut = true;
        continue;
      }
      // Numbers stay numbers; a value of another kind becomes text, so a nested object arrives as
      // a string that may be cut short.
      if (value->Type() == JType::Number) {
        kept->Add(name, value);
      } else {
        const std::string text = value->ToString();
        if (text.size() > kMaxTextBytes) cut = true;
        kept->Add(name, Cut(text, kMaxTextBytes));
      }
    }
  }
  if (cut && !paramsLogged_) {
    paramsLogged_ = true;
    engine::Log::Warning("[DesktopHost]Analytics: the event " + Cut(id, kMaxIdBytes) +
                         " carried more than the host keeps (32 parameters of 256 bytes); the rest was dropped");
  }
  event->Set("params", kept);
  Record(event);
}

// The session's last sign of life comes from lastNow_, which Now() refreshes, not from the
// record's own time. The first record in an empty open_ starts the age that Tick measures. Bound
// runs after the append, so the new record counts towards the limits.
void DesktopAnalytics::Record(JObjectPtr record) {
  record->Set("sid", session_ ? session_->sid : std::string());
  if (open_.empty()) openSince_ = (*record)["time"]->OptLong(lastNow_);
  openBytes_ += TextBytes(*record);
  open_.push_back(std::move(record));
  if (session_) session_->alive = lastNow_;
  Bound();
  // Written at the next frame that is a second past the last write: a burst of events costs one write
  // (each write is synced to the disk), and a crash loses at most that second.
  dirty_ = true;
}

void DesktopAnalytics::Seal() {
  EnsureLoaded();
  if (open_.empty()) return;
  JArrayPtr records = JArray::New();
  for (const JObjectPtr& record : open_) records->Add(record);
  JObjectPtr json = JObject::New();
  json->Set("appId", appId_);
  // Asked once, while the engine is whole (the destructor seals too).
  if (!deviceKnown_ && def_.deviceId && !closing_) {
    device_ = Cut(def_.deviceId(), 128);
    deviceKnown_ = true;
  }
  json->Set("device", device_);
  json->Set("batch", RandomHex(16));
  json->Set("records", records);
  batches_.push_back({json, open_.size(), TextBytes(*json)});
  open_.clear();
  openBytes_ = 0;
  Persist();
}

// Removes whole batches from the oldest on, and single open records only once no batch is left,
// until both limits hold. With a limit of 10000 records and 50 batches of 200, one more record
// makes 10001, and dropping the front batch leaves 9801.
void DesktopAnalytics::Bound() {
  std::size_t records = queuedRecords();
  std::size_t bytes = openBytes_;
  for (const Batch& batch : batches_) bytes += batch.bytes;
  std::size_t dropped = 0;
  while ((records > def_.maxQueuedRecords || bytes > def_.maxQueuedBytes) && (!batches_.empty() || !open_.empty())) {
    if (!batches_.empty()) {
      // The oldest batch may be on its way: it is dropped all the same, and its answer is not awaited.
      if (transfer_.valid()) transfer_.Cancel();
      records -= batches_.front().records;
      bytes -= batches_.front().bytes;
      dropped += batches_.front().records;
      // OnAnswer removes whatever is in front, so the answer to a batch dropped here must not
      // reach it: it would take away the next batch, which was never sent.
      batches_.pop_front();
    } else {
      const std::size_t size = TextBytes(*open_.front());
      records -= 1;
      // Both counters are unsigned: going below zero would wrap to a huge value and keep the loop
      // dropping.
      bytes -= std::min(bytes, size);
      openBytes_ -= std::min(openBytes_, size);
      dropped += 1;
      open_.pop_front();
    }
  }
  if (dropped > 0 && !droppedLogged_) {
    droppedLogged_ = true;
    engine::Log::Warning("[DesktopHost]Analytics: the offline queue is full; the oldest " + std::to_string(dropped) +
                         " records were dropped (later drops are not logged)");
  }
}

// dirty_ is cleared before the attempt and stays cleared if it fails, so a full disk is not tried
// again every second; the next change or seal does that.
void DesktopAnalytics::Persist() {
  dirty_ = false;
  JObjectPtr state = JObject::New();
  state->Set("version", 1);
  state->Set("appId", appId_);
  state->Set("channel", channel_);
  JObjectPtr account = JObject::New();
  account->Set("id", accountId_);
  account->Set("name", accountName_);
  state->Set("account", account);
  if (session_) {
    JObjectPtr session = JObject::New();
    session->Set("sid", session_->sid);
    session->Set("start", session_->start);
    session->Set("alive", session_->alive);
    state->Set("session", session);
  }
  state->Set("openSince", openSince_);
  JArrayPtr open = JArray::New();
  for (const JObjectPtr& record : open_) open->Add(record);
  state->Set("open", open);
  JArrayPtr batches = JArray::New();
  for (const Batch& batch : batches_) batches->Add(batch.json);
  state->Set("batches", batches);
  std::string reason;
  if (engine::WriteFileAtomically(file_, state->ToString(), &reason)) {
    if (writeLogged_) engine::Log::Info("[DesktopHost]Analytics: the queue is written again");
    writeLogged_ = false;
  } else if (!writeLogged_) {
    writeLogged_ = true;
    engine::Log::Warning("[DesktopHost]Analytics: the queue " + file_.string() + " cannot be written (" + reason +
                         "); records are kept in memory and written at the next change");
  }
}

void DesktopAnalytics::Load() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  std::string why;
  JObjectPtr state;
  // The size is checked before the content is read into memory. With the default of 4 MiB the
  // largest file accepted is 8454144 bytes, twice the limit plus 64 KiB.
  const std::uintmax_t size = std::filesystem::file_size(file_, ec);
  if (ec) {
    why = ec.message();
  } else if (size > def_.maxQueuedBytes * 2 + 64 * 1024) {
    why = "it is larger than the queue may grow";
  } else {
    std::ifstream in(file_, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      state = JObject::Parse(text);
      if (!state) why = "it is not a JSON object";
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  if (!state) {
    // The file is moved away because the next Persist writes to the same path and would replace
    // it.
    std::filesystem::path aside = file_;
    aside += ".bad";
    std::filesystem::rename(file_, aside, ec);
    engine::Log::Warning("[DesktopHost]Analytics: the queue " + file_.string() + " cannot be read (" + why +
                         "); it was set aside as " + aside.filename().string() + " and recording starts afresh");
    return;
  }
  appId_ = (*state)["appId"]->OptString("");
  channel_ = (*state)["channel"]->OptString("");
  accountId_ = (*state)["account"]->OptObject()->operator[]("id")->OptString("");
  accountName_ = (*state)["account"]->OptObject()->operator[]("name")->OptString("");
  int skipped = 0;
  const JArrayPtr storedBatches = (*state)["batches"]->OptArray();
  for (const JTokenPtr& token : *storedBatches) {
    JObjectPtr batch = token->GetObject();
    JArrayPtr records = batch ? (*batch)["records"]->GetArray() : nullptr;
    // One bad record rejects the whole batch, since a batch goes out exactly as stored and is not
    // repaired here. An empty one is left out too.
    const bool whole = records && records->Count() > 0 && (*batch)["appId"]->Type() == JType::String &&
                       (*batch)["device"]->Type() == JType::String && (*batch)["batch"]->Type() == JType::String &&
                       std::all_of(records->begin(), records->end(), IsRecord);
    if (!whole) {
      ++skipped;
      continue;
    }
    batches_.push_back({batch, static_cast<std::size_t>(records->Count()), TextBytes(*batch)});
  }
  const JArrayPtr storedOpen = (*state)["open"]->OptArray();
  for (const JTokenPtr& token : *storedOpen) {
    if (!IsRecord(token)) {
      ++skipped;
      continue;
    }
    openBytes_ += TextBytes(*token);
    open_.push_back(token->GetObject());
  }
  openSince_ = (*state)["openSince"]->OptLong(lastNow_);
  if (skipped > 0) {
    engine::Log::Warning("[DesktopHost]Analytics: " + std::to_string(skipped) +
                         " damaged entries of the queue were left out");
  }
  // A session the last run did not end (it crashed or was killed) ends at its last sign of life.
  JObjectPtr session = (*state)["session"]->GetObject();
  // Handled after the stored records so that the end record follows them. A session started at
  // 1000 and last alive at 1060 ends at 1060, however late the next start is. It goes into
  // session_ first because EndAt and Record take the start and the sid from there.
  if (session && (*session)["sid"]->Type() == JType::String) {
    session_ =
        Session{(*session)["sid"]->OptString(""), (*session)["start"]->OptLong(0), (*session)["alive"]->OptLong(0)};
    EndAt(session_->alive);
    Seal();
  }
  Bound();
}

void DesktopAnalytics::Tick(engine::Engine& engine) {
  if (!loaded_) return;
  const std::int64_t now = Now();
  const double real = engine.time().realtimeSinceStartup;
  if (session_ && real - lastAliveWrite_ >= def_.aliveSeconds) {
    lastAliveWrite_ = real;
    session_->alive = now;
    dirty_ = true;
  }
  // lastWrite_ starts at -1, so a change is written even at real time 0.
  if (dirty_ && real - lastWrite_ >= kWriteSeconds) {
    lastWrite_ = real;
    Persist();
  }
  // The last test covers a clock set back: with openSince_ 1000 and now 400 the age is -600, and
  // without it a flush after 30 seconds would wait until the clock reads 1030.
  if (!open_.empty() && (open_.size() >= def_.batchRecords || openBytes_ >= def_.batchBytes ||
                         now - openSince_ >= def_.flushSeconds || now < openSince_)) {
    Seal();
  }
  Send(engine);
}

void DesktopAnalytics::Send(engine::Engine& engine) {
  // The batch in flight stays at the front of batches_ until its answer comes, so a second
  // transfer would send the same one twice.
  if (transfer_.valid() || batches_.empty()) return;
  if (engine.time().realtimeSinceStartup < nextTry_) return;
  std::string url = def_.serverUrl ? def_.serverUrl() : std::string();
  if (url.empty()) return;
  auto* http = engine.GetSystem<engine::Http>();
  // An unreachable server does not count as a failure: the delay does not grow, and the next frame
  // looks again.
  if (!http || !http->CanReach(url)) return;
  while (!url.empty() && url.back() == '/') url.pop_back();
  engine::HttpRequestDef request;
  request.method = engine::HttpMethod::Post;
  request.url = url + kRoute;
  request.form = {{"batch", batches_.front().json->ToString()}};
  request.timeoutSeconds = kTransferSeconds;
  request.maxBodyBytes = kAnswerBytes;
  request.onDone = [this](const engine::HttpResult& result) { OnAnswer(result); };
  transfer_ = http->Start(std::move(request));
}

void DesktopAnalytics::OnAnswer(const engine::HttpResult& result) {
  transfer_ = {};
  if (batches_.empty()) return;
  const long code = result.responseCode;
  if (result.ok()) {
    JObjectPtr answer = JObject::OptParse(result.body, nullptr);
    // A success status alone is not enough: the login page of a public network can answer 200 as
    // well, and taking that for acceptance would lose the batch.
    if (answer && (*answer)["ok"]->OptBool(false)) {
      // Should the program end before this is written, the batch goes again and is counted once.
      batches_.pop_front();
      retryDelay_ = 0;
      nextTry_ = 0;
      dirty_ = true;
      return;
    }
    Retry("the answer is not the analytics service's");
    return;
  }
  if (code == 400 || code == 413 || code == 422) {
    JObjectPtr answer = JObject::OptParse(result.body, nullptr);
    const std::string said = answer ? (*answer)["error"]->OptString("") : std::string();
    engine::Log::Warning("[DesktopHost]Analytics: the service refused a batch of " +
                         std::to_string(batches_.front().records) + " records (HTTP " + std::to_string(code) +
                         (said.empty() ? std::string() : ": " + Cut(said, 200)) + "); it is dropped");
    // The retry delay is left as it is, so the next batch can go in the next frame, but a failure
    // then continues the earlier doubling.
    batches_.pop_front();
    dirty_ = true;
    return;
  }
  Retry(result.error);
}

void DesktopAnalytics::Retry(const std::string& why) {
  // Consecutive failures wait 1, 2, 4, 8, 16, 32 and then 60 seconds, since 64 is capped. An
  // accepted batch sets the delay to 0, which starts the row again at 1.
  retryDelay_ = retryDelay_ <= 0 ? kFirstRetrySeconds : std::min(retryDelay_ * 2, kLongestRetrySeconds);
  nextTry_ = engine_.time().realtimeSinceStartup + retryDelay_;
  // Only the first failure of a run of them is worth a line.
  if (retryDelay_ == kFirstRetrySeconds) {
    engine::Log::Info("[DesktopHost]Analytics: sending failed (" + Cut(why, 200) + "); " +
                      std::to_string(queuedRecords()) + " records wait and are sent again later");
  }
}

}  // namespace host
