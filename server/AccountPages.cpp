/*
 * Builds the account pages as complete HTML strings; nothing here reads a request or sets a
 * header. Each public function starts its page with Head, appends its own parts and closes body
 * and html itself. Message texts pass through Words and table values through Row, and both escape,
 * so callers hand over plain text. The language given to a page also goes into its links and into
 * the password form's hidden field, so the next request can keep it.
 */
#include "server/AccountPages.h"

#include <algorithm>
#include <ctime>

#include "server/AccountTexts.h"
#include "server/Form.h"

namespace server {
namespace {

// Sent inside each page, since the pages load no other file. The classes note, ok, bad and info
// are used by the functions below; word-break lets a long user name wrap instead of widening the
// table.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:0 auto;max-width:40em;padding:1em;color:#222;background:#fafafa}"
    "h1{font-size:1.4em}table{border-collapse:collapse;margin:.6em 0}th,td{text-align:left;padding:.3em .8em .3em 0;"
    "vertical-align:top}td{word-break:break-all}.note{padding:.5em;border-radius:6px}.ok{background:#e6f7e6}"
    ".bad{background:#fde8e8}.info{background:#eef6ff}label{display:block;margin-top:.6em}"
    "input{width:100%;box-sizing:border-box;padding:.4em}button{margin-top:.8em;padding:.5em 2em}"
    "p.links a{margin-right:1.2em}";

// Gives the value of the html lang attribute. Links and the form use LangCode instead, so the two
// need not match.
std::string_view HtmlLang(Lang lang) {
  switch (lang) {
    case Lang::Zh:
      return "zh-Hans";
    case Lang::Zht:
      return "zh-Hant";
    case Lang::En:
      break;
  }
  return "en";
}

// The result is already escaped: passing it to Row or HtmlEscape would turn an "&" into
// "&amp;amp;".
std::string Words(AccountText id, Lang lang) { return HtmlEscape(AccountMessage(id, lang)); }

// Formats Unix seconds in UTC, whatever the server's time zone: 0 gives "1970-01-01 00:00 UTC".
// gmtime_r fills a local struct, so concurrent requests share no buffer.
std::string Stamp(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

// Leaves body open; the caller has to append the closing tags.
std::string Head(Lang lang, AccountText title) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"";
  html += HtmlLang(lang);
  html += "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  html += "<title>" + Words(title, lang) + "</title><style>";
  html += kStyle;
  html += "</style></head><body><h1>" + Words(title, lang) + "</h1>";
  return html;
}

// The path goes in unescaped and "?lang=" is appended, so pass a literal path without a query of
// its own.
std::string Link(std::string_view path, Lang lang, AccountText text) {
  std::string html = "<a href=\"";
  html += path;
  html += "?lang=";
  html += LangCode(lang);
  html += "\">" + Words(text, lang) + "</a>";
  return html;
}

void Row(std::string& html, AccountText label, Lang lang, std::string_view value) {
  html += "<tr><th>" + Words(label, lang) + "</th><td>" + HtmlEscape(value) + "</td></tr>";
}

// One name serves as the label's target, the id and the form field, so it must be unique on the
// page. No value is written, so a typed password is not sent back after an error.
void PasswordInput(std::string& html, const char* name, AccountText label, Lang lang, const char* autocomplete) {
  html += "<label for=\"";
  html += name;
  html += "\">" + Words(label, lang) + "</label><input type=\"password\" id=\"";
  html += name;
  html += "\" name=\"";
  html += name;
  html += "\" maxlength=\"128\" autocomplete=\"";
  html += autocomplete;
  html += "\" required>";
}

}  // namespace

std::string UserPageHtml(Lang lang, const store::Account& account) {
  std::string html = Head(lang, AccountText::UserPageTitle);
  html += "<table>";
  Row(html, AccountText::Username, lang, account.username);
  // AccountMessage rather than Words, because Row escapes the value.
  Row(html, AccountText::AccountKind, lang,
      AccountMessage(account.visitor ? AccountText::Guest : AccountText::Registered, lang));
  Row(html, AccountText::CreatedAt, lang, Stamp(account.createdAt));
  if (account.lastLoginAt) Row(html, AccountText::LastLogin, lang, Stamp(*account.lastLoginAt));
  html += "</table>";
  if (account.visitor) html += "<p class=\"note info\">" + Words(AccountText::GuestNote, lang) + "</p>";
  html += "<p class=\"links\">" + Link("/ucenter/user/reset_password.html", lang, AccountText::ChangePasswordLink) +
          Link("/ucenter/user/license.html", lang, AccountText::LicenseLink) + "</p></body></html>\n";
  return html;
}

std::string PasswordPageHtml(Lang lang, std::string_view error, bool changed) {
  std::string html = Head(lang, AccountText::PasswordPageTitle);
  // A successful change wins over any error text and shows no form.
  if (changed) {
    html += "<p class=\"note ok\">" + Words(AccountText::PasswordChanged, lang) + "</p></body></html>\n";
    return html;
  }
  html += "<p>" + Words(AccountText::PasswordPageIntro, lang) + "</p>";
  if (!error.empty()) html += "<p class=\"note bad\">" + HtmlEscape(error) + "</p>";
  html += "<form method=\"post\" action=\"/ucenter/user/reset_password.html\">";
  html += "<input type=\"hidden\" name=\"lang\" value=\"";
  html += LangCode(lang);
  html += "\"><label for=\"username\">" + Words(AccountText::Username, lang) +
          "</label><input type=\"text\" id=\"username\" name=\"username\" maxlength=\"64\" autocomplete=\"username\" "
          "required>";
  PasswordInput(html, "pwd", AccountText::CurrentPassword, lang, "current-password");
  PasswordInput(html, "new_pwd", AccountText::NewPassword, lang, "new-password");
  PasswordInput(html, "new_pwd2", AccountText::RepeatPassword, lang, "new-password");
  html += "<button type=\"submit\">" + Words(AccountText::ChangeButton, lang) + "</button></form>";
  html += "<p class=\"note info\">" + Words(AccountText::ForgotNote, lang) + "</p></body></html>\n";
  return html;
}

std::string LicensePageHtml(Lang lang) {
  std::string html = Head(lang, AccountText::LicenseTitle);
  const std::string text = AccountMessage(AccountText::LicenseText, lang);
  std::size_t start = 0;
  // Each line becomes a paragraph. For "a\nbc" (size 4) the ranges are 0 to 1 and 2 to 4, then
  // start is 5 and the loop ends. A missing newline gives npos, which min cuts to the size.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    html += "<p>" + HtmlEscape(std::string_view(text).substr(start, end - start)) + "</p>";
    start = end + 1;
  }
  html += "</body></html>\n";
  return html;
}

std::string AccountProblemPage(Lang lang, std::string_view message) {
  std::string html = Head(lang, AccountText::UserPageTitle);
  html += "<p class=\"note bad\">" + HtmlEscape(message) + "</p></body></html>\n";
  return html;
}

}  // namespace server
