#pragma once
// The account service: players' accounts for the game's own login.
//
//   POST /ucenter/user/login_with_visitor      appid, device, version          -> a new guest account
//   POST /ucenter/user/login_with_username     username, pwd, appid, device, version
//   POST /ucenter/user/register_with_username  username, pwd, appid, device, version
//
// (An optional last field "lang" — zh, zht, en — picks the language of "msg"; else the request's
// Accept-Language, else English.) Every answer is a JSON object with HTTP status 200:
//   {"code": 0, "data": {"open_id", "token"}}                      a login or a registration
//   {"code": 0, "data": {"open_id", "token", "username", "password"}}   a new guest: its credentials,
//                                                                  once, for the game to keep
//   {"code": n, "msg": text}                                       refused (AccountCode); nothing changed
// "msg" is left out only when the operator closed the service without a message (code 1).
//
// Passwords are kept as Argon2id hashes, tokens as hashes (Passwords.h). A token lasts tokenSeconds and
// ends earlier when the account's password changes, when the operator revokes it, or when newer logins
// push it out of the keepSessions newest. Failed logins are limited per user name and per address,
// sign-ups (guests and registrations) per address; the counts live in the database, so several server
// processes on one database share them. The log names user names, open ids and addresses, never a
// password or a token.
//
// The pages (AccountPages.h): the user page /user/my.html?data={"appid","openid","token",...}, the
// password page /ucenter/user/reset_password.html and the agreement /ucenter/user/license.html.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "server/Form.h"
#include "server/GameCentre.h"
#include "server/Log.h"
#include "server/Passwords.h"
#include "server/Texts.h"
#include "server/store/Repository.h"

namespace server {

enum class AccountCode {
  Ok = 0,
  Closed = 1,            // the operator closed the service ("admin accounts close")
  BadRequest = 2,        // a field missing, repeated, too long or malformed
  WrongCredentials = 3,  // no such user name, or another password
  NameTaken = 4,
  TooManyAttempts = 5,
  ServerError = 6,  // storage failed; nothing was changed
};

struct AccountOptions {
  PasswordCost passwordCost{};
  int concurrentHashes = 4;
  std::int64_t tokenSeconds = 30 * 24 * 3600;
  int keepSessions = 10;
  // Failed logins of one user name, and from one address.
  store::RateLimit failedLoginsPerUser{10, 60};
  store::RateLimit failedLoginsPerAddress{10, 60};
  // New accounts (guests and registrations) from one address.
  store::RateLimit signups{10, 60};
};

// Field limits, in bytes unless said otherwise.
inline constexpr std::size_t kMaxUsernameCharacters = 64;
inline constexpr std::size_t kMinPasswordBytes = 6;
inline constexpr std::size_t kMaxPasswordBytes = 128;
inline constexpr std::size_t kMaxAccountIdBytes = 128;  // appid, device
inline constexpr std::size_t kMaxVersionBytes = 32;

struct AccountAnswer {
  int status = 200;
  std::string body;  // JSON
  // For the log: the outcome in a few words (never a password or a token).
  std::string note;
};

struct PageAnswer {
  int status = 200;
  std::string html;
};

class AccountService {
 public:
  // The repository, clock and log must outlive the service. Safe to call from several threads.
  AccountService(store::Repository& repository, Clock clock, Log& log, AccountOptions options = {});
  ~AccountService();

  // The three requests; `address` is the client's, for the rate limits; `lang` the fallback language.
  AccountAnswer Visitor(const FormFields& form, std::string_view address, Lang lang);
  AccountAnswer Login(const FormFields& form, std::string_view address, Lang lang);
  AccountAnswer Register(const FormFields& form, std::string_view address, Lang lang);

  // The user page for the "data" parameter (JSON text). A token that is unknown, expired, revoked or
  // of another app or open id gets 403 and a page that says to open it from the game again.
  PageAnswer UserPage(std::string_view data, Lang lang);
  // The password page: a form to change a password (the current one is needed) and how to get help.
  PageAnswer PasswordPage(Lang lang);
  // Its form: username, pwd, new_pwd, new_pwd2. Rate-limited as logins; a change ends every session.
  PageAnswer ChangePassword(const FormFields& form, std::string_view address, Lang lang);
  PageAnswer LicensePage(Lang lang);

 private:
  struct Fields;
  AccountAnswer LoginOrRegister(const FormFields& form, std::string_view address, Lang lang, bool registering);
  std::optional<AccountAnswer> ClosedAnswer();
  std::string IssueToken(const store::Account& account, const std::string& appId, const std::string& device);

  store::Repository& repository_;
  Clock clock_;
  Log& log_;
  AccountOptions options_;
  std::unique_ptr<PasswordHasher> hasher_;
};

// The answer's language: the form's "lang" when it is zh, zht or en, else the Accept-Language header's
// first language, else English.
Lang AccountLanguage(const FormFields& form, std::string_view acceptLanguage);

// Whether a user name may be registered: 1 to 64 characters of valid UTF-8, no control characters, not
// blank, no white space at either end. Anything else is kept verbatim (quotes, semicolons, markup: the
// storage and the pages never read it as code).
bool IsAcceptableUsername(std::string_view username);

}  // namespace server
