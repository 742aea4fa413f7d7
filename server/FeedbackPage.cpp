/*
 * Builds the feedback page as one HTML string and holds the small text helpers around it.
 * PageLanguage settles the language, CharacterCount measures a message, and PageMessage words the
 * problems that FeedbackPage or FeedbackProblemPage then shows. Both pages start with Head and
 * close the body themselves. Text from the view goes through HtmlEscape just where it joins the
 * markup, so callers hand it over unescaped. Nothing is kept between calls.
 */
#include "server/FeedbackPage.h"

#include <ctime>

#include "server/Form.h"

namespace server {
namespace {

// Views of string literals, so a copy is cheap and cannot dangle. WordsFor fills the fields by
// position and all have one type: two swapped texts would still compile.
struct Words {
  std::string_view title, intro, label, send, reply, none, thanks, you;
};

// English sits after the switch, so a value outside the enum gets it too.
Words WordsFor(Lang lang) {
  switch (lang) {
    case Lang::Zh:
      return {"意见反馈", "请告诉我们您遇到的问题或建议，我们会尽快回复。", "您的留言", "发送", "客服回复",
              "还没有留言。", "感谢您的反馈！", "您"};
    case Lang::Zht:
      return {"意見回饋", "請告訴我們您遇到的問題或建議，我們會盡快回覆。", "您的留言", "送出", "客服回覆",
              "還沒有留言。", "感謝您的回饋！", "您"};
    case Lang::En: break;
  }
  return {"Feedback", "Tell us about a problem or an idea; we will answer as soon as we can.", "Your message",
          "Send", "Reply", "No messages yet.", "Thank you for your feedback!", "You"};
}

// The lang attribute takes language tags with a script, not the codes of the form's "lang" field;
// browsers use it to choose Simplified or Traditional glyphs.
std::string_view HtmlLang(Lang lang) {
  switch (lang) {
    case Lang::Zh: return "zh-Hans";
    case Lang::Zht: return "zh-Hant";
    case Lang::En: break;
  }
  return "en";
}

// Shown in UTC, which the text says, because the player's time zone is not known here. gmtime_r
// fills the local struct, so concurrent pages do not share a buffer. For 0 the result is
// "1970-01-01 00:00 UTC"; it holds nothing that needs escaping.
std::string Stamp(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

// The pre-wrap on .text is what keeps a player's line breaks visible, since HtmlEscape leaves them
// as plain newlines.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:0 auto;max-width:40em;padding:1em;color:#222;background:#fafafa}"
    "h1{font-size:1.4em}.msg{background:#fff;border:1px solid #ddd;border-radius:6px;padding:.6em;margin:.6em 0}"
    ".reply{background:#eef6ff;border-left:3px solid #48f;padding:.4em .6em;margin:.4em 0 0}"
    ".meta{color:#777;font-size:.8em}.text{white-space:pre-wrap;word-wrap:break-word}"
    ".note{padding:.5em;border-radius:6px}.ok{background:#e6f7e6}.bad{background:#fde8e8}"
    "textarea{width:100%;box-sizing:border-box;min-height:8em}button{margin-top:.5em;padding:.5em 2em}";

// Leaves the body element open: the caller appends its content and the closing tags.
std::string Head(Lang lang, std::string_view title) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"";
  html += HtmlLang(lang);
  html += "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  html += "<title>";
  html += HtmlEscape(title);
  html += "</title><style>";
  html += kStyle;
  html += "</style></head><body>";
  return html;
}

// Only the value is escaped. The name goes in as it is, so it must be a fixed, plain word.
void Hidden(std::string& html, std::string_view name, std::string_view value) {
  html += "<input type=\"hidden\" name=\"";
  html += name;
  html += "\" value=\"";
  html += HtmlEscape(value);
  html += "\">";
}

}  // namespace

std::string FeedbackPage(const FeedbackView& view) {
  const Words words = WordsFor(view.lang);
  std::string html = Head(view.lang, words.title);
  html += "<h1>";
  html += HtmlEscape(words.title);
  html += "</h1><p>";
  html += HtmlEscape(words.intro);
  html += "</p>";
  if (view.sent) {
    html += "<p class=\"note ok\">";
    html += HtmlEscape(words.thanks);
    html += "</p>";
  }
  if (view.messages.empty()) {
    html += "<p class=\"meta\">";
    html += HtmlEscape(words.none);
    html += "</p>";
  }
  // Messages and their replies appear in the order the view holds them; nothing is sorted here.
  for (const store::FeedbackMessage& message : view.messages) {
    html += "<div class=\"msg\"><div class=\"meta\">";
    html += HtmlEscape(words.you);
    html += " &middot; ";
    html += Stamp(message.createdAt);
    html += "</div><div class=\"text\">";
    html += HtmlEscape(message.text);
    html += "</div>";
    for (const store::FeedbackReply& reply : message.replies) {
      html += "<div class=\"reply\"><div class=\"meta\">";
      html += HtmlEscape(words.reply);
      html += " &middot; ";
      html += Stamp(reply.createdAt);
      html += "</div><div class=\"text\">";
      html += HtmlEscape(reply.text);
      html += "</div></div>";
    }
    html += "</div>";
  }
  // Placed after the messages, next to the form, so that the player sees it beside the draft to
  // correct.
  if (!view.error.empty()) {
    html += "<p class=\"note bad\">";
    html += HtmlEscape(view.error);
    html += "</p>";
  }
  html += "<form method=\"post\" action=\"/feedback\">";
  // The form's action has no query string, so these fields are what carries the ids and the
  // language into the next request.
  Hidden(html, "appId", view.appId);
  Hidden(html, "udid", view.udid);
  Hidden(html, "uid", view.uid);
  Hidden(html, "lang", LangCode(view.lang));
  html += "<label for=\"message\">";
  html += HtmlEscape(words.label);
  html += "</label><textarea id=\"message\" name=\"message\" maxlength=\"";
  html += std::to_string(kMaxFeedbackCharacters);
  html += "\" required>";
  // Escaping also keeps a draft that contains a closing textarea tag inside the box.
  html += HtmlEscape(view.draft);
  html += "</textarea><button type=\"submit\">";
  html += HtmlEscape(words.send);
  html += "</button></form></body></html>\n";
  return html;
}

std::string FeedbackProblemPage(Lang lang, std::string_view message) {
  std::string html = Head(lang, WordsFor(lang).title);
  html += "<p class=\"note bad\">";
  html += HtmlEscape(message);
  html += "</p></body></html>\n";
  return html;
}

// The parameter must match exactly: "ZH" or "zh-CN" is ignored and the header decides. Only the
// header's first entry counts, and its q weight is not compared: "zh_TW;q=0.5,en" becomes "zh-tw"
// and gives Zht.
Lang PageLanguage(std::string_view langParam, std::string_view acceptLanguage) {
  if (langParam == "zh" || langParam == "zht" || langParam == "en") return LangFromCode(langParam);
  std::string first(acceptLanguage.substr(0, acceptLanguage.find_first_of(",;")));
  for (char& c : first) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = '-';
  }
  const std::size_t start = first.find_first_not_of(" \t");
  if (start == std::string::npos) return Lang::En;
  first.erase(0, start);
  // The third character must be a hyphen if there is one, so "zh" and "zh-cn" pass while a longer
  // word such as "zho" is English.
  if (first.rfind("zh", 0) != 0 || (first.size() > 2 && first[2] != '-')) return Lang::En;
  // Prefixes are enough: "zh-hant-hk" matches, while "zh-hans-hk" matches none of them and stays
  // Simplified.
  for (std::string_view traditional : {"zh-tw", "zh-hk", "zh-mo", "zh-hant"}) {
    if (first.rfind(traditional, 0) == 0) return Lang::Zht;
  }
  return Lang::Zh;
}

// Returns plain text, which the page functions escape. A value outside the enum gives an empty
// string.
std::string PageMessage(PageText text, Lang lang) {
  const std::string limit = std::to_string(kMaxFeedbackCharacters);
  switch (text) {
    case PageText::MissingIds:
      return lang == Lang::Zh    ? "页面地址缺少应用或设备标识。"
             : lang == Lang::Zht ? "頁面網址缺少應用程式或裝置識別碼。"
                                 : "The page address lacks the app or device id.";
    case PageText::EmptyMessage:
      return lang == Lang::Zh ? "留言不能为空。" : lang == Lang::Zht ? "留言不能為空。" : "The message is empty.";
    case PageText::MessageTooLong:
      return lang == Lang::Zh    ? "留言过长（最多 " + limit + " 字）。"
             : lang == Lang::Zht ? "留言過長（最多 " + limit + " 字）。"
                                 : "The message is too long (at most " + limit + " characters).";
  }
  return {};
}

// "é" is the bytes C3 A9: C3 counts, A9 is a continuation, so the result is 1.
std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    // Continuation bytes (10xxxxxx) belong to the character before them.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace server
