/*
 * Sends redeem requests over HTTP to the in-process server that ServerTest starts. AddCode puts a
 * code straight into the repository, Redeem posts the request as the game would, and Used reads
 * the counter back. Several tests look at both the answer and the counter, since a refusal must
 * not use the code up. Time comes from now_, which a test moves instead of waiting.
 */
#include <set>

#include "tests/server/ServerTestSupport.h"

namespace server::testing {
namespace {

class RedeemTest : public ServerTest {
 protected:
  void AddCode(const std::string& code, std::int64_t uses, std::optional<std::int64_t> expires = std::nullopt,
               const std::string& rewards = R"([["stamina",2],["coin",50]])") {
    store::RedeemCode entry;
    entry.appId = kApp;
    entry.code = code;
    entry.rewards = rewards;
    entry.maxUses = uses;
    entry.expiresAt = expires;
    entry.createdAt = kStart;
    ASSERT_TRUE(repository_->AddCode(entry));
  }

  // An empty udid is left out of the request altogether, while uid is always sent, even when
  // empty. Passing "" for both therefore asks with neither a device nor an account.
  ApiAnswer Redeem(const std::string& code, const std::string& udid, const std::string& uid = "",
                   const std::string& lang = "en") {
    auto params = Json::JObject::New();
    params->Set("appId", kApp);
    params->Set("pkgType", "linux");
    params->Set("uid", uid);
    if (!udid.empty()) params->Set("udid", udid);
    params->Set("code", code);
    params->Set("lang", lang);
    return Api("Client.UseRedeemCode", params);
  }

  std::int64_t Used(const std::string& code) {
    for (const auto& entry : repository_->ListCodes(std::string(kApp))) {
      if (entry.code == code) return entry.used;
    }
    // A code that is not there gives -1, so it cannot be mistaken for one with no uses.
    return -1;
  }
};

TEST_F(RedeemTest, AnswersTheCodesRewardsAndCountsTheUse) {
  AddCode("GIFT", 10);
  const ApiAnswer answer = Redeem("GIFT", "D1");
  EXPECT_EQ(answer.body, R"({"P":[["stamina",2],["coin",50]]})");
  EXPECT_EQ(Used("GIFT"), 1);
}

TEST_F(RedeemTest, CodesAreTypedWithoutCaseAndSurroundingSpaces) {
  AddCode("SPRING24", 10);
  EXPECT_TRUE(Redeem("  spring24\n", "D1").HasPayload());
  EXPECT_TRUE(Redeem("Spring24", "D2").HasPayload());
  // Only the spaces around a code are dropped; one inside it makes a different code.
  EXPECT_FALSE(Redeem("SPRING 24", "D3").HasPayload());
}

TEST_F(RedeemTest, RefusalsSpeakTheRequestsLanguage) {
  AddCode("ONCE", 1);
  // The clock starts at kStart, so this code ran out one second ago.
  AddCode("OLD", 10, kStart - 1);
  // FIRST takes the only use. Afterwards D1 hears that the code is used up, but FIRST hears that
  // it has already used it, so a caller's own use has to be looked at before the limit.
  ASSERT_TRUE(Redeem("ONCE", "FIRST").HasPayload());
  struct Case {
    const char* code;
    const char* udid;
    const char* lang;
    const char* error;
  };
  // An unknown language such as fr falls back to English, and an empty code is answered like one
  // that does not exist.
  const Case cases[] = {
      {"NOPE", "D1", "en", "This redeem code does not exist."},
      {"NOPE", "D1", "zh", "兑换码不存在。"},
      {"NOPE", "D1", "zht", "兌換碼不存在。"},
      {"NOPE", "D1", "fr", "This redeem code does not exist."},
      {"OLD", "D1", "en", "This redeem code has expired."},
      {"OLD", "D1", "zh", "兑换码已过期。"},
      {"OLD", "D1", "zht", "兌換碼已過期。"},
      {"ONCE", "D1", "en", "This redeem code has been used up."},
      {"ONCE", "D1", "zh", "兑换码已被领完。"},
      {"ONCE", "D1", "zht", "兌換碼已被領完。"},
      {"ONCE", "FIRST", "en", "You have already used this redeem code."},
      {"ONCE", "FIRST", "zh", "您已经使用过这个兑换码。"},
      {"ONCE", "FIRST", "zht", "您已經使用過這個兌換碼。"},
      {"", "D1", "en", "This redeem code does not exist."},
      // The game's own language codes for these requests.
      {"NOPE", "D1", "zh_CN", "兑换码不存在。"},
      {"NOPE", "D1", "zh_TW", "兌換碼不存在。"},
      {"NOPE", "D1", "en_US", "This redeem code does not exist."},
  };
  for (const Case& c : cases) {
    const ApiAnswer answer = Redeem(c.code, c.udid, "", c.lang);
    // A refusal is a normal answer with status 200 and the text in "E"; only the missing "P" tells
    // it from a success.
    EXPECT_EQ(answer.status, 200);
    EXPECT_FALSE(answer.HasPayload()) << c.code << " " << c.lang;
    EXPECT_EQ(answer.Error(), c.error) << c.code << " " << c.lang;
  }
  EXPECT_EQ(Used("ONCE"), 1);
  EXPECT_EQ(Used("OLD"), 0);
}

TEST_F(RedeemTest, ExpiryIsTheFirstSecondTheCodeNoLongerWorks) {
  AddCode("EDGE", 10, kStart + 100);
  now_ = kStart + 99;
  EXPECT_TRUE(Redeem("EDGE", "D1").HasPayload());
  now_ = kStart + 100;
  // Asked by another device, because D1 has used the code and could be refused for that reason
  // instead.
  EXPECT_EQ(Redeem("EDGE", "D2").Error(), "This redeem code has expired.");
}

TEST_F(RedeemTest, OneUsePerDeviceAndPerAccount) {
  // Either match is enough to refuse: D1 with U9 fails on the device, D3 with U1 on the account.
  // Three calls succeed, by D1, by D2 with U1, and by U2, which is the count checked at the end.
  AddCode("MANY", 100);
  EXPECT_TRUE(Redeem("MANY", "D1", "").HasPayload());
  EXPECT_EQ(Redeem("MANY", "D1", "U9").Error(), "You have already used this redeem code.");
  EXPECT_TRUE(Redeem("MANY", "D2", "U1").HasPayload());
  // The same account on another device.
  EXPECT_EQ(Redeem("MANY", "D3", "U1").Error(), "You have already used this redeem code.");
  // An account without a device id (what the game sends when logged in).
  EXPECT_TRUE(Redeem("MANY", "", "U2").HasPayload());
  EXPECT_EQ(Redeem("MANY", "", "U2").Error(), "You have already used this redeem code.");
  EXPECT_EQ(Used("MANY"), 3);
}

TEST_F(RedeemTest, NeedsADeviceOrAnAccount) {
  AddCode("GIFT", 10);
  // RowCounts mixes the sum of the used counters into its figure for the codes, so equality rules
  // out both a new use row and a raised counter.
  const auto before = RowCounts();
  EXPECT_EQ(Redeem("GIFT", "", "", "zh").Error(), "兑换需要设备标识或账号。");
  EXPECT_EQ(RowCounts(), before);
}

TEST_F(RedeemTest, TheUseLimitHoldsUnderConcurrentUse) {
  AddCode("RUSH", 5);
  std::atomic<int> redeemed = 0;
  std::atomic<int> usedUp = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 20; ++t) {
    // Every thread is a different device, so only the limit can refuse it. Each call to Api makes
    // its own client, so the threads share no connection.
    threads.emplace_back([&, t] {
      const ApiAnswer answer = Redeem("RUSH", "D" + std::to_string(t));
      if (answer.HasPayload()) ++redeemed;
      if (answer.Error() == "This redeem code has been used up.") ++usedUp;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(redeemed, 5);
  // 5 + 15 accounts for all 20 threads, so no request failed in some other way, such as with a
  // busy database.
  EXPECT_EQ(usedUp, 15);
  EXPECT_EQ(Used("RUSH"), 5);
}

}  // namespace
}  // namespace server::testing
