/*
 * Exercises the feedback page from both sides: a player's browser posts forms and loads the page,
 * while replies are written straight into the repository as an operator's would be. Sending a
 * message stores it and redirects back to the page, which then shows the conversation. Opening the
 * page also marks replies as read, and that clears the red point the game asks for through the
 * API. The tests also cover escaping, the choice of language and the input limits.
 */
#include "server/FeedbackPage.h"
#include "tests/server/ServerTestSupport.h"

namespace server::testing {
namespace {

class FeedbackTest : public ServerTest {
 protected:
  // The ids are URL-encoded, so quotes and angle brackets in them reach the server unchanged. The
  // extra part is appended as it is and must bring its own "&".
  std::string PagePath(const std::string& udid, const std::string& uid = "", const std::string& extra = "") {
    return std::string("/feedback?appId=") + kApp + "&udid=" + UrlEncode(udid) + "&uid=" + UrlEncode(uid) + extra;
  }

  // Posts a URL-encoded form. httplib does not follow redirects by default, so callers see the 303
  // itself.
  httplib::Result Send(const std::string& udid, const std::string& message, const std::string& uid = "",
                       const std::string& lang = "en") {
    auto client = Client();
    return client.Post("/feedback", httplib::Params{{"appId", kApp},
                                                    {"udid", udid},
                                                    {"uid", uid},
                                                    {"lang", lang},
                                                    {"message", message}});
  }

  // Asks through the API, as the game does, and does not load the page, so asking leaves replies
  // unread.
  bool RedPoint(const std::string& udid, const std::string& uid = "") {
    auto params = Json::JObject::New();
    params->Set("appId", kApp);
    params->Set("udid", udid);
    params->Set("uid", uid);
    const ApiAnswer answer = Api("Feedback.RedPoint", params);
    EXPECT_TRUE(answer.HasPayload()) << answer.body;
    return answer.Payload()->OptBool(false);
  }
};

TEST_F(FeedbackTest, MessageIsStoredAndTheBrowserIsSentBackToThePage) {
  // In a form "+" means a space and %26 an ampersand, so D+1%26x is stored as "D 1&x". The
  // redirect must encode it again, as D%201%26x, or the "&" would split the query.
  const std::string form = std::string("appId=") + kApp + "&udid=D+1%26x&uid=U1&lang=en&message=The+wheel+does+not+spin";
  // Sent over a plain socket, so the status line and the Location header can be compared exactly
  // as they were written.
  const std::string raw = RawExchange(port_, "POST /feedback HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                                 std::to_string(form.size()) + "\r\n\r\n" + form);
  EXPECT_EQ(raw.rfind("HTTP/1.1 303 See Other\r\n", 0), 0u) << raw;
  const std::string location =
      std::string("/feedback?appId=") + kApp + "&udid=D%201%26x&uid=U1&lang=en&sent=1";
  EXPECT_NE(raw.find("\r\nLocation: " + location + "\r\n"), std::string::npos) << raw;
  const auto stored = repository_->ListFeedback({});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].udid, "D 1&x");
  EXPECT_EQ(stored[0].uid, "U1");
  EXPECT_EQ(stored[0].text, "The wheel does not spin");

  auto client = Client();
  const auto page = client.Get(location);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("Thank you for your feedback!"), std::string::npos);
  EXPECT_NE(page->body.find("The wheel does not spin"), std::string::npos);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // The policy forbids by default whatever the page does not explicitly allow, a second barrier
  // behind the escaping.
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
}

TEST_F(FeedbackTest, EverythingShownIsEscaped) {
  const std::string attack = "<script>alert(1)</script><img src=x onerror=alert(2)>";
  ASSERT_EQ(Send("D1", attack)->status, 303);
  // The message just sent is the first one in this test's database, hence id 1.
  ASSERT_TRUE(repository_->Reply(1, "<b>bold</b> & \"quoted\"", kStart));
  auto client = Client();
  // Ids that try to leave the hidden input's attribute.
  const auto page = client.Get(PagePath("D1\"><script>x()</script>", "U'1"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body.find("<script"), std::string::npos) << page->body;
  EXPECT_EQ(page->body.find("<img"), std::string::npos);
  EXPECT_EQ(page->body.find("<b>"), std::string::npos);

  // The first page used other ids, so the conversation itself is checked here, under the device
  // that wrote it. The text must appear in escaped form, not merely be dropped.
  const auto own = client.Get(PagePath("D1"));
  ASSERT_TRUE(own);
  EXPECT_NE(own->body.find("&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=x onerror=alert(2)&gt;"),
            std::string::npos);
  EXPECT_NE(own->body.find("&lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;"), std::string::npos);
  // Calls the page function directly to see the exact attribute: the quote in D"x must become
  // &quot; or it would end the value early.
  EXPECT_NE(FeedbackPage({Lang::En, "A", "D\"x", "", {}, false, "", ""}).find("value=\"D&quot;x\""),
            std::string::npos);
}

TEST_F(FeedbackTest, PageSpeaksTheRequestedLanguage) {
  auto client = Client();
  EXPECT_NE(client.Get(PagePath("D1", "", "&lang=zh"))->body.find("意见反馈"), std::string::npos);
  EXPECT_NE(client.Get(PagePath("D1", "", "&lang=zht"))->body.find("意見回饋"), std::string::npos);
  // Without a "lang" parameter the browser's header decides, and zh-TW selects traditional
  // Chinese. With neither, the page is in English.
  const auto browser = client.Get(PagePath("D1"), httplib::Headers{{"Accept-Language", "zh-TW,zh;q=0.8"}});
  EXPECT_NE(browser->body.find("意見回饋"), std::string::npos);
  EXPECT_NE(client.Get(PagePath("D1"))->body.find("<h1>Feedback</h1>"), std::string::npos);
}

TEST_F(FeedbackTest, BadMessagesAndAddressesStoreNothing) {
  auto client = Client();
  // The first address lacks the device and the second the app; the third has both, but its device
  // id is 200 characters long.
  EXPECT_EQ(client.Get("/feedback?appId=APP")->status, 400);
  EXPECT_EQ(client.Get("/feedback?udid=D1&uid=")->status, 400);
  EXPECT_EQ(client.Get(PagePath(std::string(200, 'd')))->status, 400);

  // Spaces, a line break and a tab count as empty. The error appears in the language sent with the
  // form.
  const auto blank = Send("D1", " \n\t ", "", "zh");
  EXPECT_EQ(blank->status, 400);
  EXPECT_NE(blank->body.find("留言不能为空。"), std::string::npos);

  const auto tooLong = Send("D1", std::string(kMaxFeedbackCharacters + 1, 'x'));
  EXPECT_EQ(tooLong->status, 400);
  EXPECT_NE(tooLong->body.find("too long"), std::string::npos);
  // Exactly the limit is fine, counted in characters: 2000 Chinese characters are 6000 bytes.
  std::string chinese;
  for (std::size_t i = 0; i < kMaxFeedbackCharacters; ++i) chinese += "字";
  EXPECT_EQ(Send("D1", chinese)->status, 303);

  auto noIds = client.Post("/feedback", httplib::Params{{"message", "hi"}});
  EXPECT_EQ(noIds->status, 400);
  EXPECT_EQ(client.Post("/feedback", R"({"message":"hi"})", "application/json")->status, 400);
  // About 100 KB is already refused with 413 here, although the game API accepts larger bodies, so
  // this route has a smaller limit.
  EXPECT_EQ(client.Post("/feedback", "message=" + std::string(100 * 1024, 'x'),
                        "application/x-www-form-urlencoded")
                ->status,
            413);
  // The one stored row is the message of exactly the permitted length.
  EXPECT_EQ(repository_->ListFeedback({}).size(), 1u);
}

TEST_F(FeedbackTest, RedPointShowsWhileAReplyIsUnread) {
  ASSERT_EQ(Send("D1", "Where are my gems?", "U1")->status, 303);
  // A player's own message does not raise the red point; it takes a reply.
  EXPECT_FALSE(RedPoint("D1", "U1"));
  const auto message = repository_->ListFeedback({})[0];
  ASSERT_TRUE(repository_->Reply(message.id, "They are on their way.", kStart + 5));
  // No account is given here, so the device alone is enough to find the reply.
  EXPECT_TRUE(RedPoint("D1"));
  // The account sees it on another device too; other devices and apps do not.
  EXPECT_TRUE(RedPoint("D2", "U1"));
  // Device D2 is matched only through the account. Empty ids match nothing at all.
  EXPECT_FALSE(RedPoint("D2"));
  EXPECT_FALSE(RedPoint("", ""));

  auto client = Client();
  // Loading the page marks the reply as read, for the device and for the account, so the point
  // goes out on D2 as well.
  const auto page = client.Get(PagePath("D1", "U1"));
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("They are on their way."), std::string::npos);
  EXPECT_FALSE(RedPoint("D1", "U1"));
  EXPECT_FALSE(RedPoint("D2", "U1"));

  // A new reply to the same message counts as unread again, although the earlier one had been
  // seen.
  ASSERT_TRUE(repository_->Reply(message.id, "Sent again.", kStart + 9));
  EXPECT_TRUE(RedPoint("D1"));
}

}  // namespace
}  // namespace server::testing
