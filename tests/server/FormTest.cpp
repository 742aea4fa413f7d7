/*
 * Checks the text helpers used around web forms, pages and the log as plain functions, with no
 * server or database started. Most tests pass strings in and compare the result, several of them
 * from tables whose failure message carries the input. ParseForm and UrlEncode are also run
 * against each other, so encoding and decoding must agree.
 */
#include <gtest/gtest.h>

#include "server/FeedbackPage.h"
#include "server/Form.h"
#include "server/Log.h"

namespace server {
namespace {

TEST(FormTest, ParsesFieldsInOrder) {
  struct Case {
    const char* body;
    FormFields fields;
  };
  // A plus sign decodes to a space while %2B stays a plus. Splitting on & and = comes before
  // decoding, so k%3D=v%26w is one field named "k=" with the value "v&w". An empty segment between
  // two & is dropped, but a name without = is kept with an empty value.
  const Case cases[] = {
      {"A=Client.Report&P=%7B%7D", {{"A", "Client.Report"}, {"P", "{}"}}},
      {"a=1+2&b=x%2By", {{"a", "1 2"}, {"b", "x+y"}}},
      {"flag&&x=", {{"flag", ""}, {"x", ""}}},
      {"name=%E5%85%91%E6%8D%A2", {{"name", "兑换"}}},
      {"k%3D=v%26w", {{"k=", "v&w"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const std::optional<FormFields> fields = ParseForm(c.body);
    ASSERT_TRUE(fields) << c.body;
    EXPECT_EQ(*fields, c.fields) << c.body;
  }
}

TEST(FormTest, RefusesBrokenPercentEscapes) {
  // One broken escape refuses the whole body, even after a good one as in P=%7B%7, and in a name
  // as well as in a value.
  for (const char* body : {"A=%", "A=%4", "A=%zz", "P=%7B%7", "%G0=1"}) {
    EXPECT_FALSE(ParseForm(body)) << body;
  }
}

TEST(FormTest, KnowsFormContentTypes) {
  EXPECT_TRUE(IsFormContentType("application/x-www-form-urlencoded"));
  EXPECT_TRUE(IsFormContentType("Application/X-WWW-Form-URLEncoded; charset=UTF-8"));
  EXPECT_TRUE(IsFormContentType(" application/x-www-form-urlencoded ;charset=utf-8"));
  EXPECT_FALSE(IsFormContentType("application/json"));
  EXPECT_FALSE(IsFormContentType("multipart/form-data; boundary=x"));
  // The extra x shows that the whole media type is compared, not just its beginning.
  EXPECT_FALSE(IsFormContentType("application/x-www-form-urlencodedx"));
  EXPECT_FALSE(IsFormContentType(""));
}

TEST(FormTest, UrlEncodingRoundTrips) {
  const std::string text = "a b&c=d/é\"<>%+~";
  const std::string encoded = UrlEncode(text);
  // The round trip below would also pass if a character such as < were left raw, so the encoded
  // alphabet is checked on its own.
  EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%"),
            std::string::npos);
  const auto fields = ParseForm("x=" + encoded);
  ASSERT_TRUE(fields);
  EXPECT_EQ((*fields)[0].second, text);
}

TEST(FormTest, HtmlEscapeLeavesNoMarkup) {
  EXPECT_EQ(HtmlEscape(R"(<a href="x" onclick='y'>&amp;</a>)"),
            "&lt;a href=&quot;x&quot; onclick=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
  EXPECT_EQ(HtmlEscape("兑换 ok"), "兑换 ok");
}

TEST(FormTest, PageLanguageFollowsParameterThenBrowser) {
  struct Case {
    const char* param;
    const char* accept;
    Lang lang;
  };
  // A known parameter beats the browser's header. The tag zhx must not count as Chinese just
  // because it starts with zh.
  const Case cases[] = {
      {"zht", "en-US", Lang::Zht},     {"en", "zh-CN", Lang::En},       {"", "zh-CN,zh;q=0.9", Lang::Zh},
      {"", "zh-TW,en;q=0.5", Lang::Zht}, {"", "zh-Hant-HK", Lang::Zht}, {"", "zh_HK", Lang::Zht},
      {"", "zh", Lang::Zh},            {"", "zhx", Lang::En},           {"", "fr-FR", Lang::En},
      {"xx", "", Lang::En},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageLanguage(c.param, c.accept), c.lang) << c.param << " / " << c.accept;
  }
}

TEST(FormTest, CountsCharactersNotBytes) {
  EXPECT_EQ(CharacterCount("abc"), 3u);
  EXPECT_EQ(CharacterCount("兑换码"), 3u);
  EXPECT_EQ(CharacterCount("😀x"), 2u);
}

TEST(LogTest, RedactsSecretNamedMembersAtAnyDepth) {
  namespace Json = ZynPlugin::Data::Json;
  const auto params = Json::JObject::Parse(
      R"({"appId":"A","password":"hunter2","login":{"accessToken":"t0k3n","Pwd":5,"name":"Li"},)"
      R"("list":[{"apiKey":"k3y"}],"AuthCode":"c0de","sessionId":"s1"})");
  const std::string text = Redacted(*params);
  // The ":5" stands for the numeric Pwd value: numbers must be hidden as well as strings.
  for (const char* secret : {"hunter2", "t0k3n", "k3y", "c0de", ":5"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
  }
  EXPECT_NE(text.find(R"("appId":"A")"), std::string::npos);
  EXPECT_NE(text.find(R"("name":"Li")"), std::string::npos);
  EXPECT_NE(text.find(R"("sessionId":"s1")"), std::string::npos);
  // The request's own tokens keep their names.
  EXPECT_EQ((*params)["login"]->Name(), "login");
}

TEST(LogTest, PrintableEscapesControlCharacters) {
  EXPECT_EQ(Printable("a\x1b[31mb\nc\x7f"), "a\\x1b[31mb\\x0ac\\x7f");
  EXPECT_EQ(Printable("兑换"), "兑换");
  // The limit counts the characters kept; the dots come on top of it.
  EXPECT_EQ(Printable("abcdef", 3), "abc...");
}

}  // namespace
}  // namespace server
