#pragma once
// The Repository over one SQLite database file (WAL mode).
//
// Writes go through one connection, so they never wait on SQLite's own lock retries inside this
// process (other processes, such as the admin command, are waited for up to 5 s). Writes that arrive
// while another is being committed are grouped: the next thread to get the connection runs every
// waiting write, each in its own savepoint, and commits them together (one failing write is undone
// alone; a failed commit fails them all). Each caller returns only once its write is committed. Reads
// use a pool of further connections, which WAL lets run beside the writer. Commits that pay, deliver or
// redeem something are synced to the disk; the others survive a crash of the process. The WAL is
// copied back into the database file by a background thread, never by a request.

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "server/store/Repository.h"
#include "server/store/Sqlite.h"

namespace server::store {

class SqliteRepository final : public Repository {
 public:
  // Opens (creating when missing) the database file and brings its schema up to date. Throws
  // SqliteError when the file cannot be opened or comes from a newer program.
  explicit SqliteRepository(const std::filesystem::path& file);
  ~SqliteRepository() override;

  ReportOutcome SaveReport(const Report& report, std::int64_t now) override;
  void RecordAlive(const std::string& sessionId, std::int64_t now) override;
  std::vector<SessionRow> ListSessions(const SessionFilter& filter) override;
  std::vector<LogEntry> SessionLog(const std::string& sessionId) override;

  std::vector<ConfigEntry> Config(const std::string& appId) override;
  std::optional<std::string> SetConfig(const std::string& appId, const std::string& key, const std::string& json,
                                       std::int64_t now) override;
  std::optional<std::string> UnsetConfig(const std::string& appId, const std::string& key) override;

  std::vector<Product> Products(const std::optional<std::string>& appId, bool includeInactive) override;
  std::optional<Product> UpsertProduct(const Product& product, std::int64_t now) override;
  bool RemoveProduct(const std::string& appId, std::int64_t id, std::int64_t now) override;

  std::optional<Order> CreateOrder(const NewOrder& order, std::int64_t now) override;
  PayOutcome MarkPaid(const std::string& orderId, const std::string& storeTransaction, std::int64_t now) override;
  std::vector<Order> TakePaidOrders(const std::string& appId, const std::string& udid, const std::string& uid,
                                    std::int64_t now) override;
  std::vector<Order> ListOrders(const OrderFilter& filter) override;

  bool AddCode(const RedeemCode& code) override;
  std::vector<RedeemCode> ListCodes(const std::optional<std::string>& appId) override;
  RedeemOutcome Redeem(const std::string& appId, const std::string& code, const std::string& udid,
                       const std::string& uid, std::int64_t now) override;

  std::int64_t AddFeedback(const std::string& appId, const std::string& udid, const std::string& uid,
                           const std::string& text, std::int64_t now) override;
  std::vector<FeedbackMessage> FeedbackThread(const std::string& appId, const std::string& udid,
                                              const std::string& uid, bool markRead, std::int64_t now) override;
  bool HasUnreadReply(const std::string& appId, const std::string& udid, const std::string& uid) override;
  std::optional<FeedbackMessage> Reply(std::int64_t messageId, const std::string& text, std::int64_t now) override;
  std::vector<FeedbackMessage> ListFeedback(const FeedbackFilter& filter) override;

  std::optional<PatchLevel> LatestPatchLevel(std::int64_t versionCode) override;
  std::vector<PatchLevel> PatchLevels(const std::optional<std::int64_t>& versionCode) override;
  std::int64_t PublishPatchLevel(const PatchLevel& level, const std::vector<PatchUpload>& files, std::int64_t previous,
                                 std::int64_t now) override;
  std::optional<std::string> PatchFile(std::int64_t versionCode, const std::string& name,
                                       std::int64_t version) override;
  void SetPackage(const AppPackage& package) override;
  std::optional<AppPackage> NewestPackage() override;
  std::vector<AppPackage> Packages() override;
  // Accounts (SqliteAccounts.cpp).
  CreateAccountResult CreateAccount(const NewAccount& account, std::int64_t now) override;
  std::optional<Account> FindAccount(const std::string& username) override;
  bool SetPasswordHash(std::int64_t accountId, const std::string& passwordHash, bool revokeTokens,
                       std::int64_t now) override;
  AttemptGate BeginAttempt(const std::vector<std::pair<RateKey, RateLimit>>& keys, std::int64_t now) override;
  void ForgetAttempts(const std::vector<std::int64_t>& attemptIds, const std::optional<RateKey>& clearKey) override;
  void IssueToken(const NewToken& token, int keepNewest, std::int64_t now) override;
  std::optional<Account> AccountOfToken(const std::string& tokenHash, const std::string& appId,
                                        std::int64_t now) override;
  std::optional<int> RevokeTokens(const std::string& username, std::int64_t now) override;
  int RevokeAllTokens(std::int64_t now) override;
  std::vector<AccountRow> ListAccounts(const AccountFilter& filter, std::int64_t now) override;
  std::optional<std::string> AccountSetting(const std::string& key) override;
  std::optional<std::string> SetAccountSetting(const std::string& key, const std::optional<std::string>& value,
                                               std::int64_t now) override;
  AnalyticsOutcome SaveAnalytics(const AnalyticsBatch& batch, std::int64_t now) override;
  AnalyticsStats Stats(const StatsFilter& filter) override;

 private:
  // A reader connection borrowed from the pool for the current call.
  class ReaderLease {
   public:
    explicit ReaderLease(SqliteRepository& owner);
    ~ReaderLease();
    Database& operator*() { return *db_; }
    Database* operator->() { return db_.get(); }

   private:
    SqliteRepository& owner_;
    std::unique_ptr<Database> db_;
  };

  // One write waiting for the writer connection.
  struct WriteJob {
    Durability durability = Durability::Process;
    std::function<void(Database&)> run;
    bool done = false;  // committed (or failed); set under queueMutex_ before `wake`
    bool lead = false;  // this job's thread runs the next group; set under queueMutex_ before `wake`
    std::exception_ptr error;
    std::binary_semaphore wake{0};
  };

  // Runs `work` on the writer connection inside a committed write transaction; returns its result.
  template <class Work>
  auto Write(Durability durability, Work&& work);
  // Queues the job and returns when it is committed (or throws its error).
  void Submit(WriteJob& job);
  // Runs the jobs in one transaction on the writer connection; records each job's error.
  void RunBatch(const std::vector<WriteJob*>& batch);
  void CheckpointLoop();

  std::string path_;
  Database writer_;  // used by the thread that set writing_
  std::mutex queueMutex_;
  bool writing_ = false;  // a thread is running a group; queued jobs wait for it
  std::vector<WriteJob*> queue_;
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<Database>> idleReaders_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool closing_ = false;
  std::thread checkpointer_;
};

}  // namespace server::store
