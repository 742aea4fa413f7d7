#pragma once
// Everything the server keeps, behind one interface, so the storage engine can change (SQLite today; a
// PostgreSQL engine can implement the same interface) without touching the services.
//
// Times are whole seconds since the Unix epoch, always passed in by the caller (the service's clock).
// JSON members (payloads, rewards, device info, configuration values) travel as JSON text that the caller
// has already checked. Every method is safe to call from several threads at once. Storage failures throw
// (std::runtime_error); a method that throws has changed nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/store/AccountStore.h"

namespace server::store {

// The identity a session report carries with its "open" entry.
struct DeviceIdentity {
  std::string appId;
  std::string pkgType;
  std::string pkgVersion;
  std::string udid;
  std::string info;  // JSON object text, "{}" when the client sent none
};

// One session log entry as the client reported it.
struct LogEntry {
  std::string type;       // "open", "close", "login", "valid" (others are kept as they come)
  std::string sessionId;  // "sid"
  std::int64_t time = 0;  // the client's time of the entry
  std::string uid;        // "login" and "valid" entries
  std::string name;       // "login" entries
  std::string json;       // the whole entry as JSON text
};

struct Report {
  std::optional<DeviceIdentity> identity;
  std::int64_t clientTime = 0;
  std::vector<LogEntry> entries;
};

struct ReportOutcome {
  // The application the batch belongs to: its identity's, else the one its sessions were opened with.
  std::optional<std::string> appId;
  int stored = 0;
  // Entries already stored by an earlier delivery of the same batch (a resend after a lost answer).
  int duplicates = 0;
};

struct SessionRow {
  std::string sessionId;
  std::optional<std::string> appId, udid, pkgType, pkgVersion, uid;
  std::optional<std::int64_t> openedAt, closedAt, lastAlive;
  std::int64_t firstSeen = 0;
  std::int64_t beats = 0;
  std::int64_t entries = 0;
};

struct SessionFilter {
  std::optional<std::string> appId;
  std::optional<std::string> udid;
  int limit = 100;
};

struct ConfigEntry {
  std::string key;
  std::string json;
  std::int64_t updatedAt = 0;
};

struct Product {
  std::string appId;
  std::int64_t id = 0;
  std::string name;
  std::string payload = "[]";  // goods array
  std::string info = "{}";     // {"name", "desc", "img", "type"}
  double usPrice = 0;
  double cnPrice = 0;
  std::string appStoreId;
  std::string googlePlayId;
  std::int64_t order = 0;
  bool active = true;
  std::int64_t updatedAt = 0;
};

enum class OrderStatus { Pending, Paid, Delivered };

struct Order {
  std::string id;
  std::string appId, pkgType, udid, uid;
  std::int64_t productId = 0;
  std::string productName;
  std::string payload;
  std::int64_t count = 1;
  double usPrice = 0;  // per unit, the product's price when the order was made
  double cnPrice = 0;
  std::string payType;
  OrderStatus status = OrderStatus::Pending;
  std::int64_t createdAt = 0;
  std::optional<std::int64_t> paidAt, deliveredAt;
  std::string storeTransaction;
};

struct NewOrder {
  std::string appId, pkgType, udid, uid;
  std::int64_t productId = 0;
  std::int64_t count = 1;
  std::string payType;
};

struct OrderFilter {
  std::optional<std::string> appId;
  std::optional<OrderStatus> status;
  std::optional<std::string> udid;
  int limit = 100;
};

enum class PayResult { Paid, AlreadyPaid, AlreadyDelivered, Unknown };

struct PayOutcome {
  PayResult result = PayResult::Unknown;
  std::optional<Order> order;
};

struct RedeemCode {
  std::string appId;
  std::string code;
  std::string rewards;  // array of [name, amount]
  std::int64_t maxUses = 1;
  std::int64_t used = 0;
  std::optional<std::int64_t> expiresAt;  // unusable from this second on
  std::int64_t createdAt = 0;
};

enum class RedeemResult { Redeemed, Unknown, Expired, AlreadyUsed, UsedUp };

struct RedeemOutcome {
  RedeemResult result = RedeemResult::Unknown;
  std::string rewards;  // set when Redeemed
};

struct FeedbackReply {
  std::int64_t id = 0;
  std::string text;
  std::int64_t createdAt = 0;
  std::optional<std::int64_t> readAt;
};

struct FeedbackMessage {
  std::int64_t id = 0;
  std::string appId, udid, uid;
  std::string text;
  std::int64_t createdAt = 0;
  std::vector<FeedbackReply> replies;
};

struct FeedbackFilter {
  std::optional<std::string> appId;
  bool unansweredOnly = false;
  int limit = 100;
};

// One record of the analytics SDK's batch (server/Analytics.h).
struct AnalyticsRecord {
  std::string type;       // "start", "end", "account", "event"
  std::string sessionId;  // "sid"; may be empty for accounts and events outside a session
  std::int64_t time = 0;
  std::string channel;    // start
  std::string account;    // start: the account at that moment; account: its id
  std::string name;       // account
  std::string eventId;    // event
  std::string params;     // event: a JSON object's text
  std::optional<std::int64_t> level;  // event: its "level" parameter, when a level number
};

struct AnalyticsBatch {
  std::string appId;
  std::string device;
  std::string batchId;
  std::vector<AnalyticsRecord> records;
};

struct AnalyticsOutcome {
  int stored = 0;
  // The batch was stored before (the same app, device and batch id): nothing was stored again.
  bool duplicate = false;
};

struct StatsFilter {
  std::optional<std::string> appId;
  // Sessions started and events made in [from, to), Unix seconds.
  std::int64_t from = 0;
  std::int64_t to = 0;
  // The event ids that count as a level started and a level won.
  std::string startEvent;
  std::string winEvent;
};

// One UTC day of sessions.
struct DayStats {
  std::int64_t day = 0;  // days since 1970-01-01
  std::int64_t players = 0;
  std::int64_t sessions = 0;
  // Sessions with an end, and their average length in seconds.
  std::int64_t endedSessions = 0;
  double averageSeconds = 0;
};

struct LevelStats {
  std::int64_t level = 0;
  std::int64_t starts = 0;
  std::int64_t wins = 0;
};

struct AnalyticsStats {
  std::vector<DayStats> days;     // oldest first, only days with sessions
  std::vector<LevelStats> levels; // by level, only levels with a start or a win
};

// One file of a patch level's index: a resource replaced (md5 of the patch file) or removed (a delete
// marker: md5 ""). `version` is the level that made this entry; contentMd5 is the digest of the resource
// itself, so a publish can tell what changed.
struct PatchEntry {
  std::string name;
  std::int64_t version = 0;
  std::string md5;
  std::string contentMd5;
  std::int64_t size = 0;
};

struct PatchLevel {
  std::int64_t versionCode = 0;
  std::int64_t patchVersion = 0;
  std::string info;
  // The download address template ({0} = name, {1} = version); "" for the server's own address.
  std::string url;
  std::int64_t createdAt = 0;
  // By name.
  std::vector<PatchEntry> entries;
};

// The bytes of a patch file a new level adds.
struct PatchUpload {
  std::string name;
  std::string md5;
  std::string data;
};

// A newer app package and the page it is downloaded from.
struct AppPackage {
  std::int64_t versionCode = 0;
  std::string url;
  std::string info;
  std::int64_t createdAt = 0;
};

// Accounts: AccountStore.h.
class Repository : public AccountStore {
 public:
  ~Repository() override = default;

  // Sessions. Stores every entry of the batch (an entry with the same session, type, time, uid and name
  // as a stored one is skipped, so a resent batch is stored once), opens, closes and names sessions, and ties entries to an app and device: the batch's
  // identity when it has one, else the one their session was opened with.
  virtual ReportOutcome SaveReport(const Report& report, std::int64_t now) = 0;
  // Records a heartbeat of a session (known or not yet reported).
  virtual void RecordAlive(const std::string& sessionId, std::int64_t now) = 0;
  virtual std::vector<SessionRow> ListSessions(const SessionFilter& filter) = 0;
  // The stored entries of one session, oldest first.
  virtual std::vector<LogEntry> SessionLog(const std::string& sessionId) = 0;

  // Remote configuration, per application.
  virtual std::vector<ConfigEntry> Config(const std::string& appId) = 0;
  // Returns the previous value's JSON, if there was one.
  virtual std::optional<std::string> SetConfig(const std::string& appId, const std::string& key,
                                               const std::string& json, std::int64_t now) = 0;
  virtual std::optional<std::string> UnsetConfig(const std::string& appId, const std::string& key) = 0;

  // Products. Upsert returns the product it replaced, if any.
  virtual std::vector<Product> Products(const std::optional<std::string>& appId, bool includeInactive) = 0;
  virtual std::optional<Product> UpsertProduct(const Product& product, std::int64_t now) = 0;
  // Stops offering a product (its orders stay); false when there is no such offered product.
  virtual bool RemoveProduct(const std::string& appId, std::int64_t id, std::int64_t now) = 0;

  // Orders. CreateOrder copies the offered product's current prices, name and goods into a new pending
  // order with a fresh unique id; nullopt when the app offers no such product.
  virtual std::optional<Order> CreateOrder(const NewOrder& order, std::int64_t now) = 0;
  // The store's word that an order was paid: pending becomes paid; anything else is left as it is.
  virtual PayOutcome MarkPaid(const std::string& orderId, const std::string& storeTransaction,
                              std::int64_t now) = 0;
  // The paid, undelivered orders of the app made on that device or (when uid is not empty) by that
  // account, oldest payment first, marked delivered in the same transaction: each is handed out once.
  virtual std::vector<Order> TakePaidOrders(const std::string& appId, const std::string& udid,
                                            const std::string& uid, std::int64_t now) = 0;
  virtual std::vector<Order> ListOrders(const OrderFilter& filter) = 0;

  // Redeem codes. AddCode returns false when the app already has that code.
  virtual bool AddCode(const RedeemCode& code) = 0;
  virtual std::vector<RedeemCode> ListCodes(const std::optional<std::string>& appId) = 0;
  // One use of a code by a device and/or account (either may be empty, not both), checked and counted in
  // one transaction: unknown, expired (now >= expiry), already used by this device or account, used up.
  virtual RedeemOutcome Redeem(const std::string& appId, const std::string& code, const std::string& udid,
                               const std::string& uid, std::int64_t now) = 0;

  // Feedback.
  virtual std::int64_t AddFeedback(const std::string& appId, const std::string& udid, const std::string& uid,
                                   const std::string& text, std::int64_t now) = 0;
  // The messages of a device (and of the account, when uid is not empty), oldest first, with their
  // replies; marks those replies read when markRead is set.
  virtual std::vector<FeedbackMessage> FeedbackThread(const std::string& appId, const std::string& udid,
                                                      const std::string& uid, bool markRead, std::int64_t now) = 0;
  // Whether a reply to one of those messages has not been read yet.
  virtual bool HasUnreadReply(const std::string& appId, const std::string& udid, const std::string& uid) = 0;
  // Adds a reply; nullopt when there is no such message.
  virtual std::optional<FeedbackMessage> Reply(std::int64_t messageId, const std::string& text,
                                               std::int64_t now) = 0;
  virtual std::vector<FeedbackMessage> ListFeedback(const FeedbackFilter& filter) = 0;

  // Analytics. Stores a batch in one transaction, once per (app, device, batch id): sessions opened,
  // ended and named, accounts and events.
  virtual AnalyticsOutcome SaveAnalytics(const AnalyticsBatch& batch, std::int64_t now) = 0;
  // Players (devices), sessions and average session length per UTC day of the sessions' start, and
  // starts and wins per level, of the filter's time range.
  virtual AnalyticsStats Stats(const StatsFilter& filter) = 0;

  // Hot update. The latest patch level of an app version code, with its entries; nullopt when none.
  virtual std::optional<PatchLevel> LatestPatchLevel(std::int64_t versionCode) = 0;
  // Every level (of one version code, or of all), oldest first, with their entries.
  virtual std::vector<PatchLevel> PatchLevels(const std::optional<std::int64_t>& versionCode) = 0;
  // Stores `level` (its versionCode, info, url, entries) with the files it adds, in one transaction, as
  // the level after `previous` (0: the first); returns the new level's number. Throws when the latest
  // level is no longer `previous` (another publish came first) or an entry names a file that is neither
  // uploaded nor stored; then nothing is stored.
  virtual std::int64_t PublishPatchLevel(const PatchLevel& level, const std::vector<PatchUpload>& files,
                                         std::int64_t previous, std::int64_t now) = 0;
  // The bytes of one stored patch file; nullopt when there is none.
  virtual std::optional<std::string> PatchFile(std::int64_t versionCode, const std::string& name,
                                               std::int64_t version) = 0;
  // Declares (or replaces) an app package.
  virtual void SetPackage(const AppPackage& package) = 0;
  // The package with the highest version code, if any.
  virtual std::optional<AppPackage> NewestPackage() = 0;
  virtual std::vector<AppPackage> Packages() = 0;
};

std::string_view ToString(OrderStatus status);
std::optional<OrderStatus> OrderStatusFromString(std::string_view text);

}  // namespace server::store
