/*
 * Checks what callers are told, and what is logged, when storage fails. A repository whose methods
 * all throw is handed directly to the game API, the update check, the account service and the
 * analytics receiver, with no HTTP server in between. Each service must catch the exception, turn
 * it into its own kind of answer and write the cause to the log, which the tests collect in a
 * string. The requests are well formed, so that they get as far as storage and are not refused
 * earlier.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "server/Accounts.h"
#include "server/Analytics.h"
#include "server/GameCentre.h"
#include "server/Log.h"
#include "server/UpdateService.h"
#include "server/store/Repository.h"

namespace server {
namespace {

using namespace store;

// Storage that fails at every call, as a full disk or a broken database file would.
class BrokenRepository final : public Repository {
 public:
  // Being noreturn lets the overrides that return a value end with this call and no return
  // statement. The tests search the log for this exact text, so the two must change together.
  [[noreturn]] static void Fail() { throw std::runtime_error("disk I/O error"); }
  // An object of this class can be created only while every pure virtual method of the interface
  // is overridden, so a new one needs a line here too. The override keyword turns a changed
  // signature into a compile error.
  ReportOutcome SaveReport(const Report&, std::int64_t) override { Fail(); }
  void RecordAlive(const std::string&, std::int64_t) override { Fail(); }
  std::vector<SessionRow> ListSessions(const SessionFilter&) override { Fail(); }
  std::vector<LogEntry> SessionLog(const std::string&) override { Fail(); }
  std::vector<ConfigEntry> Config(const std::string&) override { Fail(); }
  std::optional<std::string> SetConfig(const std::string&, const std::string&, const std::string&,
                                       std::int64_t) override {
    Fail();
  }
  std::optional<std::string> UnsetConfig(const std::string&, const std::string&) override { Fail(); }
  std::vector<Product> Products(const std::optional<std::string>&, bool) override { Fail(); }
  std::optional<Product> UpsertProduct(const Product&, std::int64_t) override { Fail(); }
  bool RemoveProduct(const std::string&, std::int64_t, std::int64_t) override { Fail(); }
  std::optional<Order> CreateOrder(const NewOrder&, std::int64_t) override { Fail(); }
  PayOutcome MarkPaid(const std::string&, const std::string&, std::int64_t) override { Fail(); }
  std::vector<Order> TakePaidOrders(const std::string&, const std::string&, const std::string&,
                                    std::int64_t) override {
    Fail();
  }
  std::vector<Order> ListOrders(const OrderFilter&) override { Fail(); }
  bool AddCode(const RedeemCode&) override { Fail(); }
  std::vector<RedeemCode> ListCodes(const std::optional<std::string>&) override { Fail(); }
  RedeemOutcome Redeem(const std::string&, const std::string&, const std::string&, const std::string&,
                       std::int64_t) override {
    Fail();
  }
  std::int64_t AddFeedback(const std::string&, const std::string&, const std::string&, const std::string&,
                           std::int64_t) override {
    Fail();
  }
  std::vector<FeedbackMessage> FeedbackThread(const std::string&, const std::string&, const std::string&, bool,
                                              std::int64_t) override {
    Fail();
  }
  bool HasUnreadReply(const std::string&, const std::string&, const std::string&) override { Fail(); }
  std::optional<FeedbackMessage> Reply(std::int64_t, const std::string&, std::int64_t) override { Fail(); }
  std::vector<FeedbackMessage> ListFeedback(const FeedbackFilter&) override { Fail(); }
  std::optional<PatchLevel> LatestPatchLevel(std::int64_t) override { Fail(); }
  std::vector<PatchLevel> PatchLevels(const std::optional<std::int64_t>&) override { Fail(); }
  std::int64_t PublishPatchLevel(const PatchLevel&, const std::vector<PatchUpload>&, std::int64_t,
                                 std::int64_t) override {
    Fail();
  }
  std::optional<std::string> PatchFile(std::int64_t, const std::string&, std::int64_t) override { Fail(); }
  void SetPackage(const AppPackage&) override { Fail(); }
  std::optional<AppPackage> NewestPackage() override { Fail(); }
  std::vector<AppPackage> Packages() override { Fail(); }
  CreateAccountResult CreateAccount(const NewAccount&, std::int64_t) override { Fail(); }
  std::optional<Account> FindAccount(const std::string&) override { Fail(); }
  bool SetPasswordHash(std::int64_t, const std::string&, bool, std::int64_t) override { Fail(); }
  AttemptGate BeginAttempt(const std::vector<std::pair<RateKey, RateLimit>>&, std::int64_t) override { Fail(); }
  void ForgetAttempts(const std::vector<std::int64_t>&, const std::optional<RateKey>&) override { Fail(); }
  void IssueToken(const NewToken&, int, std::int64_t) override { Fail(); }
  std::optional<Account> AccountOfToken(const std::string&, const std::string&, std::int64_t) override { Fail(); }
  std::optional<int> RevokeTokens(const std::string&, std::int64_t) override { Fail(); }
  int RevokeAllTokens(std::int64_t) override { Fail(); }
  std::vector<AccountRow> ListAccounts(const AccountFilter&, std::int64_t) override { Fail(); }
  std::optional<std::string> AccountSetting(const std::string&) override { Fail(); }
  std::optional<std::string> SetAccountSetting(const std::string&, const std::optional<std::string>&,
                                               std::int64_t) override {
    Fail();
  }
  AnalyticsOutcome SaveAnalytics(const AnalyticsBatch&, std::int64_t) override { Fail(); }
  AnalyticsStats Stats(const StatsFilter&) override { Fail(); }
};

// A storage failure is not the client's fault: HTTP 503 tells its transport to try again later (a
// report is then kept and resent), and the "E" text says the same to a person, in their language.
TEST(FailureTest, StorageFailureIsAnsweredAs503InTheRequestsLanguage) {
  // Each test builds its own repository, log and service, so text logged in one cannot satisfy a
  // check in another.
  BrokenRepository repository;
  std::string logged;
  // The callback appends to a local string by reference, so the string is declared before the log
  // and outlives it. Lines are joined without a separator, which is enough for searching.
  Log log([&](const std::string& line) { logged += line; }, false);
  // The clock always returns 1, so the result does not depend on the time of the run.
  GameCentre centre(repository, [] { return std::int64_t{1}; }, log);
  struct Case {
    const char* action;
    const char* params;
    const char* error;
  };
  // The language comes from "lang" in the parameters: zh gives simplified Chinese, zht traditional
  // Chinese, and leaving it out gives English. The actions cover a report, a session, orders and
  // redeem codes, so the handling is not tied to one of them.
  const Case cases[] = {
      {"Client.Report", R"({"logs":[{"type":"valid","sid":"S","time":1}],"time":2})",
       "The server could not handle the request; please try again later."},
      {"Client.Alive", R"({"sessionId":"S","lang":"zh"})", "服务器暂时无法处理请求，请稍后再试。"},
      {"Order.GetPayResult", R"({"appId":"A","udid":"D","lang":"zht"})", "伺服器暫時無法處理請求，請稍後再試。"},
      {"Client.UseRedeemCode", R"({"appId":"A","udid":"D","code":"X"})",
       "The server could not handle the request; please try again later."},
  };
  for (const Case& c : cases) {
    const Answer answer = centre.Call(c.action, c.params);
    // This differs from a bad parameter, which is answered with 200 and an error text: there,
    // sending the same request again would not help.
    EXPECT_EQ(answer.status, 503) << c.action;
    namespace Json = ZynPlugin::Data::Json;
    // The body is still JSON with the text under "E", so a client can read it in the same way as
    // any other refusal.
    EXPECT_EQ(Json::JObject::Parse(answer.body)->Get("E")->OptString(), c.error) << c.action;
  }
  // The log line joins the action name and the exception's text. The caller gets the general
  // sentence instead, without the cause.
  EXPECT_NE(logged.find("Client.Report failed: disk I/O error"), std::string::npos) << logged;
}

// The update check has its own entry point beside the game API, so its handling of a storage
// failure is tested separately.
TEST(FailureTest, AnUpdateCheckThatCannotReadTheStoreIsAnswered503) {
  BrokenRepository repository;
  std::string logged;
  Log log([&](const std::string& line) { logged += line; }, false);
  UpdateService update(repository, log);
  // Well-formed JSON with both version numbers, so that the check goes on to read the store. It
  // names no language, and the answer is expected in English.
  const Answer answer = update.Check(R"({"version":100,"patchVersion":0})", "http://127.0.0.1:1");
  EXPECT_EQ(answer.status, 503);
  namespace Json = ZynPlugin::Data::Json;
  EXPECT_EQ(Json::JObject::Parse(answer.body)->Get("E")->OptString(),
            "The server could not handle the request; please try again later.");
  // The line starts with "update check", since there is no action name to log here.
  EXPECT_NE(logged.find("update check failed: disk I/O error"), std::string::npos) << logged;
}

// The account service tells the player the server failed, in their language, and logs why; the page
// gets 503.
TEST(FailureTest, AccountStorageFailureIsAnsweredWithCodeSix) {
  BrokenRepository repository;
  std::string logged;
  Log log([&](const std::string& line) { logged += line; }, false);
  AccountOptions options;
  options.passwordCost = {1, 64 * 1024};
  AccountService accounts(
      repository, [] { return std::int64_t{1}; }, log, options);
  // The same form serves for login and registration. It carries a recognisable password, which is
  // searched for in the log further down.
  const FormFields login{
      {"username", "someone"}, {"pwd", "secret99"}, {"appid", "A"}, {"device", "D"}, {"version", "1"}};
  namespace Json = ZynPlugin::Data::Json;
  // Braced initialisers are evaluated from left to right, so the calls run in this order. It must
  // match the order of the expected texts: login in English, registration in simplified Chinese
  // and visitor in traditional Chinese.
  const AccountAnswer answers[] = {
      accounts.Login(login, "127.0.0.1", Lang::En), accounts.Register(login, "127.0.0.1", Lang::Zh),
      accounts.Visitor({{"appid", "A"}, {"device", "D"}, {"version", "1"}}, "::1", Lang::Zht)};
  const char* texts[] = {"The server cannot handle the request right now. Please try again later.",
                         "服务器暂时无法处理请求，请稍后再试。", "伺服器暫時無法處理請求，請稍後再試。"};
  for (int i = 0; i < 3; ++i) {
    const Json::JObjectPtr body = Json::JObject::Parse(answers[i].body);
    // The fallback is 0, so an answer without a code fails and cannot pass for 6.
    EXPECT_EQ((*body)["code"]->OptInt(0), 6) << answers[i].body;
    EXPECT_EQ((*body)["msg"]->OptString(), texts[i]);
  }
  EXPECT_NE(logged.find("account login failed: disk I/O error"), std::string::npos) << logged;
  // Logging the cause of a failed login must not bring the submitted password along.
  EXPECT_EQ(logged.find("secret99"), std::string::npos);
  // The page call reports failure through an HTTP status, whereas the three answers above are
  // judged by the code and message in their bodies.
  EXPECT_EQ(accounts.UserPage(R"({"appid":"A","openid":"o","token":"t"})", Lang::En).status, 503);
}

// An analytics batch that cannot be stored is answered 503, so the SDK keeps it and sends it again.
TEST(FailureTest, AnAnalyticsBatchThatCannotBeStoredIsAnswered503) {
  BrokenRepository repository;
  std::string logged;
  Log log([&](const std::string& line) { logged += line; }, false);
  // Built like the game API above, with the broken storage, a clock fixed at 1 and the collecting
  // log.
  Analytics analytics(repository, [] { return std::int64_t{1}; }, log);
  // A complete batch with a single "end" record, so that the only thing that can go wrong is
  // storing it.
  const AnalyticsAnswer answer = analytics.Receive(
      R"({"appId":"A","device":"D","batch":"b","records":[{"type":"end","sid":"s","time":1700000000}]})");
  EXPECT_EQ(answer.status, 503);
  namespace Json = ZynPlugin::Data::Json;
  // Analytics answers use "error" where the game API uses "E". The wording is left open; it merely
  // must not be empty.
  EXPECT_FALSE(Json::JObject::Parse(answer.body)->Get("error")->OptString("").empty());
  // The cause goes to the log together with what was being attempted, as in the other services.
  EXPECT_NE(logged.find("storing an analytics batch failed: disk I/O error"), std::string::npos) << logged;
}

}  // namespace
}  // namespace server
