/*
 * Checks the encoding of form fields, first for single strings, then for lists of fields, and last
 * for fields appended to a URL as its query.
 */
#include <gtest/gtest.h>

#include "engine/net/FormEncoding.h"

namespace engine {
namespace {

TEST(FormEncoding, EscapesLikeABrowserForm) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  // A space becomes "+", so a real plus has to become %2B. Escaping works on bytes, not
  // characters: the euro sign gives three escapes, and a lone 0xff is still encoded although it is
  // not valid UTF-8. The NUL case passes its length of 8, or the string would end at "nul".
  const Case cases[] = {
      {"", ""},
      {"Client.Report", "Client.Report"},
      {"azAZ09*-._", "azAZ09*-._"},
      {"a b", "a+b"},
      {"a+b", "a%2Bb"},
      {"x&y=z", "x%26y%3Dz"},
      {"100%", "100%25"},
      {"{\"time\":1}", "%7B%22time%22%3A1%7D"},
      {"~!/?#[]@", "%7E%21%2F%3F%23%5B%5D%40"},
      {"红球", "%E7%BA%A2%E7%90%83"},
      {"€ é", "%E2%82%AC+%C3%A9"},
      {std::string("nul\0byte", 8), "nul%00byte"},
      {"\r\n\t", "%0D%0A%09"},
      {"\xff", "%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormEscape(c.text), c.encoded) << c.text;
}

TEST(FormEncoding, KeepsFieldOrderAndEmptyValues) {
  EXPECT_EQ(EncodeForm({}), "");
  EXPECT_EQ(EncodeForm({{"P", "{}"}, {"A", "Client.Alive"}}), "P=%7B%7D&A=Client.Alive");
  // Nothing is dropped or merged: empty names, empty values and repeated names all stay.
  EXPECT_EQ(EncodeForm({{"empty", ""}, {"", "no name"}, {"k", "1"}, {"k", "2"}}), "empty=&=no+name&k=1&k=2");
  EXPECT_EQ(EncodeForm({{"a=b&c", "d&e=f"}}), "a%3Db%26c=d%26e%3Df");
}

TEST(FormEncoding, AppendsAQueryWhereTheUrlNeedsIt) {
  const FormFields fields{{"uid", "a b"}, {"n", "1"}};
  struct Case {
    std::string url;
    std::string expected;
  };
  // A "?" or "&" is added only where the URL does not already end in one, and the query goes
  // before the fragment.
  const Case cases[] = {
      {"http://h/p", "http://h/p?uid=a+b&n=1"},         {"http://h/p?x=1", "http://h/p?x=1&uid=a+b&n=1"},
      {"http://h/p?", "http://h/p?uid=a+b&n=1"},        {"http://h/p?x=1&", "http://h/p?x=1&uid=a+b&n=1"},
      {"http://h/p#top", "http://h/p?uid=a+b&n=1#top"},
  };
  for (const Case& c : cases) EXPECT_EQ(AppendQuery(c.url, fields), c.expected) << c.url;
  // Without fields no stray "?" may appear.
  EXPECT_EQ(AppendQuery("http://h/p#top", {}), "http://h/p#top");
}

}  // namespace
}  // namespace engine
