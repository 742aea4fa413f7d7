/*
 * Runs the program's admin command line on a database in a temporary directory and checks exit
 * codes, printed text and stored rows. Each command is a separate run that names the database
 * file, so the commands of a test build on each other through that file and their order matters.
 * The tests then open the same file with a repository to see what was really stored, and one fills
 * it that way first. Exit code 0 means done, 1 a well-formed command that cannot be carried out,
 * such as removing what is already gone, and 2 a wrong command, answered with the usage.
 */
#include "tests/server/ServerTestSupport.h"

namespace server::testing {
namespace {

class AdminTest : public ::testing::Test {
 protected:
  // Puts the command name and the database option in front, so a test writes only the part that
  // matters. The list is taken by value because it is changed here.
  ProgramRun Admin(std::vector<std::string> args) {
    args.insert(args.begin(), {"admin", "--db", Db()});
    return RunProgram(args);
  }
  std::string Db() const { return (dir_.Path() / "admin.db").string(); }

  // Each test gets a new fixture and so an empty directory. Repositories opened in a test body are
  // closed before this member is destroyed with the fixture.
  TempDir dir_;
};

constexpr const char* kApp = "048E8BFF5F7891FD18529181879F3A36";

TEST_F(AdminTest, ProductsAreAddedReplacedListedAndRemoved) {
  ProgramRun run = Admin({"product", "add", "--app", kApp, "--id", "1", "--name", "Gems 100", "--payload",
                          "[[1000,100]]", "--usd", "0.99", "--cny", "6", "--order", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The whole line is compared to pin the defaults: without --info the product gets one built from
  // its name, with empty texts and type 0, and both store ids stay empty.
  EXPECT_EQ(run.out, std::string("product 1 of app ") + kApp +
                         " added: name=\"Gems 100\" payload=[[1000,100]] "
                         "info={\"name\":\"Gems 100\",\"desc\":\"\",\"img\":\"\",\"type\":0} usPrice=0.99 cnPrice=6 "
                         "order=2 appStoreID=\"\" googlePlayID=\"\"\n");

  // The same app and id replace the product instead of adding a second one, and the old values are
  // printed after "was:" so the operator can see what was overwritten.
  run = Admin({"product", "add", "--app", kApp, "--id", "1", "--name", "Gems 100", "--payload", "[[1000,120]]", "--usd",
               "1.49", "--cny", "9", "--info", R"({"name":"Bag","desc":"d","img":"bag","type":1})"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(" updated: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("usPrice=1.49"), std::string::npos);
  EXPECT_NE(run.out.find("  was: name=\"Gems 100\" payload=[[1000,100]]"), std::string::npos) << run.out;

  run = Admin({"product", "list", "--app", kApp});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("product 1 app=" + std::string(kApp) + " name=\"Gems 100\" payload=[[1000,120]]"),
            std::string::npos)
      << run.out;
  // The line break in front makes the count stand at the start of its line, so "11 products" would
  // not pass for "1 products".
  EXPECT_NE(run.out.find("\n1 products\n"), std::string::npos);

  run = Admin({"product", "remove", "--app", kApp, "--id", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("removed from the catalogue"), std::string::npos);
  EXPECT_EQ(Admin({"product", "list", "--app", kApp}).out, "0 products\n");
  // Removing only takes the product off sale. It is still listed with --all, while a second
  // removal finds nothing to do and ends with 1.
  EXPECT_NE(Admin({"product", "list", "--all"}).out.find("offered=no"), std::string::npos);
  EXPECT_EQ(Admin({"product", "remove", "--app", kApp, "--id", "1"}).exitCode, 1);

  store::SqliteRepository repository(Db());
  // With true the repository also returns products that are no longer offered. The row keeps its
  // last price and info.
  const auto products = repository.Products(std::string(kApp), true);
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(products[0].usPrice, 1.49);
  EXPECT_EQ(products[0].info, R"({"name":"Bag","desc":"d","img":"bag","type":1})");
  EXPECT_FALSE(products[0].active);
}

TEST_F(AdminTest, BadValuesAreRefusedWithTheUsage) {
  // Each row is wrong in one way, among them a text or a zero as an amount, a negative price, an
  // id that is not a number, a missing app, an object where a list belongs, a date in words, and
  // an unknown status or command.
  const std::vector<std::vector<std::string>> cases = {
      {"product", "add", "--app", kApp, "--id", "1", "--name", "x", "--payload", "[[1000,\"a\"]]", "--usd", "1",
       "--cny", "1"},
      {"product", "add", "--app", kApp, "--id", "1", "--name", "x", "--payload", "[[1000,1]]", "--usd", "-1", "--cny",
       "1"},
      {"product", "add", "--app", kApp, "--id", "x", "--name", "x", "--payload", "[]", "--usd", "1", "--cny", "1"},
      {"product", "add", "--id", "1", "--name", "x", "--payload", "[]", "--usd", "1", "--cny", "1"},
      {"code", "add", "GIFT", "--app", kApp, "--rewards", "[[\"coin\",0]]"},
      {"code", "add", "GIFT", "--app", kApp, "--rewards", "{}"},
      {"code", "add", "GIFT", "--app", kApp, "--rewards", "[[\"coin\",1]]", "--expires", "tomorrow"},
      {"code", "add", "GIFT", "--app", kApp, "--rewards", "[[\"coin\",1]]", "--uses", "0"},
      {"config", "set", "hbTime", "\"30\"", "--app", kApp},
      {"config", "set", "SupportIAP", "yes", "--app", kApp},
      {"config", "set", "SupportIAP", "true"},
      {"orders", "--status", "lost"},
      {"teleport"},
  };
  for (const auto& args : cases) {
    const ProgramRun run = Admin(args);
    EXPECT_EQ(run.exitCode, 2) << args[0] << " " << run.err;
    EXPECT_NE(run.err.find("usage: fizzblast-server admin"), std::string::npos);
    // The usage goes to the error stream, so nothing that looks like a result reaches standard
    // output.
    EXPECT_EQ(run.out, "");
  }
  // Called without the helper, which would have added the database option that is meant to be
  // missing here.
  EXPECT_EQ(RunProgram({"admin", "product", "list"}).exitCode, 2);
  store::SqliteRepository repository(Db());
  // None of the refused commands may have stored anything before it noticed its fault.
  EXPECT_TRUE(repository.Products(std::nullopt, true).empty());
  EXPECT_TRUE(repository.ListCodes(std::nullopt).empty());
  EXPECT_TRUE(repository.Config(kApp).empty());
}

TEST_F(AdminTest, CodesAndConfiguration) {
  ProgramRun run = Admin({"code", "add", "gift-2030", "--app", kApp, "--rewards", R"([["stamina",2],["coin",50]])",
                          "--uses", "500", "--expires", "2030-01-02T03:04:05Z"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The code was typed in small letters and is stored in capitals, so adding "GIFT-2030" next
  // meets the same code and ends with 1.
  EXPECT_EQ(run.out, std::string("added code GIFT-2030 app=") + kApp +
                         " rewards=[[\"stamina\",2],[\"coin\",50]] used=0/500 expires=2030-01-02T03:04:05Z\n");
  EXPECT_EQ(Admin({"code", "add", "GIFT-2030", "--app", kApp, "--rewards", "[[\"coin\",1]]"}).exitCode, 1);
  // An expiry may also be given as seconds since 1970; 1900000000 is printed as the date it stands
  // for.
  run = Admin({"code", "add", "LATER", "--app", kApp, "--rewards", "[[\"coin\",1]]", "--expires", "1900000000"});
  EXPECT_NE(run.out.find("expires=2030-03-17T17:46:40Z"), std::string::npos) << run.out;
  EXPECT_NE(Admin({"code", "list"}).out.find("2 codes"), std::string::npos);

  run = Admin({"config", "set", "hbTime", "30", "--app", kApp});
  EXPECT_EQ(run.out, std::string("config hbTime of app ") + kApp + " set to 30 (was unset)\n");
  run = Admin({"config", "set", "hbTime", "45", "--app", kApp});
  EXPECT_EQ(run.out, std::string("config hbTime of app ") + kApp + " set to 45 (was 30)\n");
  run = Admin({"config", "set", "AdHideTime", "[ 3, 5 ]", "--app", kApp});
  // The value is read as JSON and written back in compact form, so the blanks in "[ 3, 5 ]" are
  // gone.
  EXPECT_EQ(run.out, std::string("config AdHideTime of app ") + kApp + " set to [3,5] (was unset)\n");
  Admin({"config", "set", "share_url", "\"https://s.example/x\"", "--app", kApp});
  run = Admin({"config", "list", "--app", kApp});
  EXPECT_NE(run.out.find("config share_url = \"https://s.example/x\""), std::string::npos) << run.out;
  // hbTime was set twice but counts once, next to AdHideTime and share_url.
  EXPECT_NE(run.out.find("3 keys"), std::string::npos);
  run = Admin({"config", "unset", "AdHideTime", "--app", kApp});
  EXPECT_EQ(run.out, std::string("config AdHideTime of app ") + kApp + " unset (was [3,5])\n");
  EXPECT_EQ(Admin({"config", "unset", "AdHideTime", "--app", kApp}).exitCode, 1);

  store::SqliteRepository repository(Db());
  const auto codes = repository.ListCodes(std::string(kApp));
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0].code, "GIFT-2030");
  EXPECT_EQ(codes[0].maxUses, 500);
  // 2030-01-01 begins at 1893456000; one day (86400) and 03:04:05 (11045) more give 1893553445.
  EXPECT_EQ(codes[0].expiresAt, std::optional<std::int64_t>(1893553445));
}

TEST_F(AdminTest, OrdersSessionsAndFeedbackAreListedAndAnswered) {
  {
    // The rows are made through the repository, which this inner block closes before the first
    // command opens the file.
    store::SqliteRepository repository(Db());
    store::Product product;
    product.appId = kApp;
    product.id = 1;
    product.name = "Gems";
    repository.UpsertProduct(product, 100);
    store::NewOrder request;
    request.appId = kApp;
    request.udid = "D1";
    request.productId = 1;
    const auto order = repository.CreateOrder(request, 100);
    repository.MarkPaid(order->id, "T", 101);
    // A second order for the same device and product stays unpaid, so the paid filter must show
    // one order and the plain list two.
    repository.CreateOrder(request, 102);
    store::Report report;
    report.identity = store::DeviceIdentity{kApp, "linux", "1.0", "D1", "{}"};
    report.entries.push_back({"open", "S1", 90, "", "", R"({"type":"open","sid":"S1","time":90})"});
    repository.SaveReport(report, 100);
    // The message holds a real escape character followed by a sequence that clears a terminal. The
    // listing must print it as the four visible characters \x1b.
    repository.AddFeedback(kApp, "D1", "", "Colours\x1b[2J are wrong", 100);
  }
  ProgramRun run = Admin({"orders", "--status", "paid"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("status=paid udid=D1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n1 orders\n"), std::string::npos);
  EXPECT_NE(Admin({"orders", "list", "--app", kApp}).out.find("2 orders"), std::string::npos);

  run = Admin({"sessions", "--udid", "D1", "--logs"});
  EXPECT_NE(run.out.find("session S1 app=" + std::string(kApp) + " udid=D1 pkgType=linux"), std::string::npos)
      << run.out;
  // The entry's time of 90 seconds after 1970 is printed as 00:01:30, followed by its stored JSON
  // unchanged.
  EXPECT_NE(run.out.find("  open time=1970-01-01T00:01:30Z {\"type\":\"open\",\"sid\":\"S1\",\"time\":90}"),
            std::string::npos)
      << run.out;

  run = Admin({"feedback", "list", "--unanswered"});
  // A player's text cannot drive the operator's terminal.
  EXPECT_NE(run.out.find("message=\"Colours\\x1b[2J are wrong\""), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);

  run = Admin({"feedback", "reply", "1", "Fixed in the next update."});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("reply added to feedback 1"), std::string::npos);
  EXPECT_NE(run.out.find("message=\"Fixed in the next update.\""), std::string::npos);
  // The reply takes the message off the unanswered list, and it was the only one there.
  EXPECT_EQ(Admin({"feedback", "list", "--unanswered"}).out, "0 messages\n");
  EXPECT_EQ(Admin({"feedback", "reply", "99", "x"}).exitCode, 1);

  store::SqliteRepository repository(Db());
  // The operator's reply is now waiting unread for the same app and device that sent the message.
  EXPECT_TRUE(repository.HasUnreadReply(kApp, "D1", ""));
}

}  // namespace
}  // namespace server::testing
