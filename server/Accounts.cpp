/*
 * Serves the account requests of the game and the forms and pages of the browser, on top of a
 * repository that holds accounts, tokens and attempt counts. A request passes through the same
 * stages in turn: is the service closed, are the fields well formed, is the rate limit respected,
 * and only then the costly password hash and the writes. Login and registration share one routine;
 * the password form repeats the login's check and uses the same counters. Exceptions from storage
 * are caught in the handlers that use it, logged in detail, and answered with a general server
 * error.
 */
#include "server/Accounts.h"

#include <optional>
#include <utility>
#include <vector>

#include "game/client/json/Json.h"
#include "game/client/json/Utf8.h"
#include "server/AccountPages.h"
#include "server/AccountTexts.h"
#include "server/FeedbackPage.h"

namespace server {

namespace Json = ZynPlugin::Data::Json;

namespace {

// Guest names are built from lower case and digits only, so two of them never differ merely by
// case.
constexpr std::string_view kGuestAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kPasswordAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Longest "data" of the user page: the six members the game sends, with room to spare.
constexpr std::size_t kMaxUserPageData = 4096;

// The admin commands "accounts close" and "accounts open" write these two settings under the same
// literal names. Changing a name on one side alone would leave the operator's switch without
// effect.
constexpr const char* kClosedKey = "closed";
constexpr const char* kClosedMessageKey = "closed-msg";

// Lowers A to Z and leaves other bytes alone, whatever the locale, so the bytes of a multi-byte
// UTF-8 character are not damaged. It makes rate-limit keys; account lookups get the name as
// typed.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A refusal still has HTTP status 200; the game tells it from a success by the "code" in the body.
// The note does not go into the body but travels beside it for the log, so it may say more than
// the player is told.
AccountAnswer Refusal(AccountCode code, std::string msg, std::string note) {
  auto body = Json::JObject::New();
  body->Set("code", static_cast<int>(code));
  body->Set("msg", msg);
  return {200, body->ToString(), std::move(note)};
}

// The argument fills {0} in the text: a field name, a user name or a number of seconds, depending
// on the text chosen.
AccountAnswer Refusal(AccountCode code, AccountText text, Lang lang, std::string note, std::string_view arg = {}) {
  return Refusal(code, AccountMessage(text, lang, arg), std::move(note));
}

AccountAnswer Success(const Json::JObjectPtr& data, std::string note) {
  auto body = Json::JObject::New();
  body->Set("code", static_cast<int>(AccountCode::Ok));
  body->Set("data", data);
  return {200, body->ToString(), std::move(note)};
}

}  // namespace

// Decodes the name one code point at a time and refuses at the first bad one. Counting code points
// rather than bytes lets 64 Chinese characters through although they take 192 bytes.
bool IsAcceptableUsername(std::string_view username) {
  if (username.empty()) return false;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < username.size();) {
    char32_t point = 0;
    const std::size_t length = Json::DecodeUtf8(username, i, point);
    // A length of 0 means the bytes at i are not valid UTF-8. Without this exit, i would not
    // advance and the loop would not end.
    if (length == 0) return false;
    // C0 and C1 controls, DEL, and the line and paragraph separators.
    if (point < 0x20 || (point >= 0x7f && point < 0xa0) || point == 0x2028 || point == 0x2029) return false;
    i += length;
    ++characters;
  }
  if (characters > kMaxUsernameCharacters) return false;
  // Testing single bytes is enough, since a space is ASCII and cannot be part of a longer UTF-8
  // sequence. front() and back() need a non-empty name, which the first check ensures.
  const auto space = [](char c) { return c == ' '; };
  return !space(username.front()) && !space(username.back());
}

// The first "lang" field with a known code wins. One with an unknown code is passed over rather
// than refused, so a later field or the Accept-Language header can still decide.
Lang AccountLanguage(const FormFields& form, std::string_view acceptLanguage) {
  for (const auto& [name, value] : form) {
    if (name == "lang" && (value == "zh" || value == "zht" || value == "en")) return LangFromCode(value);
  }
  return PageLanguage({}, acceptLanguage);
}

// The request's fields, checked in the order the game sends them.
struct AccountService::Fields {
  // A reference, not a copy: the form has to outlive this object, which the handlers ensure by
  // making Fields a local variable.
  const FormFields& form;
  Lang lang;
  // Holds the first problem found. Callers take their fields in a row and test this once
  // afterwards; until then the strings they got may be empty and must not be used.
  std::optional<AccountAnswer> refusal;

  // The field's value; a refusal (and "") when it is missing, repeated, too long or (unless allowed) empty.
  std::string Take(std::string_view name, std::size_t maxBytes, bool allowEmpty = false) {
    // After a refusal later calls do nothing, so the order of the Take calls decides which problem
    // is reported when a form has several.
    if (refusal) return {};
    const std::string* value = nullptr;
    int count = 0;
    for (const auto& [key, text] : form) {
      if (key != name) continue;
      // Keeps the first occurrence and goes on counting, because a second one makes the whole
      // request a refusal rather than being silently ignored.
      if (!value) value = &text;
      ++count;
    }
    const std::string field(name);
    if (!value) {
      refusal = Refusal(AccountCode::BadRequest, AccountText::FieldMissing, lang, "missing " + field, name);
    } else if (count > 1) {
      refusal = Refusal(AccountCode::BadRequest, AccountText::FieldRepeated, lang, "repeated " + field, name);
    } else if (value->size() > maxBytes) {
      refusal = Refusal(AccountCode::BadRequest, AccountText::FieldTooLong, lang, field + " too long", name);
    } else if (value->empty() && !allowEmpty) {
      refusal = Refusal(AccountCode::BadRequest, AccountText::FieldEmpty, lang, "empty " + field, name);
    }
    // value is null only in the branch that sets a refusal, so it is not dereferenced then.
    return refusal ? std::string() : *value;
  }
};

// One hasher is shared by all requests of the service, so the limit on concurrent hashes applies
// across them and not per request.
AccountService::AccountService(store::Repository& repository, Clock clock, Log& log, AccountOptions options)
    : repository_(repository),
      clock_(std::move(clock)),
      log_(log),
      options_(options),
      hasher_(std::make_unique<PasswordHasher>(options.passwordCost, options.concurrentHashes)) {}

AccountService::~AccountService() = default;

// The presence of the setting closes the service; its value is not looked at. Called inside the
// handlers' try blocks, since reading the setting may fail like other storage access.
std::optional<AccountAnswer> AccountService::ClosedAnswer() {
  if (!repository_.AccountSetting(kClosedKey)) return std::nullopt;
  const std::optional<std::string> message = repository_.AccountSetting(kClosedMessageKey);
  auto body = Json::JObject::New();
  body->Set("code", static_cast<int>(AccountCode::Closed));
  // Without the operator's message the game shows its own "try again later".
  if (message) body->Set("msg", *message);
  return AccountAnswer{200, body->ToString(), "closed"};
}

// The token itself goes back to the caller and on to the game, while the repository receives just
// its hash. It therefore cannot be shown again later; a client that loses it has to log in anew.
std::string AccountService::IssueToken(const store::Account& account, const std::string& appId,
                                       const std::string& device) {
  const std::string token = RandomToken();
  const std::int64_t now = clock_();
  // With the default of 30 * 24 * 3600 the token expires 2,592,000 seconds after now. keepSessions
  // goes along so that the repository can drop older sessions in the same call.
  repository_.IssueToken({TokenHash(token), account.id, appId, device, now + options_.tokenSeconds},
                         options_.keepSessions, now);
  return token;
}

// Creates an account nobody asked a name for: random name, password and open id, then a token at
// once, so the game needs no separate login after it.
AccountAnswer AccountService::Visitor(const FormFields& form, std::string_view address, Lang lang) {
  try {
    if (auto closed = ClosedAnswer()) return *closed;
    Fields fields{form, lang, {}};
    const std::string appId = fields.Take("appid", kMaxAccountIdBytes);
    const std::string device = fields.Take("device", kMaxAccountIdBytes);
    // The version has to be sent, though it may be empty; its value is not used. The call is there
    // for its effect on fields.refusal.
    fields.Take("version", kMaxVersionBytes, true);
    if (fields.refusal) return *fields.refusal;

    const std::int64_t now = clock_();
    // Asked before hashing, so that an address over its limit costs no password hash. The limit is
    // shared with registrations, as both use the key "signup-addr".
    const store::AttemptGate gate =
        repository_.BeginAttempt({{{"signup-addr", std::string(address)}, options_.signups}}, now);
    if (!gate.allowed) {
      return Refusal(AccountCode::TooManyAttempts, AccountText::TooManyAttempts, lang,
                     "guest refused: too many sign-ups from " + Printable(address, 64),
                     std::to_string(gate.retryAfter));
    }
    // The guest's credentials: the game keeps them and logs in with them from now on.
    const std::string password = RandomText(16, kPasswordAlphabet);
    // The account receives only the hash; the plain password stays in the local variable until it
    // is put into the answer.
    store::NewAccount account;
    account.passwordHash = hasher_->Hash(password);
    account.appId = appId;
    account.device = device;
    account.visitor = true;
    // Up to four tries, numbered 0 to 3, each with a new name and a new open id, so it does not
    // matter which of the two collided. The password and its costly hash are kept between tries.
    for (int attempt = 0;; ++attempt) {
      account.username = "guest" + RandomText(10, kGuestAlphabet);
      // The open id comes from a random token of its own, cut to 32 characters. It is unrelated to
      // the session token issued below, so publishing it in logs and answers gives no session
      // away.
      account.openId = RandomToken().substr(0, 32);
      if (repository_.CreateAccount(account, clock_()) == store::CreateAccountResult::Created) break;
      if (attempt == 3) throw std::runtime_error("no free guest name");
    }
    // Read back because IssueToken needs the stored account with its id, which NewAccount is not
    // given here.
    const std::optional<store::Account> created = repository_.FindAccount(account.username);
    if (!created) throw std::runtime_error("the new guest account is not there");
    const std::string token = IssueToken(*created, appId, device);
    auto data = Json::JObject::New();
    data->Set("username", created->username);
    data->Set("password", password);
    data->Set("open_id", created->openId);
    data->Set("token", token);
    return Success(data, "guest " + created->openId + " created for app " + Printable(appId, 64));
  } catch (const std::exception& failure) {
    // The exception's text goes to the log alone; the player gets the general message in their
    // language.
    log_.Error(std::string("account guest login failed: ") + failure.what());
    return Refusal(AccountCode::ServerError, AccountText::ServerError, lang, "storage failure");
  }
}

AccountAnswer AccountService::Login(const FormFields& form, std::string_view address, Lang lang) {
  return LoginOrRegister(form, address, lang, false);
}

AccountAnswer AccountService::Register(const FormFields& form, std::string_view address, Lang lang) {
  return LoginOrRegister(form, address, lang, true);
}

// The common beginning reads the same five fields for both requests; after it the registering
// branch returns on its own, and what follows is the login.
AccountAnswer AccountService::LoginOrRegister(const FormFields& form, std::string_view address, Lang lang,
                                              bool registering) {
  const char* what = registering ? "registration" : "login";
  try {
    if (auto closed = ClosedAnswer()) return *closed;
    Fields fields{form, lang, {}};
    // A name can be at most 64 characters of up to 4 bytes.
    const std::string username = fields.Take("username", kMaxUsernameCharacters * 4);
    const std::string password = fields.Take("pwd", kMaxPasswordBytes);
    const std::string appId = fields.Take("appid", kMaxAccountIdBytes);
    const std::string device = fields.Take("device", kMaxAccountIdBytes);
    fields.Take("version", kMaxVersionBytes, true);
    if (fields.refusal) return *fields.refusal;
    // The form in which the name may enter a log note. The raw name is used for storage, lookups
    // and the player's message.
    const std::string shownName = Printable(username, 80);

    if (registering) {
      // These checks come before BeginAttempt, so a mistyped name or short password does not use
      // up one of the address's sign-ups.
      if (!IsAcceptableUsername(username)) {
        return Refusal(AccountCode::BadRequest, AccountText::BadUsername, lang, "registration: bad user name");
      }
      if (password.size() < kMinPasswordBytes) {
        return Refusal(AccountCode::BadRequest, AccountText::BadPassword, lang, "registration: short password");
      }
      const store::AttemptGate gate =
          repository_.BeginAttempt({{{"signup-addr", std::string(address)}, options_.signups}}, clock_());
      if (!gate.allowed) {
        return Refusal(AccountCode::TooManyAttempts, AccountText::TooManyAttempts, lang,
                       "registration refused: too many sign-ups from " + Printable(address, 64),
                       std::to_string(gate.retryAfter));
      }
      store::NewAccount account;
      account.username = username;
      account.passwordHash = hasher_->Hash(password);
      account.appId = appId;
      account.device = device;
      // Starting with OpenIdTaken makes the loop run the first time. It repeats for a colliding
      // open id alone: a taken name ends it at once, since a new random id would not help there.
      store::CreateAccountResult result = store::CreateAccountResult::OpenIdTaken;
      for (int attempt = 0; attempt < 4 && result == store::CreateAccountResult::OpenIdTaken; ++attempt) {
        account.openId = RandomToken().substr(0, 32);
        result = repository_.CreateAccount(account, clock_());
      }
      if (result == store::CreateAccountResult::NameTaken) {
        return Refusal(AccountCode::NameTaken, AccountText::NameTaken, lang,
                       "registration refused: user name " + shownName + " is taken", username);
      }
      // What is left here is four open ids in a row that were taken; the throw turns that into the
      // general server error.
      if (result != store::CreateAccountResult::Created) throw std::runtime_error("no free open id");
      const std::optional<store::Account> created = repository_.FindAccount(username);
      if (!created) throw std::runtime_error("the new account is not there");
      auto data = Json::JObject::New();
      data->Set("open_id", created->openId);
      data->Set("token", IssueToken(*created, appId, device));
      return Success(data, "registered " + shownName + " as " + created->openId);
    }

    // Lowered so that "Alice" and "ALICE" draw on one allowance; otherwise each spelling would
    // bring a fresh set of attempts.
    const store::RateKey userKey{"login-user", Lower(username)};
    // The attempt is counted against both the name and the address before the password is checked,
    // and taken back on success below. Parallel guesses thus cannot all pass before the first
    // failure is recorded.
    const store::AttemptGate gate =
        repository_.BeginAttempt({{userKey, options_.failedLoginsPerUser},
                                  {{"login-addr", std::string(address)}, options_.failedLoginsPerAddress}},
                                 clock_());
    if (!gate.allowed) {
      return Refusal(AccountCode::TooManyAttempts, AccountText::TooManyAttempts, lang,
                     "login refused: too many failed attempts for " + shownName + " or from " + Printable(address, 64),
                     std::to_string(gate.retryAfter));
    }
    const std::optional<store::Account> account = repository_.FindAccount(username);
    bool matches = false;
    if (account) {
      matches = hasher_->Verify(account->passwordHash, password);
    } else {
      // An unknown name still goes through the hasher, and the player reads the same message as
      // for a wrong password. Only the note for the log tells the two apart.
      hasher_->VerifyNothing(password);
    }
    if (!matches) {
      // The attempt stays counted: it is a failure.
      return Refusal(AccountCode::WrongCredentials, AccountText::WrongCredentials, lang,
                     std::string("login refused: ") + (account ? "wrong password for " : "no user ") + shownName +
                         " from " + Printable(address, 64));
    }
    repository_.ForgetAttempts(gate.attemptIds, userKey);
    // A correct login is the moment when the plain password is at hand, so an outdated hash can be
    // replaced here. The false keeps existing sessions alive, as the password itself has not
    // changed.
    if (hasher_->NeedsRehash(account->passwordHash)) {
      repository_.SetPasswordHash(account->id, hasher_->Hash(password), false, clock_());
    }
    auto data = Json::JObject::New();
    data->Set("open_id", account->openId);
    data->Set("token", IssueToken(*account, appId, device));
    return Success(data, "login of " + shownName + " (" + account->openId + ") for app " + Printable(appId, 64));
  } catch (const std::exception& failure) {
    log_.Error(std::string("account ") + what + " failed: " + failure.what());
    return Refusal(AccountCode::ServerError, AccountText::ServerError, lang, "storage failure");
  }
}

// Bad input, an unknown token and an open id that does not belong to it all get the same 403 page,
// prepared up front. The log says more, and only for the last two.
PageAnswer AccountService::UserPage(std::string_view data, Lang lang) {
  const PageAnswer refused{403, AccountProblemPage(lang, AccountMessage(AccountText::BadLink, lang))};
  if (data.empty() || data.size() > kMaxUserPageData) return refused;
  const Json::JObjectPtr json = Json::JObject::OptParse(data, nullptr);
  if (!json) return refused;
  // A member that gives no string, such as a number, leaves its optional empty and leads to the
  // refusal below.
  const std::optional<std::string> token = (*json)["token"]->GetString();
  const std::optional<std::string> appId = (*json)["appid"]->GetString();
  const std::optional<std::string> openId = (*json)["openid"]->GetString();
  if (!token || !appId || !openId || token->empty()) return refused;
  try {
    const std::optional<store::Account> account = repository_.AccountOfToken(TokenHash(*token), *appId, clock_());
    // The token alone is not enough: the open id in the link must be that of the token's account,
    // so a link with mixed-up values shows nobody's data.
    if (!account || account->openId != *openId) {
      log_.Info("user page refused: no live session for open id " + Printable(*openId, 64));
      return refused;
    }
    return {200, UserPageHtml(lang, *account)};
  } catch (const std::exception& failure) {
    log_.Error(std::string("user page failed: ") + failure.what());
    return {503, AccountProblemPage(lang, AccountMessage(AccountText::ServerError, lang))};
  }
}

PageAnswer AccountService::PasswordPage(Lang lang) { return {200, PasswordPageHtml(lang, {}, false)}; }

// Works without a session: the user name and current password in the form are the proof. It does
// not ask ClosedAnswer, so passwords can be changed while logins are closed.
PageAnswer AccountService::ChangePassword(const FormFields& form, std::string_view address, Lang lang) {
  Fields fields{form, lang, {}};
  const std::string username = fields.Take("username", kMaxUsernameCharacters * 4);
  const std::string password = fields.Take("pwd", kMaxPasswordBytes);
  const std::string fresh = fields.Take("new_pwd", kMaxPasswordBytes);
  const std::string again = fields.Take("new_pwd2", kMaxPasswordBytes);
  if (fields.refusal) {
    // Fields phrases its refusals as JSON for the game. Here the form page needs just the
    // sentence, so "msg" is taken back out of that body.
    const Json::JObjectPtr body = Json::JObject::OptParse(fields.refusal->body, Json::JObject::New());
    return {400, PasswordPageHtml(lang, (*body)["msg"]->OptString(), false)};
  }
  // Both checks of the new password precede BeginAttempt, so a typing mistake in it does not count
  // as a failed login.
  if (fresh.size() < kMinPasswordBytes)
    return {400, PasswordPageHtml(lang, AccountMessage(AccountText::BadPassword, lang), false)};
  if (fresh != again) return {400, PasswordPageHtml(lang, AccountMessage(AccountText::PasswordsDiffer, lang), false)};
  try {
    // The same two keys as in LoginOrRegister, so failures here and at login add up to one count
    // and the form offers no extra guesses.
    const store::RateKey userKey{"login-user", Lower(username)};
    const store::AttemptGate gate =
        repository_.BeginAttempt({{userKey, options_.failedLoginsPerUser},
                                  {{"login-addr", std::string(address)}, options_.failedLoginsPerAddress}},
                                 clock_());
    if (!gate.allowed) {
      return {429,
              PasswordPageHtml(
                  lang, AccountMessage(AccountText::TooManyAttempts, lang, std::to_string(gate.retryAfter)), false)};
    }
    const std::optional<store::Account> account = repository_.FindAccount(username);
    bool matches = false;
    if (account) {
      matches = hasher_->Verify(account->passwordHash, password);
    } else {
      hasher_->VerifyNothing(password);
    }
    if (!matches) {
      log_.Info("password change refused for " + Printable(username, 80) + " from " + Printable(address, 64));
      return {403, PasswordPageHtml(lang, AccountMessage(AccountText::WrongCredentials, lang), false)};
    }
    repository_.ForgetAttempts(gate.attemptIds, userKey);
    // The true ends the account's sessions, in contrast to the rehash at login. It happens after
    // the current password was verified, which also guarantees that account holds a value here.
    repository_.SetPasswordHash(account->id, hasher_->Hash(fresh), true, clock_());
    log_.Info("password of " + Printable(username, 80) + " (" + account->openId + ") changed; its sessions ended");
    return {200, PasswordPageHtml(lang, {}, true)};
  } catch (const std::exception& failure) {
    log_.Error(std::string("password change failed: ") + failure.what());
    return {503, AccountProblemPage(lang, AccountMessage(AccountText::ServerError, lang))};
  }
}

PageAnswer AccountService::LicensePage(Lang lang) { return {200, LicensePageHtml(lang)}; }

}  // namespace server
