// The account service through HTTP on a free loopback port: guests, registrations and logins, the
// answer shapes, the rate limits (shared by two servers on one database), tokens that are wrong,
// expired, revoked or pushed out, the pages, and what the database and the log hold.

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "server/Accounts.h"
#include "server/Admin.h"
#include "server/Passwords.h"
#include "tests/server/ServerTestSupport.h"

namespace server::testing {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The refused links and the expected admin listing further down spell this value out inside
// literal strings, so a change here has to be made there too.
constexpr const char* kAccountApp = "LUMO-APP-1";

// Builds a form body with the pairs in the given order, so {a,1},{b,2} gives "a=1&b=2". A pair
// always adds at least "=", so an empty body marks the first pair, the one that gets no "&" before
// it.
std::string Encode(const Fields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += UrlEncode(name) + "=" + UrlEncode(value);
  }
  return body;
}

// Reads the bytes unchanged, without newline translation. A file that does not exist gives an
// empty string, which lets the database test ask for SQLite's side files without checking which of
// them are there.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs each test against a fresh server with cheap hashing. The request helpers collect every
// password they send and every token or password they get back, and TearDown searches the log for
// them, so each test also checks the log without doing anything for it.
class AccountTest : public ServerTest {
 protected:
  void SetUp() override { StartServer(CheapSetup()); }
  void TearDown() override {
    // No secret of any request made in a test ever reached the server's log.
    const std::string log = logLines_.Text();
    // An empty string is found in any text, so an empty entry would fail every test. For the same
    // reason a test password must not be a string that the log holds for another reason.
    for (const std::string& secret : secrets_) {
      EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds a secret: " << secret;
    }
    ServerTest::TearDown();
  }

  // Hashing as cheap as libsodium allows: the tests make hundreds of hashes.
  static ServerSetup CheapSetup() {
    ServerSetup setup;
    // One pass over 64 KiB of memory. Argon2 writes its memory in KiB, so hashes made with this
    // start with "m=64,t=1", which the test of the database file looks for.
    setup.accounts.passwordCost = {1, 64 * 1024};
    return setup;
  }

  // When the connection fails, a Reply keeps its defaults: status 0, no JSON, an empty body. The
  // accessors accept that state, so a failed request shows up as a failed expectation instead of a
  // crash.
  struct Reply {
    int status = 0;
    Json::JObjectPtr json;
    std::string body;

    // Gives -99 when there is no JSON answer, a value that no test expects, so a lost answer
    // cannot pass for a success or for a particular refusal.
    int Code() const { return json ? (*json)["code"]->OptInt(-99) : -99; }
    std::string Msg() const { return json ? (*json)["msg"]->OptString() : std::string(); }
    bool HasMsg() const { return json && json->ContainsKey("msg"); }
    Json::JObjectPtr Data() const { return json ? (*json)["data"]->GetObject() : nullptr; }
    // Gives an empty string when the answer has no data. Two failed replies therefore compare
    // equal here, so a test should check the code, or that one side is not empty, before it trusts
    // an equality.
    std::string Of(const char* name) const {
      const Json::JObjectPtr data = Data();
      return data ? (*data)[name]->OptString() : std::string();
    }
  };

  // Sends one form through a client of its own, so no connection is shared between calls. It
  // follows the answer only as far as the JSON; judging the HTTP status and the code is left to
  // the test.
  Reply Post(const std::string& path, const std::string& body, const httplib::Headers& headers = {}) {
    auto client = Client();
    const auto result = client.Post(path, headers, body, "application/x-www-form-urlencoded");
    Reply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.body = result->body;
    // An answer that is not JSON leaves a null pointer here, while its status and body stay
    // available to the test.
    reply.json = Json::JObject::OptParse(result->body, nullptr);
    // Whatever came back that is secret must stay out of the log.
    if (reply.json) {
      // Only these two fields of the data count as secret. The open_id is not collected, so its
      // presence in the log would not fail a test.
      for (const char* secret : {"token", "password"}) {
        if (const std::string value = reply.Of(secret); !value.empty()) secrets_.insert(value);
      }
    }
    return reply;
  }

  // Each call makes a new account and uses up one of the sign-ups allowed to the address, even
  // when the device name is repeated.
  Reply Visitor(const std::string& device = "device-1") {
    return Post("/ucenter/user/login_with_visitor",
                Encode({{"appid", kAccountApp}, {"device", device}, {"version", "1000000"}}));
  }
  // Shared by Register and Login, which differ only in the last part of the path. The password is
  // collected before the request goes out, so the log check also covers requests that are refused.
  Reply Account(const char* route, const std::string& username, const std::string& password,
                const std::string& lang = "") {
    secrets_.insert(password);
    Fields fields{{"username", username},
                  {"pwd", password},
                  {"appid", kAccountApp},
                  {"device", "device-1"},
                  {"version", "1000000"}};
    // Without a language the field is left out altogether, since a field that is present but empty
    // would be a different request.
    if (!lang.empty()) fields.emplace_back("lang", lang);
    return Post(std::string("/ucenter/user/") + route, Encode(fields));
  }
  Reply Register(const std::string& username, const std::string& password, const std::string& lang = "") {
    return Account("register_with_username", username, password, lang);
  }
  Reply Login(const std::string& username, const std::string& password, const std::string& lang = "") {
    return Account("login_with_username", username, password, lang);
  }

  // Builds the JSON that the user page takes in its query. The username in it is deliberately not
  // the account's: a test that finds the real name on the page shows that it came from the account
  // and not from the link.
  static std::string UserPageData(const std::string& openId, const std::string& token,
                                  const std::string& app = kAccountApp) {
    auto data = Json::JObject::New();
    data->Set("appid", app);
    data->Set("device", "device-1");
    data->Set("openid", openId);
    data->Set("token", token);
    data->Set("username", "whoever");
    data->Set("redirect", 0);
    return data->ToString();
  }
  // The JSON holds quotes and braces, so it has to be URL-encoded to fit in a single query
  // parameter.
  httplib::Result UserPage(const std::string& data) {
    auto client = Client();
    return client.Get("/user/my.html?data=" + UrlEncode(data));
  }

  // Reads through a connection of its own, so it sees what has been written to the file and not
  // what the server's repository holds in memory. The query must give a row with a number in its
  // first column; COUNT(*) always does, so the result of Step is not looked at.
  std::int64_t Count(const char* sql) const {
    store::Database db = store::Database::Open(DbPath().string());
    store::Statement query = db.Prepare(sql);
    query.Step();
    return query.Int(0);
  }
  std::int64_t Accounts() const { return Count("SELECT COUNT(*) FROM accounts"); }
  std::int64_t Attempts() const { return Count("SELECT COUNT(*) FROM auth_attempts"); }

  // Runs the admin command inside the test process, on the running server's database and with the
  // test's clock, so that sessions and expiry are judged at the same time by both. The text in out
  // is replaced at each call and holds standard output followed by the errors.
  int Admin(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::ostringstream stdout_, stderr_;
    std::vector<std::string> argv{"--db", DbPath().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const int status = RunAdmin(argv, stdout_, stderr_, [this] { return now_.load(); });
    if (out) *out = stdout_.str() + stderr_.str();
    return status;
  }

  // Filled by Post and Account, and by hand where a test sends or learns a password in another
  // way. TearDown reads it once, at the end.
  std::set<std::string> secrets_;
};

TEST_F(AccountTest, AGuestGetsNewCredentialsThatLogInLater) {
  const Reply guest = Visitor();
  ASSERT_EQ(guest.status, 200);
  ASSERT_EQ(guest.Code(), 0) << guest.body;
  EXPECT_FALSE(guest.HasMsg());
  EXPECT_TRUE(std::regex_match(guest.Of("username"), std::regex("^[a-zA-Z0-9_]{6,16}$"))) << guest.Of("username");
  EXPECT_TRUE(std::regex_match(guest.Of("password"), std::regex("^[A-Za-z0-9]{16}$")));
  EXPECT_TRUE(std::regex_match(guest.Of("token"), std::regex("^[0-9a-f]{64}$")));
  EXPECT_TRUE(std::regex_match(guest.Of("open_id"), std::regex("^[0-9a-f]{32}$")));

  // The generated name and password go through the ordinary login, which must lead to the same
  // open_id but start a session with a token of its own.
  const Reply again = Login(guest.Of("username"), guest.Of("password"));
  ASSERT_EQ(again.Code(), 0) << again.body;
  EXPECT_EQ(again.Of("open_id"), guest.Of("open_id"));
  EXPECT_NE(again.Of("token"), guest.Of("token"));
  // A login tells only the session: the game keeps the credentials it has.
  EXPECT_EQ(again.Data()->Count(), 2);
  // Each guest is an account of its own, also from the same device.
  EXPECT_NE(Visitor().Of("open_id"), guest.Of("open_id"));
  // Two guest sign-ups make two rows; the login between them adds none.
  EXPECT_EQ(Accounts(), 2);
}

TEST_F(AccountTest, RegistrationRefusesATakenNameInAnyLetterCase) {
  const Reply first = Register("alice_1", "secret12");
  ASSERT_EQ(first.Code(), 0) << first.body;
  EXPECT_EQ(first.Data()->Count(), 2);
  EXPECT_FALSE(first.Of("open_id").empty());
  EXPECT_FALSE(first.Of("token").empty());
  for (const char* name : {"alice_1", "ALICE_1", "Alice_1"}) {
    // The password is a valid one and differs from the first, so only the name can be the reason
    // for the refusal. The message repeats the name as it was typed, not as it is stored.
    const Reply taken = Register(name, "another1");
    EXPECT_EQ(taken.Code(), static_cast<int>(AccountCode::NameTaken)) << name;
    EXPECT_EQ(taken.Msg(), std::string("The user name \"") + name + "\" is taken. Please choose another.");
    EXPECT_FALSE(taken.Data());
  }
  EXPECT_EQ(Accounts(), 1);
  // The name logs in in any letter case, with its own password only.
  EXPECT_EQ(Login("ALICE_1", "secret12").Of("open_id"), first.Of("open_id"));
  EXPECT_EQ(Login("alice_1", "another1").Code(), static_cast<int>(AccountCode::WrongCredentials));
  // In the player's language.
  EXPECT_EQ(Register("alice_1", "x123456", "zh").Msg(), "用户名“alice_1”已被使用，请换一个。");
  EXPECT_EQ(Register("alice_1", "x123456", "zht").Msg(), "使用者名稱「alice_1」已被使用，請換一個。");
}

TEST_F(AccountTest, AWrongPasswordAndAnUnknownNameGetTheSameAnswer) {
  ASSERT_EQ(Register("bob_123", "rightpass").Code(), 0);
  const Reply wrong = Login("bob_123", "wrongpass");
  const Reply unknown = Login("nobody_x", "wrongpass");
  EXPECT_EQ(wrong.Code(), static_cast<int>(AccountCode::WrongCredentials));
  // Whole bodies are compared, so neither the code nor the wording nor an extra field may tell
  // whether the name exists.
  EXPECT_EQ(wrong.body, unknown.body);
  EXPECT_EQ(wrong.Msg(), "Wrong user name or password.");
  // This form has no lang field, so the language has to come from the header, where zh-TW selects
  // the traditional characters. It calls Post directly because Account has no way to pass headers.
  const Reply zh = Post(
      "/ucenter/user/login_with_username",
      Encode({{"username", "bob_123"}, {"pwd", "nope123"}, {"appid", kAccountApp}, {"device", "d"}, {"version", "1"}}),
      {{"Accept-Language", "zh-TW,zh;q=0.8"}});
  EXPECT_EQ(zh.Msg(), "使用者名稱或密碼錯誤。");
}

TEST_F(AccountTest, FailedLoginsOfOneUserAreLimitedForAMinuteAcrossServersOnOneDatabase) {
  ASSERT_EQ(Register("carol_1", "rightpass").Code(), 0);
  // A second server process on the same database file: the limit is the database's.
  Log otherLog(logLines_.Sink(), false);
  // The second server gets its own repository object but shares the file, the clock and the log
  // sink with the first, so the failures it counts can reach the first server only through the
  // database.
  store::SqliteRepository otherRepository(DbPath());
  HttpOptions options;
  options.accounts = CheapSetup().accounts;
  options.threads = 2;
  HttpServer other(
      options, otherRepository, [this] { return now_.load(); }, otherLog);
  // Bind comes before the thread starts because it returns the port that the client below has to
  // connect to.
  const int otherPort = other.Bind();
  std::thread serving([&] { other.Serve(); });

  // Even rounds go to the first server and odd rounds to the second, five failures each, so
  // neither server alone sees ten. The second one is given "Carol_1", in another letter case, for
  // the same account.
  for (int i = 0; i < 10; ++i) {
    if (i % 2 == 0) {
      EXPECT_EQ(Login("carol_1", "wrong" + std::to_string(i)).Code(), 3) << i;
    } else {
      httplib::Client client("127.0.0.1", otherPort);
      const auto result = client.Post("/ucenter/user/login_with_username",
                                      Encode({{"username", "Carol_1"},
                                              {"pwd", "wrong" + std::to_string(i)},
                                              {"appid", kAccountApp},
                                              {"device", "d"},
                                              {"version", "1"}}),
                                      "application/x-www-form-urlencoded");
      ASSERT_TRUE(result);
      EXPECT_EQ((*Json::JObject::Parse(result->body))["code"]->OptInt(-1), 3) << i;
    }
  }
  // The eleventh, even with the right password, waits; the answer says how long.
  now_ += 20;
  // All failures happened at one moment and 20 seconds have passed, so 60 - 20 = 40 seconds are
  // left.
  const Reply limited = Login("carol_1", "rightpass");
  EXPECT_EQ(limited.Code(), static_cast<int>(AccountCode::TooManyAttempts));
  EXPECT_EQ(limited.Msg(), "Too many attempts. Please try again in 40 seconds.");
  EXPECT_FALSE(limited.Data());
  // This makes 61 seconds since the failures but only 41 since the refused login, so the refused
  // try must not have started the wait again.
  now_ += 41;
  EXPECT_EQ(Login("carol_1", "rightpass").Code(), 0);
  // The thread's lambda uses the server by reference, and destroying a thread that was not joined
  // ends the program. So the server is stopped first, which lets Serve return, and then the thread
  // is joined.
  other.Stop();
  serving.join();
}

TEST_F(AccountTest, ASuccessfulLoginForgetsTheUsersFailures) {
  // The address's own limit out of the way: all of this comes from one address.
  ServerSetup setup = CheapSetup();
  // The test makes 9 + 9 + 10 = 28 failures from one address, which stays below 100, so only the
  // limit of the user can refuse anything here.
  setup.accounts.failedLoginsPerAddress.limit = 100;
  StartServer(setup);
  ASSERT_EQ(Register("dave_12", "rightpass").Code(), 0);
  // Nine failures stay one below the limit. If the success in the first round did not clear them,
  // the first failure of the second round would be the tenth and the right password after it would
  // be refused.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Login("dave_12", "nope" + std::to_string(i)).Code(), 3);
    // The clock moves on so that the successful login has a later time than the failures before
    // it.
    now_ += 1;
    EXPECT_EQ(Login("dave_12", "rightpass").Code(), 0) << "round " << round;
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Login("dave_12", "nope" + std::to_string(i)).Code(), 3);
  EXPECT_EQ(Login("dave_12", "rightpass").Code(), static_cast<int>(AccountCode::TooManyAttempts));
}

TEST_F(AccountTest, FailedLoginsFromOneAddressAreLimitedWhateverTheName) {
  ASSERT_EQ(Register("erin_12", "rightpass").Code(), 0);
  // Ten different names with one failure each: no user comes near a limit of its own, and erin_12
  // has no failure at all. Her refusal below can only come from the address.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Login("someone_" + std::to_string(i), "nope1234").Code(), 3);
  EXPECT_EQ(Login("erin_12", "rightpass").Code(), static_cast<int>(AccountCode::TooManyAttempts));
  now_ += 61;
  EXPECT_EQ(Login("erin_12", "rightpass").Code(), 0);
}

TEST_F(AccountTest, SignUpsFromOneAddressAreLimited) {
  // Guests and registrations draw on one shared allowance: five of each make ten, and after that
  // both kinds are refused.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Visitor().Code(), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Register("user_00" + std::to_string(i), "password1").Code(), 0);
  EXPECT_EQ(Visitor().Code(), static_cast<int>(AccountCode::TooManyAttempts));
  EXPECT_EQ(Register("user_999", "password1").Code(), static_cast<int>(AccountCode::TooManyAttempts));
  // The two refused sign-ups left no account behind.
  EXPECT_EQ(Accounts(), 10);
  now_ += 61;
  EXPECT_EQ(Visitor().Code(), 0);
}

// Registers names that would change a query or a page if they were pasted into it as text, then
// checks that each is stored, found and shown as plain characters. The eight names stay below the
// ten sign-ups allowed to an address.
TEST_F(AccountTest, SqlLookingUserNamesAreStoredVerbatimAndHarmless) {
  const std::vector<std::string> names = {
      "robert'); DROP TABLE accounts;--",
      "' OR '1'='1",
      "admin'--",
      "x\" OR 1=1; --",
      "%' OR username LIKE '%",
      "1; UPDATE accounts SET password_hash='x'",
      "<script>alert(1)</script>",
      "小明 Zürich",
  };
  std::vector<std::string> openIds;
  for (const std::string& name : names) {
    // The number of accounts made so far is the index of the name, so names[4] gets "pw-of-4". The
    // logins below rely on that numbering.
    const Reply reply = Register(name, "pw-of-" + std::to_string(openIds.size()));
    ASSERT_EQ(reply.Code(), 0) << name << ": " << reply.body;
    openIds.push_back(reply.Of("open_id"));
  }
  // Rows are compared with the names by index, so this also expects the accounts to be listed in
  // the order in which they were registered.
  const auto rows = repository_->ListAccounts({}, now_);
  ASSERT_EQ(rows.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(rows[i].account.username, names[i]);
    EXPECT_TRUE(rows[i].account.passwordHash.rfind("$argon2id$", 0) == 0) << names[i];
    // Each logs in as itself and only with its own password.
    EXPECT_EQ(Login(names[i], "pw-of-" + std::to_string(i)).Of("open_id"), openIds[i]) << names[i];
    now_ += 1;
  }
  EXPECT_EQ(Login("' OR '1'='1", "anything").Code(), 3);
  // "pw-of-4" is the right password of a name that begins with "%". The login must still fail,
  // because a bare "%" is a name like any other and not a pattern.
  EXPECT_EQ(Login("%", "pw-of-4").Code(), 3);
  // Every table is still there and every account unchanged.
  EXPECT_EQ(repository_->ListAccounts({}, now_).size(), names.size());
  // If the UPDATE inside this name had ever run, the stored hash would be 'x' and the right
  // password would no longer work.
  EXPECT_EQ(Login("1; UPDATE accounts SET password_hash='x'", "pw-of-5").Code(), 0);

  // The page shows the name as text.
  const Reply login = Login("<script>alert(1)</script>", "pw-of-6");
  const auto page = UserPage(UserPageData(login.Of("open_id"), login.Of("token")));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body.find("<script>"), std::string::npos);
  EXPECT_NE(page->body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

// Makes one field at a time too long in requests that are otherwise well formed, and compares the
// row counts before and after to show that a refusal writes nothing.
TEST_F(AccountTest, FieldsOfTenThousandCharactersAreRefusedAndChangeNothing) {
  ASSERT_EQ(Register("frank_1", "rightpass").Code(), 0);
  const std::string huge(10'000, 'a');
  const std::map<std::string, std::int64_t> before = RowCounts();
  const std::int64_t accounts = Accounts();
  const std::int64_t attempts = Attempts();
  struct Case {
    const char* route;
    Fields fields;
    const char* field;
  };
  const Fields login{
      {"username", "frank_1"}, {"pwd", "rightpass"}, {"appid", kAccountApp}, {"device", "d"}, {"version", "1"}};
  const Fields guest{{"appid", kAccountApp}, {"device", "d"}, {"version", "1"}};
  std::vector<Case> cases;
  for (const char* route : {"login_with_username", "register_with_username"}) {
    for (std::size_t i = 0; i < login.size(); ++i) {
      Fields fields = login;
      fields[i].second = huge;
      // The field name is taken from login, which outlives the table, and not from the copy in
      // fields, whose strings are gone at the end of the round and would leave the pointer
      // dangling.
      cases.push_back({route, fields, login[i].first.c_str()});
    }
  }
  for (std::size_t i = 0; i < guest.size(); ++i) {
    Fields fields = guest;
    fields[i].second = huge;
    cases.push_back({"login_with_visitor", fields, guest[i].first.c_str()});
  }
  for (const Case& c : cases) {
    const Reply reply = Post(std::string("/ucenter/user/") + c.route, Encode(c.fields));
    // A refused field is still an HTTP 200, with the reason in the code of the body. The letter
    // 'a' needs no escaping, so these bodies stay below the 16 KiB at which the request is turned
    // away earlier.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.Code(), static_cast<int>(AccountCode::BadRequest)) << c.route << " " << c.field;
    EXPECT_EQ(reply.Msg(), std::string("The field \"") + c.field + "\" is too long.") << c.route;
  }
  EXPECT_EQ(Accounts(), accounts);
  EXPECT_EQ(Attempts(), attempts);
  EXPECT_EQ(RowCounts(), before);
  // Nothing of the refused requests was counted as an attempt: the right password still works.
  EXPECT_EQ(Login("frank_1", "rightpass").Code(), 0);
  // A body above 16 KiB is not read at all.
  const Reply large = Post("/ucenter/user/login_with_username", Encode({{"username", std::string(20'000, 'b')}}));
  // 20,000 characters are more than 16 * 1024 = 16,384, so here the refusal is an HTTP status and
  // not a code in the answer.
  EXPECT_EQ(large.status, 413);
}

TEST_F(AccountTest, MalformedRequestsAreRefusedWithAMessage) {
  struct Case {
    std::string body;
    std::string contentType;
    std::string msg;
  };
  // Each row has one fault: a missing field, a repeated one, an empty one, a broken percent
  // escape, and a body that is not a form. The message has to name the field wherever a single
  // field is to blame.
  const std::vector<Case> cases = {
      {"appid=A&device=D", "application/x-www-form-urlencoded", "The request has no field \"version\"."},
      {"appid=A&appid=B&device=D&version=1", "application/x-www-form-urlencoded",
       "The field \"appid\" is given more than once."},
      {"appid=&device=D&version=1", "application/x-www-form-urlencoded", "The field \"appid\" must not be empty."},
      {"appid=%zz&device=D&version=1", "application/x-www-form-urlencoded", "The request must be a URL-encoded form."},
      {R"({"appid":"A"})", "application/json", "The request must be a URL-encoded form."},
  };
  for (const Case& c : cases) {
    auto client = Client();
    // Post always sends the form content type, so the client is used directly to send the JSON row
    // as what it is.
    const auto result = client.Post("/ucenter/user/login_with_visitor", c.body, c.contentType.c_str());
    ASSERT_TRUE(result);
    const Json::JObjectPtr json = Json::JObject::OptParse(result->body, nullptr);
    ASSERT_TRUE(json) << result->body;
    EXPECT_EQ((*json)["code"]->OptInt(-1), 2) << c.body;
    EXPECT_EQ((*json)["msg"]->OptString(), c.msg) << c.body;
  }
  EXPECT_EQ(Accounts(), 0);
  // Registration keeps its own rules: no blank names, no control characters, passwords of 6 bytes or more.
  EXPECT_EQ(Register(" padded", "password1").Code(), 2);
  EXPECT_EQ(Register("tab\tname", "password1").Code(), 2);
  EXPECT_EQ(Register(std::string(65, 'n'), "password1").Code(), 2);
  EXPECT_EQ(Register("short_pw", "12345").Code(), 2);
  // With the two refusals above, this pins the limits from both sides: a name of 64 characters
  // passes and 65 does not, a password of 6 passes and 5 does not.
  EXPECT_EQ(Register(std::string(64, 'n'), "123456").Code(), 0);
}

TEST_F(AccountTest, TheUserPageShowsTheAccountOnlyForALiveTokenAndNeverTheToken) {
  const Reply alice = Register("grace_1", "rightpass");
  const Reply other = Register("heidi_1", "rightpass");
  ASSERT_EQ(alice.Code(), 0);
  const std::string token = alice.Of("token");
  const std::string openId = alice.Of("open_id");

  const auto good = UserPage(UserPageData(openId, token));
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  EXPECT_NE(good->body.find("grace_1"), std::string::npos);
  EXPECT_NE(good->body.find("Registered"), std::string::npos);
  // The link carries the token and the open_id, but the page must repeat neither of them.
  EXPECT_EQ(good->body.find(token), std::string::npos);
  EXPECT_EQ(good->body.find(openId), std::string::npos);
  EXPECT_EQ(good->get_header_value("Referrer-Policy"), "no-referrer");
  EXPECT_EQ(good->get_header_value("Cache-Control"), "no-store");
  EXPECT_NE(good->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);

  std::string wrong = token;
  // Changes a single character to another hex digit, so the token keeps its length and its
  // alphabet and can fail only because it is not the one that was issued.
  wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
  // In the last row the token and the open_id are right, and 4,000 characters of padding bring the
  // JSON to 4,155 bytes, above 4,096, so its length alone must refuse it.
  const std::vector<std::pair<const char*, std::string>> refused = {
      {"a wrong token", UserPageData(openId, wrong)},
      {"another account's token", UserPageData(openId, other.Of("token"))},
      {"the token of another app", UserPageData(openId, token, "OTHER-APP")},
      {"no token", R"({"appid":"LUMO-APP-1","openid":")" + openId + "\"}"},
      {"a token that is a number", R"({"appid":"LUMO-APP-1","openid":")" + openId + R"(","token":5})"},
      {"not JSON", "{token"},
      {"longer than 4 KiB", R"({"appid":"LUMO-APP-1","openid":")" + openId + R"(","token":")" + token +
                                R"(","username":")" + std::string(4000, 'x') + "\"}"},
  };
  for (const auto& [what, data] : refused) {
    const auto page = UserPage(data);
    ASSERT_TRUE(page) << what;
    EXPECT_EQ(page->status, 403) << what;
    EXPECT_EQ(page->body.find("grace_1"), std::string::npos) << what;
    // All these cases get the same status and the same sentence, so the page does not tell which
    // part of the link was wrong.
    EXPECT_NE(page->body.find("This link is no longer valid"), std::string::npos) << what;
  }

  // Revoked by the operator, the token opens nothing; a new login does.
  std::string out;
  // The name is given in capitals, so the admin command has to find accounts regardless of letter
  // case, as the login does.
  EXPECT_EQ(Admin({"accounts", "revoke", "GRACE_1"}, &out), 0) << out;
  EXPECT_NE(out.find("ended 1 sessions"), std::string::npos) << out;
  EXPECT_EQ(UserPage(UserPageData(openId, token))->status, 403);
  const Reply again = Login("grace_1", "rightpass");
  EXPECT_EQ(UserPage(UserPageData(openId, again.Of("token")))->status, 200);
  // Tokens expire after 30 days.
  now_ += 30 * 24 * 3600 - 1;
  EXPECT_EQ(UserPage(UserPageData(openId, again.Of("token")))->status, 200);
  // The token works one second before the 30 days are over and fails exactly at their end. It was
  // used just before, so opening the page does not prolong it.
  now_ += 1;
  EXPECT_EQ(UserPage(UserPageData(openId, again.Of("token")))->status, 403);
}

TEST_F(AccountTest, OnlyTheNewestTenSessionsOfAnAccountStayUsable) {
  const Reply first = Register("ivan_12", "rightpass");
  std::vector<std::string> tokens{first.Of("token")};
  for (int i = 0; i < 10; ++i) {
    // A second between logins gives every session its own time, so it is clear which one is the
    // oldest.
    now_ += 1;
    tokens.push_back(Login("ivan_12", "rightpass").Of("token"));
  }
  // The registration's session counts as well: with ten logins there are eleven tokens, and the
  // first has to make way.
  EXPECT_EQ(UserPage(UserPageData(first.Of("open_id"), tokens[0]))->status, 403);
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    EXPECT_EQ(UserPage(UserPageData(first.Of("open_id"), tokens[i]))->status, 200) << i;
  }
}

TEST_F(AccountTest, TheDatabaseFileHoldsHashesNeverPasswordsOrTokens) {
  const std::string password = "Unique_Pa55word_4711";
  const Reply registered = Register("judy_12", password);
  const Reply guest = Visitor();
  const Reply login = Login("judy_12", password);
  ASSERT_EQ(login.Code(), 0);
  // The server is stopped before its files are read, so nothing is being written to them
  // meanwhile.
  StopServer();
  std::string bytes;
  // SQLite may keep recent pages in the side files until they are merged into the main one, so all
  // three are searched.
  for (const char* suffix : {"", "-wal", "-journal"}) bytes += ReadFile(DbPath().string() + suffix);
  // Guards the searches below: in an empty or unread file no secret would be found either.
  ASSERT_GT(bytes.size(), 4096u);
  for (const std::string& secret :
       {password, guest.Of("password"), registered.Of("token"), guest.Of("token"), login.Of("token")}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos) << "the database holds " << secret;
  }
  // These three must be found, which shows that the bytes searched really hold the accounts and
  // sessions.
  EXPECT_NE(bytes.find("$argon2id$v=19$m=64,t=1,p=1$"), std::string::npos);
  EXPECT_NE(bytes.find(TokenHash(login.Of("token"))), std::string::npos);
  EXPECT_NE(bytes.find("judy_12"), std::string::npos);
}

TEST_F(AccountTest, AHashOfAnOlderCostIsMadeAgainAtTheNextLogin) {
  ASSERT_EQ(Register("kate_12", "rightpass").Code(), 0);
  const std::string before = repository_->FindAccount("kate_12")->passwordHash;
  ServerSetup stronger = CheapSetup();
  stronger.accounts.passwordCost = {2, 128 * 1024};
  // Starts the server again at a higher cost on the same data; kate's account still has the hash
  // made at the old cost.
  StartServer(stronger);
  ASSERT_EQ(Login("kate_12", "rightpass").Code(), 0);
  const std::string after = repository_->FindAccount("kate_12")->passwordHash;
  EXPECT_NE(after, before);
  // 128 * 1024 bytes and two passes show up as m=128,t=2. The new hash is made at a login because
  // only then is the plain password at hand.
  EXPECT_EQ(after.rfind("$argon2id$v=19$m=128,t=2,p=1$", 0), 0u) << after;
  EXPECT_EQ(Login("kate_12", "rightpass").Code(), 0);
}

TEST_F(AccountTest, TheOperatorClosesTheServiceWithOrWithoutAMessage) {
  ASSERT_EQ(Register("leo_123", "rightpass").Code(), 0);
  std::string out;
  ASSERT_EQ(Admin({"accounts", "close"}, &out), 0) << out;
  const Reply silent = Login("leo_123", "rightpass");
  // The whole body is compared, because without a message the msg field must be missing and not
  // just empty.
  EXPECT_EQ(silent.body, R"({"code":1})");
  EXPECT_EQ(Visitor().body, R"({"code":1})");
  // Closing a service that is already closed is allowed and sets the message. The running server
  // follows each of these commands without a restart.
  ASSERT_EQ(Admin({"accounts", "close", "--msg", "Back at 10:00"}, &out), 0) << out;
  const Reply told = Register("mia_123", "rightpass");
  EXPECT_EQ(told.Code(), 1);
  EXPECT_EQ(told.Msg(), "Back at 10:00");
  ASSERT_EQ(Admin({"accounts", "open"}, &out), 0) << out;
  EXPECT_EQ(Login("leo_123", "rightpass").Code(), 0);
}

TEST_F(AccountTest, ThePasswordPageChangesAPasswordAndEndsTheSessions) {
  const Reply account = Register("nina_12", "oldpass1");
  auto client = Client();
  const auto form = client.Get("/ucenter/user/reset_password.html?lang=zh");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 200);
  EXPECT_NE(form->body.find("<form method=\"post\" action=\"/ucenter/user/reset_password.html\">"), std::string::npos);
  EXPECT_NE(form->body.find("修改密码"), std::string::npos);

  // Sends the password form and collects both passwords by hand, since it bypasses Account. The
  // short value "new" used below is collected too, so the log of this test must not contain that
  // word at all.
  const auto change = [&](const std::string& current, const std::string& fresh, const std::string& again) {
    secrets_.insert(current);
    secrets_.insert(fresh);
    return client.Post(
        "/ucenter/user/reset_password.html",
        Encode({{"lang", "en"}, {"username", "nina_12"}, {"pwd", current}, {"new_pwd", fresh}, {"new_pwd2", again}}),
        "application/x-www-form-urlencoded");
  };
  EXPECT_EQ(change("wrongpass", "newpass1", "newpass1")->status, 403);
  EXPECT_NE(change("oldpass1", "newpass1", "newpass2")->body.find("The two new passwords do not match."),
            std::string::npos);
  EXPECT_EQ(change("oldpass1", "new", "new")->status, 400);
  // The old password is still accepted here, so the three refused tries before it changed nothing.
  const auto done = change("oldpass1", "newpass1", "newpass1");
  EXPECT_EQ(done->status, 200);
  EXPECT_NE(done->body.find("Your password was changed."), std::string::npos);
  // This token comes from the registration, before the change, and must have ended with it.
  EXPECT_EQ(UserPage(UserPageData(account.Of("open_id"), account.Of("token")))->status, 403);
  EXPECT_EQ(Login("nina_12", "oldpass1").Code(), 3);
  EXPECT_EQ(Login("nina_12", "newpass1").Code(), 0);

  const auto license = client.Get("/ucenter/user/license.html?lang=zht");
  ASSERT_TRUE(license);
  EXPECT_EQ(license->status, 200);
  EXPECT_NE(license->body.find("使用者協議"), std::string::npos);
}

TEST_F(AccountTest, TheAdminCommandListsAccountsAndResetsAPassword) {
  const Reply guest = Visitor();
  ASSERT_EQ(Register("oscar_1", "oldpass1").Code(), 0);
  std::string out;
  ASSERT_EQ(Admin({"accounts", "list"}, &out), 0) << out;
  EXPECT_NE(out.find("user=\"" + guest.Of("username") + "\" kind=guest app=LUMO-APP-1"), std::string::npos) << out;
  EXPECT_NE(out.find("user=\"oscar_1\" kind=registered"), std::string::npos) << out;
  EXPECT_NE(out.find("sessions=1"), std::string::npos) << out;
  EXPECT_NE(out.find("2 accounts"), std::string::npos) << out;
  EXPECT_EQ(out.find("argon2"), std::string::npos) << out;
  EXPECT_EQ(out.find(guest.Of("token")), std::string::npos) << out;

  ASSERT_EQ(Admin({"accounts", "reset-password", "oscar_1"}, &out), 0) << out;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(out, match, std::regex("new password of \"oscar_1\": (\\S+)"))) << out;
  // The match only points into out, which the next Admin call with it overwrites, so the password
  // is copied now.
  const std::string fresh = match[1];
  secrets_.insert(fresh);
  EXPECT_EQ(Login("oscar_1", "oldpass1").Code(), 3);
  EXPECT_EQ(Login("oscar_1", fresh).Code(), 0);
  EXPECT_EQ(Admin({"accounts", "revoke", "nobody"}, &out), 1);
  EXPECT_EQ(Admin({"accounts", "revoke", "--all"}, &out), 0);
  // The two are the guest's session and the one from oscar_1's login with the new password. His
  // session from the registration is not among them, so resetting the password had already ended
  // it.
  EXPECT_NE(out.find("ended 2 sessions of every account"), std::string::npos) << out;
  EXPECT_EQ(Admin({"accounts", "bogus"}, &out), 2);
}

}  // namespace
}  // namespace server::testing
