#pragma once
// What the account service keeps: accounts with their password hashes, session tokens (only their
// hashes), the attempts that rate limits count, and the service's own switches. Part of the Repository
// (Repository.h), kept apart so the services stay readable.
//
// Nothing here sees a password or a token in the clear: callers hand in the Argon2id hash string of a
// password and the BLAKE2b hash of a token. Times are whole seconds since the Unix epoch, passed in by
// the caller. User names are unique without regard to ASCII letter case and are kept as they were
// given. Every method is safe to call from several threads (and from several server processes on one
// database file); storage failures throw std::runtime_error and change nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server::store {

struct Account {
  std::int64_t id = 0;
  std::string username;
  std::string openId;
  std::string passwordHash;
  // The application and device it was made from.
  std::string appId;
  std::string device;
  bool visitor = false;
  std::int64_t createdAt = 0;
  std::optional<std::int64_t> lastLoginAt;
};

struct NewAccount {
  std::string username;
  std::string openId;
  std::string passwordHash;
  std::string appId;
  std::string device;
  bool visitor = false;
};

enum class CreateAccountResult { Created, NameTaken, OpenIdTaken };

struct NewToken {
  std::string tokenHash;
  std::int64_t accountId = 0;
  std::string appId;
  std::string device;
  std::int64_t expiresAt = 0;
};

// One counted thing of a rate limit: a failed login of a user name, a login or sign-up from an address.
struct RateKey {
  std::string scope;    // "login-user", "login-addr", "signup-addr"
  std::string subject;  // the lower-cased user name, the address
};

struct RateLimit {
  int limit = 10;
  std::int64_t windowSeconds = 60;
};

struct AttemptGate {
  bool allowed = false;
  // Set when refused: seconds until the oldest counted attempt leaves the window.
  std::int64_t retryAfter = 0;
  // Set when allowed: the rows recorded for this attempt (one per key).
  std::vector<std::int64_t> attemptIds;
};

struct AccountRow {
  Account account;
  std::int64_t activeTokens = 0;
};

struct AccountFilter {
  std::optional<std::string> appId;
  std::optional<std::string> username;  // exact, without regard to letter case
  int limit = 100;
};

class AccountStore {
 public:
  virtual ~AccountStore() = default;

  // Adds the account; refused when the user name (in any letter case) or the open id is taken.
  virtual CreateAccountResult CreateAccount(const NewAccount& account, std::int64_t now) = 0;
  virtual std::optional<Account> FindAccount(const std::string& username) = 0;
  // Replaces the password hash (a rehash with stronger settings, or a new password); with revokeTokens
  // every session of the account ends too. False when there is no such account.
  virtual bool SetPasswordHash(std::int64_t accountId, const std::string& passwordHash, bool revokeTokens,
                               std::int64_t now) = 0;

  // Counts the attempts of every key within its window and, when each is below its limit, records one
  // more for each key, all in one write transaction: concurrent attempts (from any process on the
  // database) can never pass a limit together.
  virtual AttemptGate BeginAttempt(const std::vector<std::pair<RateKey, RateLimit>>& keys, std::int64_t now) = 0;
  // Deletes the given attempt rows, and every earlier one of `clearKey` when set: a successful login
  // forgets its user name's failures (not its address's).
  virtual void ForgetAttempts(const std::vector<std::int64_t>& attemptIds, const std::optional<RateKey>& clearKey) = 0;

  // Stores a new session and records the login time. Sessions of the account beyond the newest
  // `keepNewest` are revoked; long-expired ones are deleted.
  virtual void IssueToken(const NewToken& token, int keepNewest, std::int64_t now) = 0;
  // The account of a session that is not revoked and not expired at `now`, opened for `appId`.
  virtual std::optional<Account> AccountOfToken(const std::string& tokenHash, const std::string& appId,
                                                std::int64_t now) = 0;
  // Ends the live sessions of one account (by user name); returns how many. nullopt without such an account.
  virtual std::optional<int> RevokeTokens(const std::string& username, std::int64_t now) = 0;
  // Ends every live session of every account; returns how many.
  virtual int RevokeAllTokens(std::int64_t now) = 0;

  virtual std::vector<AccountRow> ListAccounts(const AccountFilter& filter, std::int64_t now) = 0;

  // The service's switches ("closed", "closed-msg": the operator closed it); nullopt when unset.
  virtual std::optional<std::string> AccountSetting(const std::string& key) = 0;
  // Sets (or, with nullopt, removes) a switch; returns the previous value.
  virtual std::optional<std::string> SetAccountSetting(const std::string& key, const std::optional<std::string>& value,
                                                       std::int64_t now) = 0;
};

}  // namespace server::store
