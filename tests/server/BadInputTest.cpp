/*
 * Drives a running server over HTTP with requests that are malformed, mistyped or too large, and
 * checks both the answer and what is stored. A table of bodies goes through one loop that compares
 * the exact error text and then the row counts with a snapshot taken beforehand. Bodies over the
 * size limit are sent with a length, chunked and compressed, and get HTTP 413 instead of an error
 * text. A second fixture starts the server with verbose logging and searches the collected log for
 * secret values that were sent in parameters.
 */
#include "tests/server/ServerTestSupport.h"

namespace server::testing {
namespace {

// The fixture stores a product, a redeem code with uses left and a reported session before each
// test, so a request that is wrongly accepted has real rows to act on.
class BadInputTest : public ServerTest {
 protected:
  void SetUp() override {
    // Has to come first, because the steps below already use the repository and send a request to
    // the server.
    ServerTest::SetUp();
    AddProduct(1, 0.99, 6);
    store::RedeemCode code;
    code.appId = kApp;
    code.code = "GIFT";
    code.rewards = R"([["coin",5]])";
    code.maxUses = 100;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on
    // half-prepared data.
    ASSERT_TRUE(repository_->AddCode(code));
    ASSERT_TRUE(Api("Client.Report", OpenReport("S1", "D1", 100)).HasPayload());
  }

  // Encodes both values, so quotes, ampersands and line breaks in them cannot break the form
  // itself. Cases that need a damaged form, such as a repeated A or a bad escape, write the body
  // by hand.
  static std::string Form(const std::string& action, const std::string& params) {
    return "A=" + UrlEncode(action) + "&P=" + UrlEncode(params);
  }
};

constexpr const char* kForm = "application/x-www-form-urlencoded";

// The exact text is compared because it names the offending field, which shows that the intended
// check refused the request and not an earlier one.
TEST_F(BadInputTest, EveryBadRequestGetsAnErrorAnswerAndChangesNothing) {
  // A fragment without braces: the cases add the braces, "id" and "count", so that the one value
  // under test is the only thing wrong with the order.
  const std::string order = R"("appId":"048E8BFF5F7891FD18529181879F3A36","pkgType":"linux","udid":"D1","uid":"",)"
                            R"("payType":"desktop")";
  // A well-formed log entry. Placed before a bad one it moves the bad one to index 1, so the error
  // must say logs[1], and the unchanged row counts show that the good entry was not stored on its
  // own.
  const std::string entry = R"({"type":"valid","sid":"S1","time":5,"uid":"U"})";
  // Complete identity for an "open" entry, again without braces, so that "info" is the only fault
  // left in the case that uses it.
  const std::string identity = R"("appId":"048E8BFF5F7891FD18529181879F3A36","pkgType":"linux","pkgVersion":"1.0",)"
                               R"("udid":"D1")";
  // The body is kept as raw text, since many cases are wrong before any JSON is read. The name
  // only labels a failure.
  struct Case {
    std::string name;
    std::string body;
    std::string contentType;
    std::string error;
  };
  // The rows run from the outside in: content type, form fields, JSON, action, then single
  // parameters. An empty body lacks both fields, yet the error names A, so A is looked for first.
  // A null sessionId counts as missing, while 12 counts as the wrong type. 1.5, "1" and true are
  // all refused as whole numbers; 0 and 100000 are whole but out of range. The 1 MB rows stay
  // below the limit for whole bodies and so reach the limit of the single field.
  const std::vector<Case> cases = {
      {"json body", R"({"A":"Client.Alive","P":{"sessionId":"S1"}})", "application/json",
       "The request must be a URL-encoded form."},
      {"text body", Form("Client.Alive", R"({"sessionId":"S1"})"), "text/plain",
       "The request must be a URL-encoded form."},
      {"multipart body",
       "--XyZ\r\nContent-Disposition: form-data; name=\"A\"\r\n\r\nClient.Alive\r\n--XyZ\r\nContent-Disposition: "
       "form-data; name=\"P\"\r\n\r\n{\"sessionId\":\"S1\"}\r\n--XyZ--\r\n",
       "multipart/form-data; boundary=XyZ", "The request must be a URL-encoded form."},
      {"no A", "P=" + UrlEncode(R"({"sessionId":"S1"})"), kForm, "The request has no field \"A\"."},
      {"no P", "A=Client.Alive", kForm, "The request has no field \"P\"."},
      {"empty body", "", kForm, "The request has no field \"A\"."},
      {"two A", "A=Client.Alive&" + Form("Client.Alive", R"({"sessionId":"S1"})"), kForm,
       "The field \"A\" is given more than once."},
      {"broken escape", "A=Client.Alive&P=%7B%zz", kForm, "The form is not correctly URL-encoded."},
      {"P not JSON", Form("Client.Alive", R"({"sessionId":)"), kForm, "The parameters are not valid JSON."},
      {"P an array", Form("Client.Alive", R"(["S1"])"), kForm, "The parameters must be a JSON object."},
      {"P a number", Form("Client.Alive", "42"), kForm, "The parameters must be a JSON object."},
      {"P empty", Form("Client.Alive", ""), kForm, "The parameters must be a JSON object."},
      {"unknown action", Form("Client.Nope", R"({"sessionId":"S1"})"), kForm, "Unknown action \"Client.Nope\"."},
      {"unknown action, zh", Form("Client.Nope", R"({"lang":"zh"})"), kForm, "未知的操作“Client.Nope”。"},
      {"action with control characters", Form("Bad\nAction", "{}"), kForm, "Unknown action \"Bad\\x0aAction\"."},
      {"sessionId a number", Form("Client.Alive", R"({"sessionId":12})"), kForm,
       "The parameter \"sessionId\" must be text."},
      {"sessionId missing", Form("Client.Alive", "{}"), kForm, "The parameter \"sessionId\" is missing."},
      {"sessionId null", Form("Client.Alive", R"({"sessionId":null})"), kForm,
       "The parameter \"sessionId\" is missing."},
      {"product id as text", Form("Order.CreateOrder", "{" + order + R"(,"id":"1","count":1})"), kForm,
       "The parameter \"id\" must be a whole number."},
      {"product id a fraction", Form("Order.CreateOrder", "{" + order + R"(,"id":1.5,"count":1})"), kForm,
       "The parameter \"id\" must be a whole number."},
      {"count zero", Form("Order.CreateOrder", "{" + order + R"(,"id":1,"count":0})"), kForm,
       "The parameter \"count\" is out of range."},
      {"count huge", Form("Order.CreateOrder", "{" + order + R"(,"id":1,"count":100000})"), kForm,
       "The parameter \"count\" is out of range."},
      {"count a bool", Form("Order.CreateOrder", "{" + order + R"(,"id":1,"count":true})"), kForm,
       "The parameter \"count\" must be a whole number."},
      {"appId a number", Form("Order.CreateOrder", R"({"appId":123,"udid":"D1","id":1,"count":1})"), kForm,
       "The parameter \"appId\" must be text."},
      {"udid empty", Form("Order.CreateOrder", R"({"appId":"A","udid":"","id":1,"count":1})"), kForm,
       "The parameter \"udid\" must not be empty."},
      {"pay result uid a number", Form("Order.GetPayResult", R"({"appId":"A","udid":"D1","uid":7})"), kForm,
       "The parameter \"uid\" must be text."},
      {"red point appId missing", Form("Feedback.RedPoint", R"({"udid":"D1"})"), kForm,
       "The parameter \"appId\" is missing."},
      {"code a number", Form("Client.UseRedeemCode", R"({"appId":"A","udid":"D1","code":5})"), kForm,
       "The parameter \"code\" must be text."},
      {"code too long", Form("Client.UseRedeemCode", R"({"appId":"A","udid":"D1","code":")" + std::string(100, 'G') + "\"}"),
       kForm, "The parameter \"code\" is too long."},
      {"logs not an array", Form("Client.Report", R"({"logs":{"type":"open"},"time":1})"), kForm,
       "The parameter \"logs\" must be a JSON array."},
      {"logs missing", Form("Client.Report", R"({"time":1})"), kForm, "The parameter \"logs\" is missing."},
      {"entry not an object", Form("Client.Report", "{\"logs\":[" + entry + R"(,5],"time":1})"), kForm,
       "The parameter \"logs[1]\" must be a JSON object."},
      {"entry sid a number", Form("Client.Report", "{\"logs\":[" + entry + R"(,{"type":"valid","sid":3,"time":1}],"time":1})"),
       kForm, "The parameter \"logs[1].sid\" must be text."},
      {"entry time as text", Form("Client.Report", R"({"logs":[{"type":"valid","sid":"S1","time":"5"}],"time":1})"),
       kForm, "The parameter \"logs[0].time\" must be a whole number."},
      {"report time missing", Form("Client.Report", "{\"logs\":[" + entry + "]}"), kForm,
       "The parameter \"time\" is missing."},
      {"open without appId",
       Form("Client.Report", R"({"logs":[{"type":"open","sid":"S9","time":1}],"time":1,"udid":"D9",)"
                             R"("pkgType":"l","pkgVersion":"1"})"),
       kForm, "The parameter \"appId\" is missing."},
      {"open with info as text",
       Form("Client.Report", R"({"logs":[{"type":"open","sid":"S9","time":1}],"time":1,)" + identity +
                                 R"(,"info":"x"})"),
       kForm, "The parameter \"info\" must be a JSON object."},
      {"1 MB P", Form("Client.Alive", R"({"sessionId":")" + std::string(1 << 20, 's') + "\"}"), kForm,
       "The field \"P\" is too long."},
      {"1 MB A", Form(std::string(1 << 20, 'A'), "{}"), kForm, "The field \"A\" is too long."},
      {"200 KB uid", Form("Order.GetPayResult", R"({"appId":"A","udid":"D1","uid":")" + std::string(200000, 'u') + "\"}"),
       kForm, "The parameter \"uid\" is too long."},
  };
  // One snapshot serves all cases, so a row added by one case fails that case and the ones after
  // it; the first name reported is the culprit.
  const auto before = RowCounts();
  for (const Case& c : cases) {
    const ApiAnswer answer = Raw(c.body, c.contentType);
    // A refused call is still HTTP 200; the refusal is in the JSON body.
    EXPECT_EQ(answer.status, 200) << c.name;
    // Fatal, because the checks below read the parsed JSON. The body is cut to 200 characters to
    // keep a failure message readable.
    ASSERT_TRUE(answer.json) << c.name << ": " << answer.body.substr(0, 200);
    EXPECT_FALSE(answer.HasPayload()) << c.name;
    EXPECT_EQ(answer.Error(), c.error) << c.name;
    EXPECT_EQ(RowCounts(), before) << c.name;
  }
  // The server is still fine.
  EXPECT_EQ(Api("Client.Alive", R"({"sessionId":"S1"})").body, R"({"P":true})");
}

// The same oversized form is sent in three ways, because a length header, a chunked body and a
// compressed body each let the server learn the size at a different moment.
TEST_F(BadInputTest, BodiesOverTheLimitGet413) {
  // 3 << 20 is 3,145,728 characters. The 1 MB cases above are answered with 200, so the body limit
  // lies between the two sizes.
  const std::string big = Form("Client.Alive", R"({"sessionId":")" + std::string(3 << 20, 's') + "\"}");
  const auto before = RowCounts();

  // With a Content-Length.
  EXPECT_EQ(Raw(big, kForm).status, 413);

  // Chunked, without a length: refused once the limit is crossed.
  {
    auto client = Client();
    // Given a content provider and no length, httplib sends the body chunked, so the server cannot
    // refuse it from a header.
    const auto result = client.Post(
        "/api",
        [&](std::size_t offset, httplib::DataSink& sink) {
          // The offset is the number of bytes sent so far. Pieces are 64 KB and the last one is
          // whatever remains, so the read never runs past the end of the body.
          const std::size_t piece = std::min<std::size_t>(64 * 1024, big.size() - offset);
          sink.write(big.data() + offset, piece);
          // Ends the chunked body; without it the client would keep asking for more data after the
          // last piece.
          if (offset + piece == big.size()) sink.done();
          return true;
        },
        kForm);
    // The client must receive a real response, even though the server refuses while the body is
    // still being sent.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);
  }

  // Compressed: 3 MB of the same byte squeezes into a few kilobytes; the limit counts what it unpacks to.
  {
    auto client = Client();
    client.set_compress(true);
    const auto result = client.Post("/api", big, kForm);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);
  }
  // None of the three attempts may leave a row behind.
  EXPECT_EQ(RowCounts(), before);
  EXPECT_EQ(Api("Client.Alive", R"({"sessionId":"S1"})").body, R"({"P":true})");
}

// The counterpart to the compressed case above: it shows that the 413 there comes from the size
// and not from compression as such.
TEST_F(BadInputTest, CompressedBodiesWithinTheLimitAreServed) {
  auto client = Client();
  client.set_compress(true);
  const auto result = client.Post("/api", Form("Client.Alive", R"({"sessionId":"S1"})"), kForm);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->body, R"({"P":true})");
}

// Starts the server itself in place of the base SetUp, because verbose has to be set before the
// server starts.
class SecretLogTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerSetup setup;
    setup.verbose = true;
    StartServer(setup);
  }
};

TEST_F(SecretLogTest, SecretsNeverReachTheLog) {
  // Two of the secrets sit inside the nested "device" object, so masking the top level alone would
  // not pass.
  EXPECT_TRUE(Api("Client.Alive", R"({"sessionId":"S1","password":"hunter2","accessToken":"tok-123",)"
                                  R"("device":{"pushToken":"push-456","secretKey":"key-789"}})")
                  .HasPayload());
  // Refused requests are logged as well; their secrets are not.
  EXPECT_FALSE(Api("Client.Alive", R"({"sessionId":5,"password":"hunter3"})").HasPayload());
  EXPECT_FALSE(Api("Account.Login", R"({"user":"li","pwd":"hunter4","token":"tok-000"})").HasPayload());
  const std::string log = logLines_.Text();
  // These two checks come first because an empty log would pass the search for secrets below. The
  // key stays visible and its value becomes ***.
  EXPECT_NE(log.find("Client.Alive"), std::string::npos) << log;
  EXPECT_NE(log.find("\"password\":\"***\""), std::string::npos) << log;
  for (const char* secret : {"hunter2", "hunter3", "hunter4", "tok-123", "push-456", "key-789", "tok-000"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " logged:\n" << log;
  }
}

}  // namespace
}  // namespace server::testing
