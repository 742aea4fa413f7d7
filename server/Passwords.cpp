/*
 * Hashes and checks passwords with libsodium, and makes random tokens and token hashes. Hash and
 * Verify each hold a Slot while they compute, so no more than the allowed number use the hashing
 * memory at once and further callers block.
 */
#include "server/Passwords.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace server {
namespace {

void StartSodium() {
  // Safe to call from several threads and more than once.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex also writes a closing NUL, so 32 bytes need 65 characters; the last is removed
  // afterwards.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

// Holds one of the hashing slots for a scope.
class Slot {
 public:
  explicit Slot(std::counting_semaphore<64>& slots) : slots_(slots) { slots_.acquire(); }
  ~Slot() { slots_.release(); }
  Slot(const Slot&) = delete;

 private:
  std::counting_semaphore<64>& slots_;
};

}  // namespace

// 64 is the semaphore's compile-time maximum, and at 0 every caller would wait forever.
PasswordHasher::PasswordHasher(PasswordCost cost, int concurrent) : cost_(cost), slots_(std::clamp(concurrent, 1, 64)) {
  StartSodium();
  if (cost_.passes < crypto_pwhash_OPSLIMIT_MIN || cost_.passes > crypto_pwhash_OPSLIMIT_MAX ||
      cost_.memoryBytes < crypto_pwhash_MEMLIMIT_MIN || cost_.memoryBytes > crypto_pwhash_MEMLIMIT_MAX) {
    throw std::runtime_error("the password hashing cost is outside libsodium's limits");
  }
}

std::string PasswordHasher::Hash(std::string_view password) {
  char out[crypto_pwhash_STRBYTES] = {};
  int result = 0;
  {
    Slot slot(slots_);
    result = crypto_pwhash_str(out, password.data(), password.size(), cost_.passes, cost_.memoryBytes);
  }
  // Thrown after the slot is released.
  if (result != 0) throw std::runtime_error("the password could not be hashed (out of memory)");
  return out;
}

bool PasswordHasher::Verify(const std::string& hash, std::string_view password) {
  Slot slot(slots_);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::NeedsRehash(const std::string& hash) const {
  return crypto_pwhash_str_needs_rehash(hash.c_str(), cost_.passes, cost_.memoryBytes) != 0;
}

// Spends the time of a real check when there is no hash to compare with, so the answer's delay
// does not tell the cases apart. The decoy is made once, at this hasher's own cost.
void PasswordHasher::VerifyNothing(std::string_view password) {
  std::call_once(decoyOnce_, [this] { decoy_ = Hash(RandomToken()); });
  (void)Verify(decoy_, password);
}

std::string RandomToken() {
  StartSodium();
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return Hex(bytes, sizeof bytes);
}

std::string TokenHash(std::string_view token) {
  StartSodium();
  unsigned char hash[32];
  // Unkeyed and unsalted, so equal tokens give equal hashes and can be looked up by them.
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
  return Hex(hash, sizeof hash);
}

std::string RandomText(std::size_t length, std::string_view alphabet) {
  StartSodium();
  std::string text;
  text.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    // randombytes_uniform avoids the bias of a plain modulo. `alphabet` must not be empty.
    text += alphabet[randombytes_uniform(static_cast<std::uint32_t>(alphabet.size()))];
  }
  return text;
}

}  // namespace server
