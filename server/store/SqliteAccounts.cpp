// The account part of the SQLite repository (AccountStore.h).

#include <algorithm>

#include "server/store/SqliteRepository.h"
#include "server/store/SqliteWrite.h"

namespace server::store {
namespace {

// Sessions revoked or expired this long ago are deleted.
constexpr std::int64_t kKeepDeadTokensSeconds = 30 * 24 * 3600;

// Accounts are read with the columns a.id, a.username, a.open_id, a.password_hash, a.app_id, a.device,
// a.visitor, a.created_at, a.last_login_at, from `first` on.
Account ReadAccount(const Statement& row, int first = 0) {
  Account account;
  account.id = row.Int(first + 0);
  account.username = row.Text(first + 1);
  account.openId = row.Text(first + 2);
  account.passwordHash = row.Text(first + 3);
  account.appId = row.Text(first + 4);
  account.device = row.Text(first + 5);
  account.visitor = row.Int(first + 6) != 0;
  account.createdAt = row.Int(first + 7);
  // CreateAccount's insert leaves last_login_at out and IssueToken sets it, so an account that has
  // not logged in can have no value here.
  account.lastLoginAt = row.OptInt(first + 8);
  return account;
}

// Takes the connection as a parameter, so it works on a reader as well as inside a write
// transaction, where the lookup and the change must see the same data.
std::optional<Account> FindByName(Database& db, const std::string& username) {
  Statement query = db.Prepare(
      "SELECT a.id, a.username, a.open_id, a.password_hash, a.app_id, a.device, a.visitor, a.created_at, "
      "a.last_login_at FROM accounts a WHERE a.username = ?1");
  query.Bind(1, username);
  if (!query.Step()) return std::nullopt;
  return ReadAccount(query);
}

}  // namespace

// Lets the unique constraints decide instead of looking first: ON CONFLICT DO NOTHING turns a
// clash into zero changed rows rather than an exception. The lookup by name then tells which value
// clashed. A free name with a used open_id gives OpenIdTaken; when both are used, NameTaken wins.
CreateAccountResult SqliteRepository::CreateAccount(const NewAccount& account, std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) {
    db.Prepare(
          "INSERT INTO accounts(username, open_id, password_hash, app_id, device, visitor, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT DO NOTHING")
        .Bind(1, account.username)
        .Bind(2, account.openId)
        .Bind(3, account.passwordHash)
        .Bind(4, account.appId)
        .Bind(5, account.device)
        .Bind(6, account.visitor ? 1 : 0)
        .Bind(7, now)
        .Run();
    if (db.Changes() == 1) return CreateAccountResult::Created;
    return FindByName(db, account.username) ? CreateAccountResult::NameTaken : CreateAccountResult::OpenIdTaken;
  });
}

std::optional<Account> SqliteRepository::FindAccount(const std::string& username) {
  ReaderLease db(*this);
  return FindByName(*db, username);
}

// Stores the hash and ends the old sessions in one transaction, so the new password cannot be
// committed while those sessions stay live. An unknown id returns false before a token is touched.
// SQLite counts a matched row as changed even when the new hash equals the old one.
bool SqliteRepository::SetPasswordHash(std::int64_t accountId, const std::string& passwordHash, bool revokeTokens,
                                       std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) {
    db.Prepare("UPDATE accounts SET password_hash = ?2 WHERE id = ?1").Bind(1, accountId).Bind(2, passwordHash).Run();
    if (db.Changes() != 1) return false;
    if (revokeTokens) {
      db.Prepare("UPDATE account_tokens SET revoked_at = ?2 WHERE account_id = ?1 AND revoked_at IS NULL")
          .Bind(1, accountId)
          .Bind(2, now)
          .Run();
    }
    return true;
  });
}

// Works in two passes. The first counts the attempts of each key and goes on after a full one, so
// retryAfter becomes the longest wait; the second records the attempts, and runs when all keys
// have room. Both share one write transaction, so two callers cannot take the same last free
// place.
AttemptGate SqliteRepository::BeginAttempt(const std::vector<std::pair<RateKey, RateLimit>>& keys, std::int64_t now) {
  return Write(Durability::Process, [&](Database& db) {
    AttemptGate gate;
    gate.allowed = true;
    for (const auto& [key, limit] : keys) {
      // What has left the window counts no more: the table holds only the last window of each scope.
      db.Prepare("DELETE FROM auth_attempts WHERE scope = ?1 AND at <= ?2")
          .Bind(1, key.scope)
          .Bind(2, now - limit.windowSeconds)
          .Run();
      Statement count =
          db.Prepare("SELECT COUNT(*), MIN(at) FROM auth_attempts WHERE scope = ?1 AND subject = ?2 AND at > ?3");
      count.Bind(1, key.scope).Bind(2, key.subject).Bind(3, now - limit.windowSeconds);
      count.Step();
      if (count.Int(0) >= limit.limit) {
        gate.allowed = false;
        // MIN is NULL when nothing matched, which gets here with a limit of 0 or below; the wait
        // is then a full window.
        const std::int64_t oldest = count.IsNull(1) ? now : count.Int(1);
        // The wait lasts until the oldest attempt leaves the window: with a window of 60, an
        // oldest attempt at 1000 and now at 1045 it is 1000 + 60 - 1045 = 15. At 1060 the cut-off
        // is 1000 and that attempt no longer counts.
        gate.retryAfter = std::max(gate.retryAfter, std::max<std::int64_t>(1, oldest + limit.windowSeconds - now));
      }
    }
    // A refused call records nothing, so trying again too early does not lengthen the wait.
    if (!gate.allowed) return gate;
    for (const auto& [key, limit] : keys) {
      Statement insert = db.Prepare("INSERT INTO auth_attempts(scope, subject, at) VALUES (?1, ?2, ?3) RETURNING id");
      insert.Bind(1, key.scope).Bind(2, key.subject).Bind(3, now);
      insert.Step();
      gate.attemptIds.push_back(insert.Int(0));
      insert.Run();
    }
    return gate;
  });
}

// Undoes what BeginAttempt recorded. The ids remove just those rows, while clearKey wipes all
// attempts of its scope and subject, those of other calls included. An id already deleted by the
// window clean-up is no error.
void SqliteRepository::ForgetAttempts(const std::vector<std::int64_t>& attemptIds,
                                      const std::optional<RateKey>& clearKey) {
  Write(Durability::Process, [&](Database& db) {
    for (const std::int64_t id : attemptIds) db.Prepare("DELETE FROM auth_attempts WHERE id = ?1").Bind(1, id).Run();
    if (clearKey) {
      db.Prepare("DELETE FROM auth_attempts WHERE scope = ?1 AND subject = ?2")
          .Bind(1, clearKey->scope)
          .Bind(2, clearKey->subject)
          .Run();
    }
  });
}

// The new session is stored before the trimming, so it is ranked with the others. With keepNewest
// 3 and three live older sessions the insert makes four, and the oldest is revoked. Within the
// same second the higher id counts as newer.
void SqliteRepository::IssueToken(const NewToken& token, int keepNewest, std::int64_t now) {
  Write(Durability::Process, [&](Database& db) {
    db.Prepare(
          "INSERT INTO account_tokens(token_hash, account_id, app_id, device, created_at, expires_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .Bind(1, token.tokenHash)
        .Bind(2, token.accountId)
        .Bind(3, token.appId)
        .Bind(4, token.device)
        .Bind(5, now)
        .Bind(6, token.expiresAt)
        .Run();
    db.Prepare("UPDATE accounts SET last_login_at = ?2 WHERE id = ?1").Bind(1, token.accountId).Bind(2, now).Run();
    // An automatic login at every start makes a session each time: only the newest few stay usable.
    db.Prepare(
          "UPDATE account_tokens SET revoked_at = ?2 WHERE account_id = ?1 AND revoked_at IS NULL AND id NOT IN ("
          "SELECT id FROM account_tokens WHERE account_id = ?1 AND revoked_at IS NULL "
          "ORDER BY created_at DESC, id DESC LIMIT ?3)")
        .Bind(1, token.accountId)
        .Bind(2, now)
        .Bind(3, keepNewest)
        .Run();
    // Expired rows are cleared for all accounts, revoked ones for this account alone. A session
    // that was not revoked has NULL in revoked_at, which the second delete does not match.
    db.Prepare("DELETE FROM account_tokens WHERE expires_at <= ?1").Bind(1, now - kKeepDeadTokensSeconds).Run();
    db.Prepare("DELETE FROM account_tokens WHERE account_id = ?1 AND revoked_at <= ?2")
        .Bind(1, token.accountId)
        .Bind(2, now - kKeepDeadTokensSeconds)
        .Run();
  });
}

// An unknown hash, another app, a revoked and an expired session all give the same empty result.
// With expires_at 1000 a token works at 999 and no longer at 1000.
std::optional<Account> SqliteRepository::AccountOfToken(const std::string& tokenHash, const std::string& appId,
                                                        std::int64_t now) {
  ReaderLease db(*this);
  Statement query = db->Prepare(
      "SELECT a.id, a.username, a.open_id, a.password_hash, a.app_id, a.device, a.visitor, a.created_at, "
      "a.last_login_at FROM account_tokens t JOIN accounts a ON a.id = t.account_id "
      "WHERE t.token_hash = ?1 AND t.app_id = ?2 AND t.revoked_at IS NULL AND t.expires_at > ?3");
  query.Bind(1, tokenHash).Bind(2, appId).Bind(3, now);
  if (!query.Step()) return std::nullopt;
  return ReadAccount(query);
}

// Empty means there is no such account, while 0 means the account had no live session. Expired
// sessions are left out of the update and so of the count.
std::optional<int> SqliteRepository::RevokeTokens(const std::string& username, std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) -> std::optional<int> {
    const std::optional<Account> account = FindByName(db, username);
    if (!account) return std::nullopt;
    db.Prepare(
          "UPDATE account_tokens SET revoked_at = ?2 WHERE account_id = ?1 AND revoked_at IS NULL AND expires_at > ?2")
        .Bind(1, account->id)
        .Bind(2, now)
        .Run();
    return static_cast<int>(db.Changes());
  });
}

int SqliteRepository::RevokeAllTokens(std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) {
    db.Prepare("UPDATE account_tokens SET revoked_at = ?1 WHERE revoked_at IS NULL AND expires_at > ?1")
        .Bind(1, now)
        .Run();
    return static_cast<int>(db.Changes());
  });
}

std::vector<AccountRow> SqliteRepository::ListAccounts(const AccountFilter& filter, std::int64_t now) {
  ReaderLease db(*this);
  // A filter left unset is bound as NULL, which makes its condition true, so one SQL text serves
  // all combinations. The session count is column 9, right after the nine columns ReadAccount
  // takes.
  Statement query = db->Prepare(
      "SELECT a.id, a.username, a.open_id, a.password_hash, a.app_id, a.device, a.visitor, a.created_at, "
      "a.last_login_at, (SELECT COUNT(*) FROM account_tokens t WHERE t.account_id = a.id AND t.revoked_at IS NULL "
      "AND t.expires_at > ?4) FROM accounts a WHERE (?1 IS NULL OR a.app_id = ?1) AND (?2 IS NULL OR a.username = ?2) "
      "ORDER BY a.id LIMIT ?3");
  query.Bind(1, filter.appId).Bind(2, filter.username).Bind(3, filter.limit).Bind(4, now);
  std::vector<AccountRow> rows;
  while (query.Step()) rows.push_back({ReadAccount(query), query.Int(9)});
  return rows;
}

std::optional<std::string> SqliteRepository::AccountSetting(const std::string& key) {
  ReaderLease db(*this);
  Statement query = db->Prepare("SELECT value FROM account_settings WHERE key = ?1");
  query.Bind(1, key);
  if (!query.Step()) return std::nullopt;
  return query.Text(0);
}

// Writes the value or, when none is given, deletes the key, and returns what was stored before.
// Reading and writing share one transaction, so no other write can come between them.
std::optional<std::string> SqliteRepository::SetAccountSetting(const std::string& key,
                                                               const std::optional<std::string>& value,
                                                               std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) {
    std::optional<std::string> previous;
    Statement query = db.Prepare("SELECT value FROM account_settings WHERE key = ?1");
    query.Bind(1, key);
    if (query.Step()) previous = query.Text(0);
    if (value) {
      db.Prepare(
            "INSERT INTO account_settings(key, value, updated_at) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at")
          .Bind(1, key)
          .Bind(2, *value)
          .Bind(3, now)
          .Run();
    } else {
      db.Prepare("DELETE FROM account_settings WHERE key = ?1").Bind(1, key).Run();
    }
    return previous;
  });
}

}  // namespace server::store
