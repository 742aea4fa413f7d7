#pragma once
// Passwords and session tokens, over libsodium.
//
// Passwords are kept only as Argon2id hash strings (crypto_pwhash_str: algorithm, parameters, salt and
// hash in one text), so a stolen database gives no password. Hashing takes tens of megabytes and a
// tenth of a second on purpose; at most `concurrent` hashes run at once, so a burst of logins queues
// instead of taking the machine's memory. Tokens are 256 random bits; the database keeps only their
// BLAKE2b hash.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>

namespace server {

struct PasswordCost {
  // Argon2id passes and memory. The defaults are libsodium's "interactive" limits (2 passes, 64 MiB).
  std::uint64_t passes = 2;
  std::size_t memoryBytes = 64u << 20;
};

class PasswordHasher {
 public:
  // Throws std::runtime_error when libsodium cannot start or the cost is outside its limits.
  explicit PasswordHasher(PasswordCost cost, int concurrent = 4);

  // The hash string of the password with this hasher's cost. Throws std::runtime_error when it fails
  // (out of memory).
  std::string Hash(std::string_view password);
  // Whether the password matches the hash string (of any cost).
  bool Verify(const std::string& hash, std::string_view password);
  // Whether the hash was made with other settings than this hasher's (to be made again at the next login).
  bool NeedsRehash(const std::string& hash) const;
  // As long as Verify for an account that does not exist, so the time of an answer does not tell
  // whether a user name is taken.
  void VerifyNothing(std::string_view password);

 private:
  PasswordCost cost_;
  std::counting_semaphore<64> slots_;
  // Made on first use: a server that never meets an unknown name never pays for it.
  std::once_flag decoyOnce_;
  std::string decoy_;
};

// 32 random bytes as 64 lower-case hexadecimal digits (libsodium's randombytes).
std::string RandomToken();
// The BLAKE2b-256 hash of a token, as hexadecimal: what the database keeps.
std::string TokenHash(std::string_view token);
// `length` characters drawn uniformly from `alphabet` (libsodium's randombytes_uniform).
std::string RandomText(std::size_t length, std::string_view alphabet);

}  // namespace server
