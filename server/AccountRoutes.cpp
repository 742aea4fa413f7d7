/*
 * Connects the account service to HTTP: the game's three JSON calls and the browser pages. A POST
 * body is read under a size limit by ReadBody, checked for the form content type and parsed, and
 * only then reaches an AccountService method. The service's answer supplies the status and the
 * content, while the code here adds the headers. Requests refused before that point are answered
 * here, in the language of the Accept-Language header, because no form field is available yet.
 */
#include "server/AccountRoutes.h"

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>

#include "server/AccountPages.h"
#include "server/AccountTexts.h"
#include "server/Accounts.h"
#include "server/FeedbackPage.h"
#include "server/Form.h"

namespace server {
namespace {

namespace Json = ZynPlugin::Data::Json;

// Five short fields, URL-encoded: a body above this is not one of the game's.
constexpr std::size_t kMaxAccountBodyBytes = 16 * 1024;

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kHtml = "text/html; charset=utf-8";

// Everything is blocked except what the pages need: the inline style block that Head writes, and a
// form posting back to this server. Other sites cannot frame the pages.
void PageHeaders(httplib::Response& response) {
  response.set_header("Content-Security-Policy",
                      "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
  response.set_header("X-Content-Type-Options", "nosniff");
  // The user page's address carries a token: no link may pass it on.
  response.set_header("Referrer-Policy", "no-referrer");
  // The pages show account data, so neither the browser nor a proxy may keep a copy.
  response.set_header("Cache-Control", "no-store");
}

// Builds the same "code" and "msg" pair for each refusal made in this file.
std::string Refused(AccountCode code, AccountText text, Lang lang) {
  auto body = Json::JObject::New();
  body->Set("code", static_cast<int>(code));
  body->Set("msg", AccountMessage(text, lang));
  return body->ToString();
}

// Past the limit the rest is read and dropped, up to this much, so the sender hears its 413.
constexpr std::size_t kDrainBytes = 1024 * 1024;

// ok means the whole body arrived within the limit. It does not mean that data holds a form: a
// multipart body can be ok with data empty.
struct Body {
  bool ok = false;
  bool tooLarge = false;
  std::string data;
};

// The whole body, at most kMaxAccountBodyBytes decoded bytes. (A content reader: cpp-httplib's own
// reading would refuse a form above 8 KiB before the service could say which field is too long.)
Body ReadBody(const httplib::Request& request, const httplib::ContentReader& reader) {
  Body body;
  std::size_t total = 0;
  const auto receive = [&](const char* data, std::size_t length, bool keep) {
    // Counts across all chunks. A total of 16384 bytes is kept and 16385 marks the body as too
    // large; later chunks are only counted, and above 16384 + 1048576 = 1064960 the false return
    // stops the reading.
    total += length;
    if (total > kMaxAccountBodyBytes) {
      body.tooLarge = true;
      body.data.clear();
      return total <= kMaxAccountBodyBytes + kDrainBytes;
    }
    if (keep) body.data.append(data, length);
    return true;
  };
  // The library reads multipart bodies through a separate overload. The parts count toward the
  // limit but are not kept, and the callers then refuse the request by its content type.
  if (request.is_multipart_form_data()) {
    body.ok = reader([](const httplib::MultipartFormData&) { return true; },
                     [&](const char* data, std::size_t length) { return receive(data, length, false); });
  } else {
    body.ok = reader([&](const char* data, std::size_t length) { return receive(data, length, true); });
  }
  // The reader reports success when an oversized body was drained to its end, so the limit has to
  // override it.
  if (body.tooLarge) body.ok = false;
  return body;
}

// A steady clock, so a change of the system time cannot distort the logged duration.
double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

using Handler = AccountAnswer (AccountService::*)(const FormFields&, std::string_view, Lang);

// Registers one JSON call; handler is the AccountService member that answers it. The lambda keeps
// the path pointer and references to accounts and log, so all three must outlive the server.
void JsonRoute(httplib::Server& http, const char* path, Handler handler, AccountService& accounts, Log& log) {
  http.Post(path, [path, handler, &accounts, &log](const httplib::Request& request, httplib::Response& response,
                                                   const httplib::ContentReader& reader) {
    const auto started = std::chrono::steady_clock::now();
    response.set_header("Cache-Control", "no-store");
    const Lang headerLang = PageLanguage({}, request.get_header_value("Accept-Language"));
    const Body body = ReadBody(request, reader);
    if (!body.ok) {
      // A body cut off or too large may leave bytes on the connection: never read them as a request.
      response.status = body.tooLarge ? 413 : 400;
      response.set_header("Connection", "close");
      response.set_content(
          Refused(AccountCode::BadRequest, body.tooLarge ? AccountText::TooLarge : AccountText::NotForm, headerLang),
          kJson);
      log.Info(std::string("POST ") + path + " " + std::to_string(response.status));
      return;
    }
    std::optional<FormFields> form;
    if (IsFormContentType(request.get_header_value("Content-Type"))) form = ParseForm(body.data);
    // The body was read completely here, so the connection can stay open. No status is set, which
    // the library sends as 200; the refusal is in the JSON code.
    if (!form) {
      response.set_content(Refused(AccountCode::BadRequest, AccountText::NotForm, headerLang), kJson);
      log.Info(std::string("POST ") + path + " refused: not a form");
      return;
    }
    // From here on the form is known, so the language may come from its fields as well as from the
    // header.
    const AccountAnswer answer = (accounts.*handler)(
        *form, request.remote_addr, AccountLanguage(*form, request.get_header_value("Accept-Language")));
    response.status = answer.status;
    response.set_content(answer.body, kJson);
    log.Info(std::string("POST ") + path + " " + std::to_string(Milliseconds(started)) + "ms " + answer.note);
  });
}

// A missing "lang" parameter reads as an empty string, the same input the POST routes give when
// they have only the header.
Lang QueryLanguage(const httplib::Request& request) {
  return PageLanguage(request.get_param_value("lang"), request.get_header_value("Accept-Language"));
}

void Page(httplib::Response& response, const PageAnswer& page) {
  PageHeaders(response);
  response.status = page.status;
  response.set_content(page.html, kHtml);
}

}  // namespace

// The handlers hold references to accounts and log, so both must live as long as http does.
void AddAccountRoutes(httplib::Server& http, AccountService& accounts, Log& log) {
  JsonRoute(http, "/ucenter/user/login_with_visitor", &AccountService::Visitor, accounts, log);
  JsonRoute(http, "/ucenter/user/login_with_username", &AccountService::Login, accounts, log);
  JsonRoute(http, "/ucenter/user/register_with_username", &AccountService::Register, accounts, log);

  http.Get("/ucenter/user/reset_password.html",
           [&accounts](const httplib::Request& request, httplib::Response& response) {
             Page(response, accounts.PasswordPage(QueryLanguage(request)));
           });
  // Taking a ContentReader makes the library leave the body unread, so ReadBody can apply its own
  // limit.
  http.Post(
      "/ucenter/user/reset_password.html",
      [&accounts](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
        const Lang headerLang = PageLanguage({}, request.get_header_value("Accept-Language"));
        const Body body = ReadBody(request, reader);
        std::optional<FormFields> form;
        if (body.ok && IsFormContentType(request.get_header_value("Content-Type"))) form = ParseForm(body.data);
        if (!form) {
          const bool large = body.tooLarge;
          // Only a body that was not fully read or was too large closes the connection. One that
          // merely is not a form gets the same 400 page but keeps it open.
          if (!body.ok) response.set_header("Connection", "close");
          Page(response,
               {large ? 413 : 400,
                AccountProblemPage(headerLang,
                                   AccountMessage(large ? AccountText::TooLarge : AccountText::NotForm, headerLang))});
          return;
        }
        // Wrong input in a parsed form is left to the service, whose page and status are sent as
        // they are.
        Page(response, accounts.ChangePassword(*form, request.remote_addr,
                                               AccountLanguage(*form, request.get_header_value("Accept-Language"))));
      });
  http.Get("/ucenter/user/license.html", [&accounts](const httplib::Request& request, httplib::Response& response) {
    Page(response, accounts.LicensePage(QueryLanguage(request)));
  });
  http.Get("/user/my.html", [&accounts](const httplib::Request& request, httplib::Response& response) {
    // The game's address carries no language: the browser's decides.
    Page(response, accounts.UserPage(request.get_param_value("data"), QueryLanguage(request)));
  });
}

}  // namespace server
